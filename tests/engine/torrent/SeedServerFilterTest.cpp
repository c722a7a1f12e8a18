// The seed servers that the IP filter admits, however their URLs name them.
#include <gtest/gtest.h>

#include <utility>

#include <libtorrent/address.hpp>
#include <libtorrent/ip_filter.hpp>

#include "engine/torrent/SeedServerFilter.h"

// A user name, a query or a fragment straight after the host, and a zone's escape are
// no part of the host; a port that is no port leaves no host to admit.
TEST(SeedHost, IsTheHostWithoutUserNameQueryOrEscapes) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://user:secret@seed.example:8080/seed/", "seed.example"},
        {"https://user@[::1]/", "::1"},
        {"http://seed.example?torrent=1", "seed.example"},
        {"http://seed.example#top", "seed.example"},
        {"HTTP://Seed.Example:80/", "Seed.Example"},
        {"http://[fe80::1%25lo]:80/", "fe80::1%lo"},
        {"http://seed.example:http/", ""},
        {"http://seed.example:99999/", ""},
    };
    for (const auto& [url, host] : cases) EXPECT_EQ(TorrentEngine::SeedHost(url), host) << url;
}

// A seed server named with a user name stays reachable when every other address is blocked.
TEST(SeedServerFilter, AdmitsTheServerOfAUrlWithAUserName) {
    lt::ip_filter blockAll;
    blockAll.add_rule(lt::make_address("0.0.0.0"), lt::make_address("255.255.255.255"), lt::ip_filter::blocked);
    StringVector urls;
    urls.PushBack(String("http://player:secret@127.0.0.5:8080/seed/"));
    urls.PushBack(String("http://127.0.0.6?torrent=1"));
    const lt::ip_filter filter = TorrentEngine::AdmitSeedServers(blockAll, urls);
    EXPECT_EQ(filter.access(lt::make_address("127.0.0.5")), 0u);
    EXPECT_EQ(filter.access(lt::make_address("127.0.0.6")), 0u);
    EXPECT_EQ(filter.access(lt::make_address("127.0.0.7")), std::uint32_t(lt::ip_filter::blocked));
}
