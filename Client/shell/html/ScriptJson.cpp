/*
 * Converts between lists of UTF-16 strings and JSON arrays of strings. Encoding copies runs of
 * plain units as UTF-8 and escapes each unit that NeedsEscape picks. Decoding walks the text once
 * with a cursor and accepts only an array of strings with strict UTF-8 and JSON escapes. It clears
 * the output on any failure.
 */
#include "shell/html/ScriptJson.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

#include "base/runtime/Utf.h"

namespace {

// The units [first, last) as UTF-8, unpaired surrogates as U+FFFD.
void AppendUtf8(std::string& out, const char16_t* first, const char16_t* last) {
    // The converter is called twice: first with a null target to measure the UTF-8 length, then to
    // write into the space just added.
    const auto count = static_cast<std::size_t>(last - first);
    const std::size_t at = out.size();
    out.resize(at + LenientUtf16ToUtf8(first, count, nullptr));
    LenientUtf16ToUtf8(first, count, out.data() + at);
}

// Quotes, backslashes, control characters and the two line ends of script. None is a
// surrogate, so the runs between two escapes never split a pair.
bool NeedsEscape(char16_t unit) {
    return unit == u'"' || unit == u'\\' || unit < 0x20 || unit == 0x7F || unit == 0x2028 || unit == 0x2029;
}

void AppendEscape(std::string& out, char16_t unit) {
    switch (unit) {
        case u'"': out += "\\\""; return;
        case u'\\': out += "\\\\"; return;
        case u'\n': out += "\\n"; return;
        case u'\r': out += "\\r"; return;
        case u'\t': out += "\\t"; return;
        default: break;
    }
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(unit));
    out += buffer;
}

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

void AppendJsonString(std::string& out, const WideString& text) {
    out += '"';
    const char16_t* units = text.CStr();
    // Plain units are never copied one at a time; they pile up from run and are flushed whole
    // before each escape.
    std::size_t run = 0;  // the first unit not yet in out
    for (std::size_t i = 0; i < text.Length(); ++i) {
        if (!NeedsEscape(units[i])) continue;
        // For the text a"b the loop flushes a, writes \", and sets run to 2; the flush after the
        // loop then adds b.
        AppendUtf8(out, units + run, units + i);
        AppendEscape(out, units[i]);
        run = i + 1;
    }
    // Flushes the tail after the last escape, or the whole text when nothing needed escaping; an
    // empty text gives "".
    AppendUtf8(out, units + run, units + text.Length());
    out += '"';
}

std::string EncodeJsonStringArray(const WideStringVector& texts) {
    // An empty list encodes as [].
    std::string out = "[";
    for (std::size_t i = 0; i < texts.Size(); ++i) {
        if (i) out += ',';
        AppendJsonString(out, texts[i]);
    }
    out += ']';
    return out;
}

namespace {

class JsonArrayReader {
public:
    explicit JsonArrayReader(std::string_view text) : text_(text) {}

    // The count is checked before each string is read: with maxItems 2, a third string fails, and
    // with 0 only [] succeeds.
    bool Read(WideStringVector& texts, std::size_t maxItems) {
        SkipBlanks();
        if (!Take('[')) return false;
        SkipBlanks();
        // AtEnd lets only blanks follow the closing bracket, so [] x is refused.
        if (Take(']')) return AtEnd();
        for (;;) {
            if (texts.Size() >= maxItems) return false;
            std::u16string item;
            if (!ReadString(item)) return false;
            texts.PushBack(WideString(item));
            SkipBlanks();
            if (Take(']')) return AtEnd();
            // After a comma another string is required, so a trailing comma as in ["a",] fails in
            // ReadString.
            if (!Take(',')) return false;
            SkipBlanks();
        }
    }

private:
    bool AtEnd() {
        SkipBlanks();
        return at_ == text_.size();
    }
    void SkipBlanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }
    bool Take(char c) {
        if (at_ >= text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }
    bool Hex4(std::uint32_t& value) {
        // Exactly four hex digits must be read; "12g4" stops early and fails the ptr check. at_
        // moves on even on failure, which ends the whole read anyway.
        if (text_.size() - at_ < 4) return false;
        const char* first = text_.data() + at_;
        const std::from_chars_result read = std::from_chars(first, first + 4, value, 16);
        at_ += 4;
        return read.ec == std::errc() && read.ptr == first + 4;
    }
    // One code point of UTF-8, shortest form only, no surrogates.
    bool Utf8(std::uint32_t& cp) {
        // byte(i) is unchecked: byte(0) is safe because ReadString saw a byte at at_, and later
        // bytes are read only after the length check below.
        const auto byte = [this](std::size_t i) { return static_cast<unsigned char>(text_[at_ + i]); };
        const unsigned char lead = byte(0);
        std::size_t length = 0;
        // Leads 0x80 to 0xC1 and above 0xF4 are refused: they are continuation bytes or start only
        // overlong forms or forms beyond U+10FFFF.
        if (lead >= 0xC2 && lead <= 0xDF) length = 2, cp = lead & 0x1F;
        else if (lead >= 0xE0 && lead <= 0xEF) length = 3, cp = lead & 0x0F;
        else if (lead >= 0xF0 && lead <= 0xF4) length = 4, cp = lead & 0x07;
        else return false;
        if (text_.size() - at_ < length) return false;
        for (std::size_t i = 1; i < length; ++i) {
            if ((byte(i) & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (byte(i) & 0x3F);
        }
        // Indexed by the sequence length: E0 80 80 decodes to 0, below 0x800, and is refused as
        // overlong.
        const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        // F4 90 80 80 gives 0x110000 and ED A0 80 gives 0xD800; both are refused.
        if (cp < least[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        at_ += length;
        return true;
    }
    static void AppendUnit(std::u16string& out, std::uint32_t cp) {
        if (cp < 0x10000) {
            out += static_cast<char16_t>(cp);
        } else {
            // U+1F600: 0xF600 shifted right by 10 gives 0x3D, so the unit is 0xD83D; the low ten
            // bits 0x200 give 0xDE00.
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    bool ReadString(std::u16string& out) {
        if (!Take('"')) return false;
        for (;;) {
            if (at_ >= text_.size()) return false;
            const unsigned char c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') {
                ++at_;
                return true;
            }
            // Raw control bytes are refused; they must arrive escaped.
            if (c < 0x20) return false;
            // at_ is left on the lead byte: Utf8 reads the sequence from there and advances past
            // it only on success.
            if (c >= 0x80) {
                std::uint32_t cp = 0;
                if (!Utf8(cp)) return false;
                AppendUnit(out, cp);
                continue;
            }
            ++at_;
            if (c != '\\') {
                out += static_cast<char16_t>(c);
                continue;
            }
            if (at_ >= text_.size()) return false;
            const char escape = text_[at_++];
            switch (escape) {
                case '"': out += u'"'; break;
                case '\\': out += u'\\'; break;
                case '/': out += u'/'; break;
                case 'b': out += u'\b'; break;
                case 'f': out += u'\f'; break;
                case 'n': out += u'\n'; break;
                case 'r': out += u'\r'; break;
                case 't': out += u'\t'; break;
                case 'u': {
                    std::uint32_t unit = 0;
                    if (!Hex4(unit)) return false;
                    if (IsLow(static_cast<char16_t>(unit))) return false;
                    if (IsHigh(static_cast<char16_t>(unit))) {
                        std::uint32_t low = 0;
                        if (!Take('\\') || !Take('u') || !Hex4(low) || !IsLow(static_cast<char16_t>(low))) return false;
                        out += static_cast<char16_t>(unit);
                        out += static_cast<char16_t>(low);
                    } else {
                        out += static_cast<char16_t>(unit);
                    }
                    break;
                }
                default: return false;
            }
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

bool DecodeJsonStringArray(std::string_view text, WideStringVector& texts, std::size_t maxItems) {
    // Cleared before and again after a failed read, because Read may already have pushed some
    // strings.
    texts = WideStringVector();
    if (JsonArrayReader(text).Read(texts, maxItems)) return true;
    texts = WideStringVector();
    return false;
}
