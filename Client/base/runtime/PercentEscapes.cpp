#include "base/runtime/PercentEscapes.h"

#include <glib.h>

namespace {

// Whether the '%' at text[at] starts an escape that the lenient form decodes.
bool StartsDecodedEscape(std::string_view text, std::size_t at) {
    return at + 2 < text.size() && g_ascii_isxdigit(text[at + 1]) && g_ascii_isxdigit(text[at + 2]) &&
           !(text[at + 1] == '0' && text[at + 2] == '0');
}

}  // namespace

std::optional<std::string> PercentDecoded(std::string_view text) {
    if (text.empty()) return std::string();  // GLib wants a text even for no bytes
    GBytes* bytes = g_uri_unescape_bytes(text.data(), static_cast<gssize>(text.size()), nullptr, nullptr);
    if (!bytes) return std::nullopt;
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string decoded = size ? std::string(data, size) : std::string();
    g_bytes_unref(bytes);
    return decoded;
}

std::string PercentDecodedKeepingMalformed(std::string_view text) {
    // GLib refuses a whole text for one stray '%'. Each '%' that is to stay is escaped
    // itself first ("%25"), so that GLib gives it back as written.
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        escaped += text[i];
        if (text[i] == '%' && !StartsDecodedEscape(text, i)) escaped += "25";
    }
    return PercentDecoded(escaped).value_or(std::string());
}
