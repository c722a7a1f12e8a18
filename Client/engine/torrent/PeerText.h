#pragma once
// Texts made from what peers send. A peer id is 20 arbitrary bytes, so its text is
// escaped: it reaches log lines, which a raw line break or control byte would split.
#include <cstdint>
#include <string>

#include <libtorrent/address.hpp>
#include <libtorrent/peer_id.hpp>

#include "base/runtime/String.h"

// The peer id up to its first NUL: its printable ASCII as it is ('\' doubled), every
// other byte as \xNN. Clients name themselves in ASCII and fill the rest with random
// bytes, which as UTF-8 would put stray characters (or U+FFFD) into the log.
WideString PeerIdText(const lt::peer_id& id);
// The client's name as libtorrent makes it of what the peer sent (its id, a web seed's
// "Server" header): at most 64 characters, escaped as LogSafeText.
WideString PeerClientText(const std::string& client);
// "ADDRESS : PORT": dotted IPv4 or IPv6 text, the port unsigned.
WideString EndpointText(const lt::address& address, std::uint16_t port);
// The text with control characters, line and paragraph separators written as \xNN or
// \uNNNN, and '\' doubled, so that it stays on one line and reads back unambiguously.
WideString LogSafeText(const WideString& text);
