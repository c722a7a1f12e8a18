#pragma once
// The IP filter of every torrent session: the engine's own, with every address of
// every seed server admitted, so that whatever range a rule blocks, the servers that
// serve each torrent as its web seeds (and answer as its tracker) stay reachable.
#include <string>

#include <libtorrent/ip_filter.hpp>

#include "base/runtime/String.h"

namespace TorrentEngine {

// The host of a seed URL as GLib parses it: without a port, a user name or the
// brackets of an IPv6 address. Backslashes count as slashes, a URL without "://" is
// read as an http one, and an IPv6 address written without brackets is taken whole.
// Empty when the URL names no host or cannot be parsed. The port and the brackets go
// because the name resolver takes neither ("host:8080" and "[::1]" resolve to
// nothing): a seed server named with its port, or by an IPv6 address, would otherwise
// be left out of the filter without a word.
std::string SeedHost(const std::string& url);

// base, with each IPv4 and IPv6 address that each seed URL's host resolves to admitted
// as a range of its own. A host that does not resolve adds nothing.
lt::ip_filter AdmitSeedServers(lt::ip_filter base, const StringVector& seedUrls);

}  // namespace TorrentEngine
