// The settings a download step's session and torrents run with, read back from the
// live libtorrent session and torrent. The options are the production ones; only what
// would reach the public network is kept to loopback (listening, DHT and discovery, the
// seed servers' names), so the seed list of the string table is read from the options.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <libtorrent/session.hpp>
#include <libtorrent/settings_pack.hpp>
#include <libtorrent/torrent_flags.hpp>
#include <libtorrent/torrent_status.hpp>

#include "base/runtime/StrUtil.h"
#include "engine/torrent/Torrent.h"
#include "engine/torrent/TorrentSession.h"
#include "support/TempDir.h"
#include "support/torrents/SessionDriver.h"
#include "support/torrents/TorrentFixtures.h"
#include "workflow/download/DownloadEngine.h"
#include "QuietDownloadSink.h"

namespace {

// Joins the texts with ";" only between neighbours, chosen by whether out is still empty: {"a",
// "b"} gives "a;b", one text gives itself and an empty vector gives "".
std::string Joined(const StringVector& texts) {
    std::string out;
    for (const String& text : texts) out.append(out.empty() ? "" : ";").append(text.Std());
    return out;
}

}  // namespace

// Builds a real download engine on production options and checks the session and torrent it made
// against a table of expected values.
TEST(ProductionSettings, TheLiveSessionAndTorrentHoldWhatTheStepsAskFor) {
    TempDir files;
    TempDir folder;
    folder.WriteFile("Patch.torrent", MakeTorrent(files.Path(), "Patch", {{"a.bin", PatternBytes(40000, 1)}}));
    DownloadEngineOptions options = DownloadEngineOptions::Production(StrUtil::ToWide(String(folder.Path().c_str())));
    // Captured before the seed list is replaced below, so the first row checks the production list
    // while the live session only ever sees the loopback seed.
    const std::string productionSeeds = Joined(options.session.seedUrls);
    // Only listening, discovery and the seed list are overridden; every other option stays
    // production, so the rows test what production asks for.
    const TorrentSessionConfig loopback = LoopbackSessionConfig();
    options.session.listenPortFirst = loopback.listenPortFirst;
    options.session.listenPortLast = loopback.listenPortLast;
    options.session.listenInterface = loopback.listenInterface;
    options.session.publicDiscovery = false;
    options.session.seedUrls.Clear();
    // The only web seed the torrent should carry; the "web seeds" row expects exactly this text.
    options.session.seedUrls.PushBack("http://127.0.0.1:9/seed/");

    QuietDownloadSink sink;
    RefPtr<DownloadEngine> engine = DownloadEngine::Create(options, &sink);
    ASSERT_TRUE(engine);
    RefPtr<ITorrent> added = engine->AddTorrent(u"Patch.torrent");
    ASSERT_TRUE(added);
    // Read back from the live libtorrent session rather than from options, so the rows see what
    // libtorrent holds after the engine applied its settings; the pack is taken once and every row
    // reads that copy.
    const lt::settings_pack session = static_cast<TorrentSession*>(engine->Session())->Engine().get_settings();
    const lt::torrent_handle torrent = static_cast<Torrent*>(added.Get())->Handle();
    // The status is a snapshot taken right after the add, so the flag rows see the torrent as it
    // was added, before anything could resume it.
    const lt::torrent_status status = torrent.status();

    using lt::settings_pack;
    // One check: a name for the failure message, a reader run only when the row is checked, and
    // the expected value as text.
    struct Row {
        const char* what;
        std::function<std::string()> read;
        std::string expected;
    };
    // Turns numbers and bools alike into text, so true compares as "1" and false as "0".
    auto number = [](long long value) { return std::to_string(value); };
    const Row rows[] = {
        {"seed list of string 147", [&] { return productionSeeds; },
         "http://seed1.brennic-online.example/seed/;http://seed2.brennic-online.example/seed/"},
        {"DHT as fallback", [&] { return number(session.get_bool(settings_pack::use_dht_as_fallback)); }, "0"},
        {"active seeds", [&] { return number(session.get_int(settings_pack::active_seeds)); }, "-1"},
        {"slow torrents not counted", [&] { return number(session.get_bool(settings_pack::dont_count_slow_torrents)); },
         "1"},
        {"auto-manage interval", [&] { return number(session.get_int(settings_pack::auto_manage_interval)); }, "15"},
        {"peer id prefix (\"LT\" 0.15.0.0)", [&] { return session.get_str(settings_pack::peer_fingerprint); },
         "-LT0F00-"},
        {"DHT peers per reply", [&] { return number(session.get_int(settings_pack::dht_max_peers_reply)); }, "100"},
        {"DHT search branching", [&] { return number(session.get_int(settings_pack::dht_search_branching)); }, "10"},
        {"DHT fail count", [&] { return number(session.get_int(settings_pack::dht_max_fail_count)); }, "10"},
        {"session download limit", [&] { return number(session.get_int(settings_pack::download_rate_limit)); }, "0"},
        {"session upload limit", [&] { return number(session.get_int(settings_pack::upload_rate_limit)); }, "0"},
        {"bytes received ahead of the disk", [&] { return number(session.get_int(settings_pack::max_queued_disk_bytes)); },
         "16777216"},
        {"connections per torrent", [&] { return number(torrent.max_connections()); }, "100"},
        {"upload slots per torrent (unlimited)", [&] { return number(torrent.max_uploads()); }, "16777215"},
        {"uploadLimit per torrent", [&] { return number(torrent.upload_limit()); }, "1048576"},
        {"download limit per torrent (0: none)", [&] { return number(torrent.download_limit()); }, "0"},
        {"web seeds", [&] {
             // URLs are concatenated with no separator, so the expected text matches only when the
             // torrent carries exactly the one seed set above.
             std::string urls;
             for (const std::string& url : torrent.url_seeds()) urls += url;
             return urls;
         },
         "http://127.0.0.1:9/seed/"},
        {"sparse storage", [&] { return number(status.storage_mode == lt::storage_mode_sparse); }, "1"},
        {"added paused", [&] { return number(static_cast<bool>(status.flags & lt::torrent_flags::paused)); }, "1"},
        {"keeps to the IP filter",
         [&] { return number(static_cast<bool>(status.flags & lt::torrent_flags::apply_ip_filter)); }, "1"},
    };
    // EXPECT rather than ASSERT, so every mismatching row is reported, each tagged with its name.
    for (const Row& row : rows) EXPECT_EQ(row.read(), row.expected) << row.what;
}
