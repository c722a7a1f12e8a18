/*
 * Parses a JSON array of strings into UTF-16 texts, either bare or wrapped in one further array.
 * Reader walks the input with one index: Array reads quoted strings separated by commas, String
 * handles escapes and hands raw bytes to Utf8, which converts one UTF-8 sequence into one or two
 * UTF-16 units. No whitespace is skipped anywhere, so only compact JSON such as ["a","b"] parses,
 * and both entry points also require that the whole input was consumed.
 */
#include "support/JsonStrings.h"

#include <charconv>
#include <cstdint>

namespace {

struct Reader {
    const std::string& s;
    std::size_t i = 0;

    bool Eat(char c) {
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    // The index moves past the four characters even on failure, but any failure ends the whole
    // parse anyway. from_chars accepts either letter case.
    bool Hex4(std::uint32_t& v) {
        if (i + 4 > s.size()) return false;
        const char* first = s.data() + i;
        i += 4;
        const std::from_chars_result read = std::from_chars(first, first + 4, v, 16);
        return read.ec == std::errc() && read.ptr == first + 4;
    }
    bool Utf8(std::u16string& out) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        // The count of continuation bytes comes from the lead byte: C3 gives 1, E2 gives 2, F0
        // gives 3, and a stray continuation byte such as 80 gives -1.
        int extra = b0 < 0x80 ? 0 : b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : -1;
        // The >= also requires at least one byte after the sequence, which the closing quote
        // provides.
        if (extra < 0 || i + extra >= s.size()) return false;
        // The mask keeps the lead byte's payload bits. For é (C3 A9): 0xC3 & 0x1F = 0x03, then
        // (0x03 << 6) | 0x29 = 0xE9.
        std::uint32_t cp = extra == 0 ? b0 : b0 & (0x3F >> extra);
        ++i;
        for (int k = 0; k < extra; ++k) {
            const auto b = static_cast<unsigned char>(s[i++]);
            if ((b & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        // Code points above the BMP become a surrogate pair. For 0x1F600: 0xF600 >> 10 = 0x3D
        // gives 0xD83D, and 0xF600 & 0x3FF = 0x200 gives 0xDE00.
        if (cp >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        return true;
    }
    bool String(std::u16string& out) {
        if (!Eat('"')) return false;
        while (i < s.size()) {
            const char c = s[i];
            if (c == '"') {
                ++i;
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                if (!Utf8(out)) return false;
                continue;
            }
            if (++i >= s.size()) return false;
            const char e = s[i++];
            std::uint32_t v = 0;
            switch (e) {
                case '"': out += u'"'; break;
                case '\\': out += u'\\'; break;
                case '/': out += u'/'; break;
                case 'b': out += u'\b'; break;
                case 'f': out += u'\f'; break;
                case 'n': out += u'\n'; break;
                case 'r': out += u'\r'; break;
                case 't': out += u'\t'; break;
                case 'u':
                    if (!Hex4(v)) return false;
                    out += static_cast<char16_t>(v);
                    break;
                default: return false;
            }
        }
        // The input ended before the closing quote.
        return false;
    }
    bool Array(std::vector<std::u16string>& texts) {
        if (!Eat('[')) return false;
        // An empty array is accepted only as [] with nothing between the brackets.
        if (Eat(']')) return true;
        do {
            std::u16string text;
            if (!String(text)) return false;
            texts.push_back(text);
        } while (Eat(','));
        return Eat(']');
    }
};

}  // namespace

bool ParseJsonStringArray(const std::string& json, std::vector<std::u16string>& texts) {
    Reader reader{json};
    return reader.Array(texts) && reader.i == json.size();
}

bool ParseJsonNestedStringArray(const std::string& json, std::vector<std::u16string>& texts) {
    Reader reader{json};
    // Accepts exactly one inner array inside outer brackets, as in [["a","b"]] or [[]]. A second
    // inner array fails at the outer closing bracket.
    return reader.Eat('[') && reader.Array(texts) && reader.Eat(']') && reader.i == json.size();
}
