/*
 * Turns what peers, trackers and web seeds send into text that stays on one log line. LogSafeText
 * and PeerIdText share AppendEscaped, so an escaped unit reads the same in both. OutsideText
 * converts UTF-8 to UTF-16, cuts the result and then escapes it; PeerClientText is OutsideText
 * with a limit of 64.
 */
#include "engine/torrent/PeerText.h"

#include "base/runtime/StrUtil.h"
#include "engine/torrent/GuardedCall.h"

namespace {

// Escapes the C0 controls below 0x20, DEL and the C1 range 0x7F to 0x9F, and U+2028 and U+2029,
// which act as line breaks.
bool NeedsEscape(char16_t unit) {
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F) || unit == 0x2028 || unit == 0x2029;
}

// '\' doubled; any other unit as \xNN or \uNNNN.
void AppendEscaped(WideString& text, char16_t unit) {
    if (unit == u'\\') {
        text.Append(u"\\\\");
    } else {
        text.Append(StrUtil::FormatW(unit <= 0xFF ? "\\x%02X" : "\\u%04X", static_cast<unsigned>(unit)));
    }
}

}  // namespace

WideString LogSafeText(const WideString& text) {
    WideString safe;
    for (const char16_t unit : text) {
        if (unit == u'\\' || NeedsEscape(unit)) {
            AppendEscaped(safe, unit);
        } else {
            safe.Append(unit);
        }
    }
    return safe;
}

WideString PeerIdText(const lt::peer_id& id) {
    WideString text;
    for (const char byte : id) {
        const char16_t unit = static_cast<unsigned char>(byte);
        // Bytes after the first NUL are not shown.
        if (unit == 0) break;
        // Unlike LogSafeText, this escapes every byte outside printable ASCII, so the byte 0xC3
        // gives \xC3 rather than a character.
        if (unit >= 0x20 && unit < 0x7F && unit != u'\\') {
            text.Append(unit);
        } else {
            AppendEscaped(text, unit);
        }
    }
    return text;
}

WideString PeerClientText(const std::string& client) {
    constexpr std::size_t kMaxLength = 64;
    return OutsideText(client, kMaxLength);
}

WideString OutsideText(const std::string& text, std::size_t maxLength) {
    WideString wide = StrUtil::ToWide(String(text.c_str()));
    // The cut comes before escaping, so the returned text can be longer than maxLength.
    if (wide.Length() > maxLength) wide = wide.Substr(0, maxLength);
    return LogSafeText(wide);
}

WideString EndpointText(const lt::address& address, std::uint16_t port) {
    // An address that does not format keeps an empty text; the port still tells it.
    const std::string text = TorrentEngine::Guarded([&] { return address.to_string(); }, std::string());
    return StrUtil::ToWide(String(text.c_str())) + StrUtil::FormatW(" : %u", static_cast<unsigned>(port));
}
