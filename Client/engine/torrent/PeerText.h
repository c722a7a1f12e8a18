#pragma once
// Texts made from what peers and servers send. A peer id is 20 arbitrary bytes, and a
// tracker or a web seed answers what it likes, so their texts are escaped: they reach
// log lines, which a raw line break or control byte would split.
#include <cstddef>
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
// "Server" header): at most 64 characters, escaped as OutsideText.
WideString PeerClientText(const std::string& client);
// A text of libtorrent's (UTF-8) that carries what came from outside, as an alert's
// message does a tracker's answer: at most maxLength characters, escaped as LogSafeText.
WideString OutsideText(const std::string& text, std::size_t maxLength);
// "ADDRESS : PORT": dotted IPv4 or IPv6 text, the port unsigned.
WideString EndpointText(const lt::address& address, std::uint16_t port);
// The text with control characters, line and paragraph separators written as \xNN or
// \uNNNN, and '\' doubled, so that it stays on one line and reads back unambiguously.
WideString LogSafeText(const WideString& text);
