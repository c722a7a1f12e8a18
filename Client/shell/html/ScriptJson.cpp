#include "shell/html/ScriptJson.h"

#include <cstdint>
#include <cstdio>

namespace {

void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void AppendEscape(std::string& out, std::uint32_t unit) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(unit));
    out += buffer;
}

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

void AppendJsonString(std::string& out, const WideString& text) {
    out += '"';
    for (std::size_t i = 0; i < text.Length(); ++i) {
        const char16_t unit = text[i];
        switch (unit) {
            case u'"': out += "\\\""; continue;
            case u'\\': out += "\\\\"; continue;
            case u'\n': out += "\\n"; continue;
            case u'\r': out += "\\r"; continue;
            case u'\t': out += "\\t"; continue;
            default: break;
        }
        if (unit < 0x20 || unit == 0x7F || unit == 0x2028 || unit == 0x2029) {
            AppendEscape(out, unit);
        } else if (IsHigh(unit) && i + 1 < text.Length() && IsLow(text[i + 1])) {
            AppendUtf8(out, 0x10000 + ((std::uint32_t(unit) - 0xD800) << 10) + (std::uint32_t(text[i + 1]) - 0xDC00));
            ++i;
        } else if (IsHigh(unit) || IsLow(unit)) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, unit);
        }
    }
    out += '"';
}

std::string EncodeJsonStringArray(const WideStringVector& texts) {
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

    bool Read(WideStringVector& texts, std::size_t maxItems) {
        SkipBlanks();
        if (!Take('[')) return false;
        SkipBlanks();
        if (Take(']')) return AtEnd();
        for (;;) {
            if (texts.Size() >= maxItems) return false;
            std::u16string item;
            if (!ReadString(item)) return false;
            texts.PushBack(WideString(item));
            SkipBlanks();
            if (Take(']')) return AtEnd();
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
        if (text_.size() - at_ < 4) return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[at_++];
            value <<= 4;
            if (c >= '0' && c <= '9') value |= std::uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f') value |= std::uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') value |= std::uint32_t(c - 'A' + 10);
            else return false;
        }
        return true;
    }
    // One code point of UTF-8, shortest form only, no surrogates.
    bool Utf8(std::uint32_t& cp) {
        const auto byte = [this](std::size_t i) { return static_cast<unsigned char>(text_[at_ + i]); };
        const unsigned char lead = byte(0);
        std::size_t length = 0;
        if (lead >= 0xC2 && lead <= 0xDF) length = 2, cp = lead & 0x1F;
        else if (lead >= 0xE0 && lead <= 0xEF) length = 3, cp = lead & 0x0F;
        else if (lead >= 0xF0 && lead <= 0xF4) length = 4, cp = lead & 0x07;
        else return false;
        if (text_.size() - at_ < length) return false;
        for (std::size_t i = 1; i < length; ++i) {
            if ((byte(i) & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (byte(i) & 0x3F);
        }
        const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        at_ += length;
        return true;
    }
    static void AppendUnit(std::u16string& out, std::uint32_t cp) {
        if (cp < 0x10000) {
            out += static_cast<char16_t>(cp);
        } else {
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
            if (c < 0x20) return false;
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
    texts = WideStringVector();
    if (JsonArrayReader(text).Read(texts, maxItems)) return true;
    texts = WideStringVector();
    return false;
}
