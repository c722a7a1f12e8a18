#pragma once
// Percent escapes (%XX) in addresses that come from the page, decoded to bytes. GLib
// decodes; what this adds is the lenient form that page commands are read with.
//
//     const std::optional<std::string> key = PercentDecoded("Launcher%2Fres");  // "Launcher/res"
//     PercentDecodedKeepingMalformed("100%@a%40b");                             // "100%@a@b"
#include <optional>
#include <string>
#include <string_view>

// Each %XX (either letter case) as its byte; nullopt when a '%' is not followed by two
// hexadecimal digits. %00 gives a NUL byte, and "%2e%2e" or "%5c" give ".." and '\':
// a caller that makes a name of the result checks it after decoding.
std::optional<std::string> PercentDecoded(std::string_view text);

// The same, except that a '%' that starts no escape stays as written, and so does %00:
// the result never holds a NUL that the text did not.
std::string PercentDecodedKeepingMalformed(std::string_view text);
