/*
 * Implements the relay's line format and the checks the elevated side applies to what the player's
 * side sends. Lines are JSON string arrays, and a decoded line is never empty. Numbers go through
 * one strict decimal parser. The player's side builds its "environment" and "modes" lines from its
 * own environment and display. The elevated side filters those lines with AcceptedEnvironment and
 * AcceptedDisplayModes, which drop each bad entry rather than refusing the whole line. The same
 * name list both limits what is sent and decides what is accepted.
 */
#include "shell/relay/RelayProtocol.h"

#include <climits>
#include <cstdlib>
#include <set>

#include "base/runtime/StrUtil.h"
#include "shell/html/ScriptJson.h"

namespace Relay {

namespace {

// The sending side (PlayerEnvironmentFields) and the accepting side (IsPlayerEnvironmentName) both
// read this one list.
constexpr std::string_view kPlayerEnvironment[] = {
    "DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "XDG_RUNTIME_DIR",
    "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "DBUS_SESSION_BUS_ADDRESS",
    "PULSE_SERVER", "HOME", "USER", "LOGNAME", "SHELL", "PATH", "LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE",
    "LC_MESSAGES", "TZ",
};

}  // namespace

std::string Encode(const WideStringVector& fields) { return EncodeJsonStringArray(fields); }

bool Decode(std::string_view line, WideStringVector& fields) {
    // Refusing an empty array lets callers read fields[0] as the kind without a check. kMaxFields
    // bounds how many strings a line may carry.
    return DecodeJsonStringArray(line, fields, kMaxFields) && fields.Size() > 0;
}

std::optional<int> ParseNumber(const WideString& text) {
    const std::u16string_view digits = text.View();
    std::size_t i = digits.starts_with(u'-') ? 1 : 0;
    // The empty text and a lone "-" are refused here. Capping the text at 11 characters keeps
    // "-2147483648" while keeping the sum within long long, so the range check below sees the true
    // value. For example, "2147483648" is refused there, while "007" gives 7. A '+' sign or a
    // blank fails the digit test.
    if (i == digits.size() || digits.size() > 11) return std::nullopt;
    long long value = 0;
    for (; i < digits.size(); ++i) {
        if (digits[i] < u'0' || digits[i] > u'9') return std::nullopt;
        value = value * 10 + (digits[i] - u'0');
    }
    if (digits.starts_with(u'-')) value = -value;
    if (value < INT_MIN || value > INT_MAX) return std::nullopt;
    return static_cast<int>(value);
}

bool IsPlayerEnvironmentName(std::string_view name) {
    for (std::string_view listed : kPlayerEnvironment)
        if (name == listed) return true;
    return false;
}

WideStringVector PlayerEnvironmentFields() {
    WideStringVector fields;
    fields.PushBack(WideString(kEnvironment));
    for (std::string_view name : kPlayerEnvironment) {
        const char* value = std::getenv(std::string(name).c_str());
        // Skips names that are unset, and values over the bound that AcceptedEnvironment would
        // drop anyway.
        if (!value || std::string_view(value).size() > kMaxEnvironmentValue) continue;
        fields.PushBack(StrUtil::ToWide(String((std::string(name) + "=" + value).c_str())));
    }
    return fields;
}

std::vector<std::string> AcceptedEnvironment(const WideStringVector& fields) {
    std::vector<std::string> entries;
    std::set<std::string> seen;
    // Index 0 holds the kind, so entries start at 1.
    for (std::size_t i = 1; i < fields.Size(); ++i) {
        std::string entry;
        if (!StrUtil::WideToUtf8Std(entry, fields[i].Std())) continue;
        const std::size_t equals = entry.find('=');
        // Drops an entry without '=', or with a NUL that would cut it short as a C string.
        if (equals == std::string::npos || entry.find('\0') != std::string::npos) continue;
        const std::string name = entry.substr(0, equals);
        // The value's length is everything after the first '='. For "HOME=/home/p" that is 12 - 4
        // - 1 = 7.
        if (!IsPlayerEnvironmentName(name) || entry.size() - equals - 1 > kMaxEnvironmentValue) continue;
        // The first entry for a name wins, and later duplicates are dropped.
        if (!seen.insert(name).second) continue;
        entries.push_back(entry);
    }
    return entries;
}

WideStringVector PlayerDisplayModeFields() {
    WideStringVector fields;
    fields.PushBack(WideString(kModes));
    // Runs on the player's launcher, which has a display to ask.
    for (const ScreenSize& size : CreateSystemDisplayModeSource()->Modes())
        fields.PushBack(StrUtil::FormatW("%dx%d", size.width, size.height));
    return fields;
}

std::vector<ScreenSize> AcceptedDisplayModes(const WideStringVector& fields) {
    constexpr std::size_t kMaxModes = 512;
    std::vector<ScreenSize> modes;
    // Only accepted sizes count toward the 512, so malformed entries do not use up the cap.
    for (std::size_t i = 1; i < fields.Size() && modes.size() < kMaxModes; ++i) {
        const std::u16string_view text = fields[i].View();
        // Splits at the first lowercase 'x': "1920x1080" gives 1920 by 1080. "1920x" has an empty
        // height, so ParseNumber returns none and the entry is skipped.
        const std::size_t by = text.find(u'x');
        if (by == std::u16string_view::npos) continue;
        const std::optional<int> width = ParseNumber(WideString(text.substr(0, by)));
        const std::optional<int> height = ParseNumber(WideString(text.substr(by + 1)));
        if (width && height && *width > 0 && *height > 0 && *width <= 65535 && *height <= 65535)
            modes.push_back({*width, *height});
    }
    return modes;
}

}  // namespace Relay
