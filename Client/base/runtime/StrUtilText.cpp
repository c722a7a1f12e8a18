// Wrappers, hexadecimal text, trimming, the byte-order mark, splitting and replacing.
#include <charconv>
#include <cstring>

#include "base/runtime/StrUtil.h"

namespace StrUtil {

void* MemSet(void* destination, int value, std::size_t count) { return std::memset(destination, value, count); }
void* MemCopy(void* destination, const void* source, std::size_t count) {
    // A zero count returns destination without calling memcpy at all.
    return count ? std::memcpy(destination, source, count) : destination;
}
void* MemMove(void* destination, const void* source, std::size_t count) {
    return count ? std::memmove(destination, source, count) : destination;
}
std::size_t Length(const char* text) { return std::strlen(text); }
std::size_t LengthW(const char16_t* text) { return std::char_traits<char16_t>::length(text); }
int Compare(const char* a, const char* b, std::size_t count) { return std::strncmp(a, b, count); }
int CompareW(const char16_t* a, const char16_t* b, std::size_t count) {
    // Stops at the first difference or at a zero both texts share, and orders units by their
    // unsigned char16_t values.
    for (std::size_t i = 0; i < count; ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
        if (a[i] == 0) return 0;
    }
    return 0;
}
char ToLower(char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Only ASCII 'A' to 'Z' change; every other byte, including each byte of a UTF-8 sequence,
    // stays as it is.
    return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + ('a' - 'A')) : c;
}
char16_t ToLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c; }

WideString ToLowerAscii(const WideString& text) {
    WideString lower(text);
    for (std::size_t i = 0; i < lower.Length(); ++i) lower[i] = ToLower(lower[i]);
    return lower;
}

std::string ToLowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = ToLower(c);
    return lower;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ToLower(a[i]) != ToLower(b[i])) return false;
    }
    return true;
}

void ToHex(const void* bytes, std::size_t count, char* out) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    // Writes exactly 2 * count lowercase digits and no terminator, so out must have room for that
    // many.
    for (std::size_t i = 0; i < count; ++i) {
        out[2 * i] = kDigits[in[i] >> 4];
        out[2 * i + 1] = kDigits[in[i] & 0x0F];
    }
}

bool FromHex(const char* text, std::uint8_t* out, std::size_t capacity, std::size_t* written) {
    std::size_t count = 0;
    bool valid = true;
    // Pairs of digits are read until the terminator; with odd text the last pair takes in the
    // terminator and fails.
    for (const char* p = text; *p; p += 2) {
        // Two digits make a byte; from_chars stops short at anything else, the
        // terminating zero included.
        std::uint8_t byte = 0;
        const std::from_chars_result read = std::from_chars(p, p + 2, byte, 16);
        // Running out of capacity with text left also fails. For "0a1" one byte 0x0a is stored,
        // written reports 1 and the result is false.
        if (read.ec != std::errc() || read.ptr != p + 2 || count == capacity) {
            valid = false;
            break;
        }
        out[count++] = byte;
    }
    if (written) *written = count;
    return valid;
}

namespace {
template <class S, class Unit>
void TrimLeftOf(S& text, const Unit* set) {
    // A text made only of characters from the set gives -1 and becomes empty.
    const std::ptrdiff_t first = text.FindFirstNotOf(set);
    if (first < 0) {
        text.Resize(0);
    } else if (first > 0) {
        text.Assign(text.CStr() + first, text.CStr() + text.Length());
    }
}

template <class S, class Unit>
void TrimRightOf(S& text, const Unit* set) {
    // A result of -1 from FindLastNotOf makes the size 0, so such a text also becomes empty.
    text.Resize(static_cast<std::size_t>(text.FindLastNotOf(set) + 1));
}

template <class S, class V>
void SplitInto(const S& text, const S& separator, V& out) {
    // An empty separator yields the whole text as a single piece.
    if (separator.IsEmpty()) {
        out.PushBack(text);
        return;
    }
    std::size_t start = 0;
    for (;;) {
        const std::ptrdiff_t match = text.Find(separator.CStr(), start);
        if (match < 0) {
            out.PushBack(text.Substr(start));
            return;
        }
        // Empty pieces are kept: "a,,b" split on "," gives "a", "", "b", and a trailing separator
        // adds an empty last piece.
        out.PushBack(text.Substr(start, static_cast<std::size_t>(match) - start));
        start = static_cast<std::size_t>(match) + separator.Length();
    }
}

template <class S, class V>
S ReplaceAllOf(const S& text, const S& from, const S& to) {
    V pieces;
    SplitInto(text, from, pieces);
    // A single piece means from was not found or is empty, so the text is returned unchanged.
    if (pieces.Size() == 1) return text;
    S result;
    for (std::size_t i = 0; i < pieces.Size(); ++i) {
        if (i > 0) result.Append(to);
        result.Append(pieces[i]);
    }
    return result;
}
}  // namespace

void TrimLeft(String& text, const char* set) { TrimLeftOf(text, set); }
void TrimRight(String& text, const char* set) { TrimRightOf(text, set); }
void TrimLeft(WideString& text, const char16_t* set) { TrimLeftOf(text, set); }
void TrimRight(WideString& text, const char16_t* set) { TrimRightOf(text, set); }

const String& Utf8Bom() {
    static const String bom("\xEF\xBB\xBF");
    return bom;
}

bool StartsWithBom(const String& text) { return text.Compare(0, 3, Utf8Bom().CStr()) == 0; }

void StripBom(String& text) {
    // Only one mark is removed, even if the text begins with two.
    if (StartsWithBom(text)) text.Assign(text.CStr() + 3, text.CStr() + text.Length());
}

void Split(const String& text, const String& separator, StringVector& out) { SplitInto(text, separator, out); }
void SplitW(const WideString& text, const WideString& separator, WideStringVector& out) {
    SplitInto(text, separator, out);
}
String ReplaceAll(const String& text, const String& from, const String& to) {
    return ReplaceAllOf<String, StringVector>(text, from, to);
}
WideString ReplaceAllW(const WideString& text, const WideString& from, const WideString& to) {
    return ReplaceAllOf<WideString, WideStringVector>(text, from, to);
}

void SplitQuoted(const WideString& text, const char16_t* separators, WideStringVector& out) {
    auto isSeparator = [separators](char16_t unit) {
        for (const char16_t* s = separators; *s; ++s) {
            if (*s == unit) return true;
        }
        return false;
    };
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.Length(); ++i) {
        const bool atEnd = i == text.Length();
        const char16_t unit = atEnd ? u'\0' : text[i];
        // Quote characters toggle the quoted state and stay in the piece: with ' ' as separator,
        // the text "\"a b\" c" gives "\"a b\"" and "c".
        if (!atEnd && unit == u'"') {
            quoted = !quoted;
            continue;
        }
        if (atEnd || (!quoted && isSeparator(unit))) {
            // Empty pieces from adjacent separators are dropped, and an unclosed quote leaves the
            // rest of the text as one piece.
            if (i > start) out.PushBack(text.Substr(start, i - start));
            start = i + 1;
        }
    }
}

}  // namespace StrUtil
