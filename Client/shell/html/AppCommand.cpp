/*
 * Parses the page's command strings and sorts the addresses a page asks to open. A command is a
 * leading integer, optionally followed by "@" and an argument. Addresses are matched by
 * case-insensitive prefix.
 */
#include "shell/html/AppCommand.h"

#include <climits>
#include <cstdint>
#include <strings.h>

#include "base/runtime/PercentEscapes.h"

namespace {

bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    const std::size_t length = std::char_traits<char>::length(prefix);
    return text.size() >= length && strncasecmp(text.c_str(), prefix, length) == 0;
}

}  // namespace

int ParseCommandCode(const WideString& text) {
    std::size_t i = 0;
    while (i < text.Length() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.Length() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    std::int64_t value = 0;
    for (; i < text.Length() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        // Clamping at INT_MAX + 1 stops overflow on long digit runs and still lets "-2147483648"
        // become INT_MIN. For example, "99999999999" gives INT_MAX.
        if (value > std::int64_t(INT_MAX) + 1) value = std::int64_t(INT_MAX) + 1;  // stays clamped
    }
    if (negative) return value > INT_MAX ? INT_MIN : -static_cast<int>(value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

void SplitAppCommand(const WideString& text, int& code, WideString& argument) {
    code = ParseCommandCode(text);
    const std::ptrdiff_t at = text.Find(u"@");
    // Everything after the first "@" is the argument: "12@abc" gives code 12 and "abc". With no
    // "@" the argument is empty.
    argument = at < 0 ? WideString() : text.Substr(static_cast<std::size_t>(at) + 1);
}

bool IsAppAddress(const std::string& uri) { return StartsWithNoCase(uri, "app:"); }

bool FindOpenHref(const std::string& uri, std::string& target) {
    static constexpr char kMarker[] = "OPEN_HREF:";
    constexpr std::size_t kLength = sizeof(kMarker) - 1;
    std::size_t at = uri.find(kMarker);
    // find already catches the marker anywhere in its exact case; this adds a marker in any case,
    // but only at the very start.
    if (at == std::string::npos && StartsWithNoCase(uri, kMarker)) at = 0;
    if (at == std::string::npos) return false;
    target = uri.substr(at + kLength);
    return true;
}

WideString DecodePercentEscapes(const std::string& text) {
    return WideString(String(PercentDecodedKeepingMalformed(text)));
}

bool IsSafeExternalAddress(const std::string& uri) {
    // A leading '-' or any control character rejects the address outright. After that, only http,
    // https and mailto prefixes pass.
    if (uri.empty() || uri[0] == '-') return false;
    for (unsigned char c : uri) {
        if (c < 0x20 || c == 0x7F) return false;
    }
    return StartsWithNoCase(uri, "http://") || StartsWithNoCase(uri, "https://") || StartsWithNoCase(uri, "mailto:");
}
