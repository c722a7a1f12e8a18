/*
 * Builds an IP filter that admits every seed server. SeedHost pulls the host out of each seed URL
 * with GLib's URI parser. AdmitSeedServers resolves that host with getaddrinfo and adds an allow
 * rule to the given filter for each IPv4 and IPv6 address it gets. A rule added later replaces
 * earlier ones over its range, so these addresses stay allowed whatever base blocks.
 */
#include "engine/torrent/SeedServerFilter.h"

#include <arpa/inet.h>
#include <glib.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <memory>

namespace TorrentEngine {

std::string SeedHost(const std::string& url) {
    // Backslashes part a URL as slashes do, and a URL without a scheme is a web address.
    std::string text = url;
    std::replace(text.begin(), text.end(), '\\', '/');
    if (text.find("://") == std::string::npos) text.insert(0, "http://");
    GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) {
        // GLib reads the last group of an IPv6 address written without its brackets
        // as a port, and refuses it.
        const std::size_t start = text.find("://") + 3;
        const std::string authority = text.substr(start, text.find_first_of("/?#", start) - start);
        const bool bareIpv6 = authority.find(':') != std::string::npos && g_hostname_is_ip_address(authority.c_str());
        return bareIpv6 ? authority : std::string();
    }
    const char* host = g_uri_get_host(uri);
    // A URI with no host gives empty, and the caller skips that URL.
    std::string found = host ? host : "";
    g_uri_unref(uri);
    return found;
}

lt::ip_filter AdmitSeedServers(lt::ip_filter base, const StringVector& seedUrls) {
    for (const String& url : seedUrls) {
        const std::string host = SeedHost(url.Std());
        if (host.empty()) continue;
        addrinfo hints{};
        // AF_UNSPEC asks for both families, and SOCK_STREAM keeps one entry per address rather
        // than one per socket type.
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) continue;
        // freeaddrinfo runs on every way out of this iteration.
        const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> answer(found, &::freeaddrinfo);
        for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
            lt::address address;
            if (entry->ai_family == AF_INET && entry->ai_addrlen >= sizeof(sockaddr_in)) {
                const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
                // sin_addr is in network byte order; ntohl gives the host-order integer that
                // address_v4 takes.
                address = lt::address_v4(ntohl(in->sin_addr.s_addr));
            } else if (entry->ai_family == AF_INET6 && entry->ai_addrlen >= sizeof(sockaddr_in6)) {
                const auto* in6 = reinterpret_cast<const sockaddr_in6*>(entry->ai_addr);
                lt::address_v6::bytes_type bytes;
                std::copy(in6->sin6_addr.s6_addr, in6->sin6_addr.s6_addr + 16, bytes.begin());
                address = lt::address_v6(bytes);
            } else {
                continue;
            }
            // A range from the address to itself admits that single address.
            base.add_rule(address, address, 0);  // 0: allowed
        }
    }
    return base;
}

}  // namespace TorrentEngine
