// The download engine on a real torrent session against the loopback swarm: a libtorrent
// seed named by a tracker and the swarm's folder as web seed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <libtorrent/bencode.hpp>
#include <libtorrent/entry.hpp>

#include "base/runtime/StrUtil.h"
#include <unistd.h>

#include <glib.h>

#include "platform/glib/GlibTimerHost.h"
#include "support/FileBytes.h"
#include "support/GameTree.h"
#include "support/LoopbackHttpServer.h"
#include "support/ManualTimerHost.h"
#include "support/TempDir.h"
#include "support/torrents/LoopbackSwarm.h"
#include "support/torrents/SeedSession.h"
#include "support/torrents/SessionDriver.h"
#include "workflow/download/DownloadEngine.h"
#include "workflow/repair/RipDownloadFunctor.h"
#include "QuietDownloadSink.h"

namespace {

WideString Wide(const std::string& text) { return StrUtil::ToWide(String(text.c_str())); }

struct Sink final : IDownloadSink {
    std::vector<TorrentProgress> progress;
    std::vector<std::int64_t> totals;
    int complete = 0;
    int finished = 0;
    int peersLost = 0;
    int peerReports = 0;
    int errors = 0;
    int damaged = 0;
    std::vector<bool> sourcesFailed;

    void OnChecking() override {}
    void OnConnecting() override {}
    void OnProgress(const TorrentProgress& sum, std::int64_t total) override {
        progress.push_back(sum);
        totals.push_back(total);
    }
    void OnPeersInfo(const Vector<TorrentPeerInfo>&) override { ++peerReports; }
    void OnPeersLost() override { ++peersLost; }
    void OnTorrentError() override { ++errors; }
    void OnDamagedData() override { ++damaged; }
    void OnSourcesFailed(bool damagedData) override { sourcesFailed.push_back(damagedData); }
    void OnDiskSpaceError() override { ++errors; }
    void OnFileError(const String&, int) override { ++errors; }
    bool OnAllFinished() override {
        ++finished;
        return true;
    }
    void OnComplete() override { ++complete; }
    void OnCompleteTimeout() override { ++errors; }
};

const Payload& FirstPatch() {
    static const Payload payload = {{"a.patch", PatternBytes(16 * 1024 * 20, 1)}, {"game.version", "1.0.1"}};
    return payload;
}
const Payload& SecondPatch() {
    static const Payload payload = {{"b.patch", PatternBytes(16 * 1024 * 12, 2)},
                                    {"данные/c.bin", PatternBytes(16 * 1024 * 30 + 77, 3)}};
    return payload;
}

class EngineOnSwarm : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::chdir((tree / "bin").c_str()), 0); }  // the torrents log lands in the tree

    // Publishes the payload and puts its torrent into the download folder.
    void Publish(const std::string& top, const Payload& payload, bool tracker) {
        TorrentOptions options;
        if (tracker) options.trackers.push_back(swarm.TrackerUrl());
        const std::string torrent = swarm.Publish(top, payload, options);
        ASSERT_FALSE(torrent.empty());
        downloads.WriteFile(top + ".torrent", torrent);
    }

    RefPtr<DownloadEngine> StartEngine(const std::vector<std::string>& torrents, bool webSeed = true) {
        DownloadEngineOptions options;
        options.folder = Wide(downloads.Path());
        options.session = LoopbackSessionConfig();
        if (webSeed) options.session.seedUrls.PushBack(String(swarm.WebSeedUrl().c_str()));
        RefPtr<DownloadEngine> engine = DownloadEngine::Create(options, &sink);
        EXPECT_TRUE(engine);
        if (!engine) return nullptr;
        for (const std::string& name : torrents) EXPECT_TRUE(engine->AddTorrent(Wide(name)));
        EXPECT_TRUE(engine->Start(Timer::Create(2, &timers)));
        return engine;
    }

    bool Same(const std::string& top, const Payload& payload) const {
        for (const PayloadFile& file : payload) {
            if (downloads.ReadFile(top + "/" + file.path) != file.bytes) return false;
        }
        return true;
    }

    GameTree tree;
    ManualTimerHost timers;
    LoopbackSwarm swarm;
    TempDir downloads;
    Sink sink;
};

TEST_F(EngineOnSwarm, AChainOfTorrentsArrivesWithMonotoneProgressToTheWholeTotalAndCompletesOnce) {
    Publish("p1", FirstPatch(), true);
    Publish("p2", SecondPatch(), true);
    swarm.Seed().LimitUploads(512 * 1024);  // a few seconds, so that many ticks see bytes arrive
    RefPtr<DownloadEngine> engine = StartEngine({"p1.torrent", "p2.torrent"}, false);
    ASSERT_TRUE(TickUntil(timers, [&] { return sink.complete > 0; }));
    TickUntil(timers, [] { return false; }, std::chrono::milliseconds(200));  // a few more ticks
    EXPECT_EQ(sink.complete, 1);
    EXPECT_EQ(sink.finished, 1);
    EXPECT_EQ(sink.errors, 0);
    EXPECT_FALSE(engine->Session());
    EXPECT_TRUE(Same("p1", FirstPatch()));
    EXPECT_TRUE(Same("p2", SecondPatch()));

    const std::int64_t total = 16 * 1024 * 62 + 77 + 5;
    ASSERT_FALSE(sink.progress.empty());
    for (std::size_t i = 0; i < sink.progress.size(); ++i) {
        EXPECT_EQ(sink.totals[i], total);
        if (i == 0) continue;
        EXPECT_GE(sink.progress[i].totalDone, sink.progress[i - 1].totalDone);
        EXPECT_GE(sink.progress[i].percent, sink.progress[i - 1].percent);
    }
    EXPECT_EQ(sink.progress.back().totalDone, total);
    EXPECT_EQ(sink.progress.back().percent, 100);
    EXPECT_GT(sink.progress.size(), 3u);
    EXPECT_GT(sink.peerReports, 0);
}

// On the program's main loop the engine takes the session's alerts as they come: the
// finish completes in the same turn that reports it, not on a later tick.
TEST_F(EngineOnSwarm, OnTheMainLoopAFinishCompletesAtOnceWithoutWaitingForATick) {
    Publish("p1", FirstPatch(), true);
    struct TickingSink final : QuietDownloadSink {
        int ticks = 0;
        int ticksAtFinish = -1;
        int ticksAtComplete = -1;
        bool OnTick(std::int64_t) {
            ++ticks;
            return true;
        }
        bool OnAllFinished() override {
            ticksAtFinish = ticks;
            return true;
        }
        void OnComplete() override { ticksAtComplete = ticks; }
    } ticking;
    struct Counter final : RefCounter {
        TickingSink* sink;
        explicit Counter(TickingSink* s) : sink(s) {}
        bool OnTick(std::int64_t ms) { return sink->OnTick(ms); }
    };
    GlibTimerHost loop(&Timer::TimerProc);
    DownloadEngineOptions options;
    options.folder = Wide(downloads.Path());
    options.session = LoopbackSessionConfig();
    RefPtr<DownloadEngine> engine = DownloadEngine::Create(options, &ticking);
    ASSERT_TRUE(engine && engine->AddTorrent(u"p1.torrent"));
    RefPtr<ITimer> timer(Timer::Create(2, &loop));
    RefPtr<Counter> counter(new Counter(&ticking));
    timer->OnTick.Connect<&Counter::OnTick>(counter.Get());
    ASSERT_TRUE(engine->Start(timer));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ticking.ticksAtComplete < 0 && std::chrono::steady_clock::now() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
    }
    ASSERT_GE(ticking.ticksAtComplete, 0);
    EXPECT_EQ(ticking.ticksAtComplete, ticking.ticksAtFinish);
    EXPECT_TRUE(Same("p1", FirstPatch()));
}

TEST_F(EngineOnSwarm, ADeadWebSeedAndNoPeerIsPeersLost) {
    Publish("p1", FirstPatch(), false);
    swarm.Http().SetDead(true);
    RefPtr<DownloadEngine> engine = StartEngine({"p1.torrent"});
    ASSERT_TRUE(TickUntil(timers, [&] { return sink.peersLost > 0; }));
    EXPECT_EQ(engine->GetPhase(), DownloadEngine::Downloading);
    ASSERT_FALSE(sink.progress.empty());
    EXPECT_EQ(sink.progress.back().totalDone, 0);
    EXPECT_EQ(sink.progress.back().downloadRate, 0);
    EXPECT_EQ(sink.complete, 0);
}

// A web seed that serves damaged files, the only source: the step hears that a source
// sends damaged data, then that no source is left, once each, and the download stops
// short of its end. The torrents log names the web seed.
TEST_F(EngineOnSwarm, AWebSeedThatSendsDamagedDataIsToldAndThenNoSourceIsLeft) {
    Publish("p1", FirstPatch(), false);
    TempDir damagedFolder;
    MakeTorrent(damagedFolder.Path(), "p1", Damaged(FirstPatch(), 40000));
    LoopbackHttpServer damagedSeed;
    damagedSeed.ServeFolder(damagedFolder.Path());
    DownloadEngineOptions options;
    options.folder = Wide(downloads.Path());
    options.session = LoopbackSessionConfig();
    options.session.seedUrls.PushBack(String(damagedSeed.BaseUrl().c_str()));
    RefPtr<DownloadEngine> engine = DownloadEngine::Create(options, &sink);
    ASSERT_TRUE(engine && engine->AddTorrent(u"p1.torrent"));
    ASSERT_TRUE(engine->Start(Timer::Create(2, &timers)));
    ASSERT_TRUE(TickUntil(timers, [&] { return !sink.sourcesFailed.empty(); }));
    TickUntil(timers, [] { return false; }, std::chrono::milliseconds(200));  // a few more ticks
    EXPECT_EQ(sink.damaged, 1);
    EXPECT_EQ(sink.sourcesFailed, std::vector<bool>{true});
    EXPECT_EQ(sink.complete, 0);
    EXPECT_EQ(engine->GetPhase(), DownloadEngine::NoSources);
    EXPECT_TRUE(engine->TorrentAt(0)->IsPaused());
    const std::string seed = "sent by: 127.0.0.1 : " + std::to_string(damagedSeed.Port()) + " (web seed)";
    EXPECT_NE(ReadWholeFile(tree / "Personal/Logs/torrents.log").find(seed), std::string::npos);
}

// A peer that sends damaged pieces beside a good web seed of the torrent's own list: the
// peer and, for the pieces they shared, the web seed are banned, and the web seed is
// added again, so that the download ends whole.
TEST_F(EngineOnSwarm, APeerThatSendsDamagedPiecesBesideAWebSeedLeavesTheDownloadWhole) {
    const Payload payload = {{"a.patch", PatternBytes(64 * 1024 * 40, 6)}, {"b.patch", PatternBytes(64 * 1024 * 25 + 9, 7)}};
    TorrentOptions options;
    options.pieceSize = 64 * 1024;
    options.webSeeds.push_back(swarm.WebSeedUrl());
    const std::string torrent = swarm.Publish("p3", payload, options);
    ASSERT_FALSE(torrent.empty());
    downloads.WriteFile("p3.torrent", torrent);
    TempDir damagedFolder;
    MakeTorrent(damagedFolder.Path(), "p3", Damaged(payload, 70000));
    SeedSession badPeer({"127.0.0.3"});
    ASSERT_TRUE(badPeer.SeedUnchecked(torrent, damagedFolder.Path()));
    swarm.Http().SetFileRate(2 * 1024 * 1024);  // the peer gives a good share of each piece
    RefPtr<DownloadEngine> engine = StartEngine({"p3.torrent"}, false);
    ConnectToSeed(*engine->TorrentAt(0), badPeer.Endpoint());
    ASSERT_TRUE(TickUntil(timers, [&] { return sink.complete > 0 || !sink.sourcesFailed.empty(); },
                          std::chrono::seconds(60), 200));
    EXPECT_EQ(sink.complete, 1);
    EXPECT_TRUE(sink.sourcesFailed.empty());
    EXPECT_TRUE(Same("p3", payload));
    EXPECT_NE(ReadWholeFile(tree / "Personal/Logs/torrents.log").find(" (peer -LT2080-"), std::string::npos)
        << ReadWholeFile(tree / "Personal/Logs/torrents.log");
}

TEST_F(EngineOnSwarm, ASecondRunOverTheSameFolderFetchesOnlyWhatIsMissing) {
    Publish("p2", SecondPatch(), false);  // web seed only: every byte is counted there
    {
        RefPtr<DownloadEngine> engine = StartEngine({"p2.torrent"});
        ASSERT_TRUE(TickUntil(timers, [&] { return sink.complete > 0; }));
    }
    const std::uint64_t firstB = swarm.Http().PayloadBytesServed("/p2/b.patch");
    const std::uint64_t firstC = swarm.Http().PayloadBytesServed("/p2/данные/c.bin");
    EXPECT_EQ(firstB, SecondPatch()[0].bytes.size());
    // The run was killed while c.bin was being written: only its first half is there.
    const std::string cPath = downloads / "p2/данные/c.bin";
    std::filesystem::resize_file(cPath, 16 * 1024 * 15);

    sink = Sink();
    RefPtr<DownloadEngine> engine = StartEngine({"p2.torrent"});
    ASSERT_TRUE(TickUntil(timers, [&] { return sink.complete > 0; }));
    EXPECT_TRUE(Same("p2", SecondPatch()));
    EXPECT_EQ(swarm.Http().PayloadBytesServed("/p2/b.patch"), firstB);  // nothing of the complete file
    const std::uint64_t secondC = swarm.Http().PayloadBytesServed("/p2/данные/c.bin") - firstC;
    EXPECT_GT(secondC, 0u);
    EXPECT_LE(secondC, 16u * 1024 * 16 + 77);  // the missing half and its boundary piece
}

// Each step's shape of the engine: its speed rule and the repair's quieter options, and
// whether it downloads only some files (the repair and the full version do).
struct StepShape {
    const char* name;
    DownloadEngineOptions (*options)(DownloadEngineOptions);
    bool selects;
};

const StepShape kStepShapes[] = {
    {"patch",
     [](DownloadEngineOptions options) {
         options.speedRule = DownloadSpeedRule::Channel;
         return options;
     },
     false},
    {"launcher", [](DownloadEngineOptions options) { return options; }, false},
    {"repair", &RipDownloadFunctor::RepairOptions, true},
    {"full version",
     [](DownloadEngineOptions options) {
         options = RipDownloadFunctor::RepairOptions(options);
         options.speedRule = DownloadSpeedRule::Game;
         return options;
     },
     true},
};

// A slow web seed as the one source: every kind of download reports its progress while
// the bytes arrive, not only once they are all there.
TEST_F(EngineOnSwarm, EveryKindOfDownloadReportsProgressFromItsFirstBytes) {
    const Payload payload = {{"data/big.pak", PatternBytes(16 * 1024 * 16, 4)}, {"data/other.pak", PatternBytes(999, 5)}};
    Publish("slow", payload, false);
    swarm.Http().SetFileRate(64 * 1024);
    for (const StepShape& shape : kStepShapes) {
        SCOPED_TRACE(shape.name);
        std::filesystem::remove_all(downloads / "slow");
        sink = Sink();
        DownloadEngineOptions options;
        options.folder = Wide(downloads.Path());
        options.session = LoopbackSessionConfig();
        options.session.seedUrls.PushBack(String(swarm.WebSeedUrl().c_str()));
        options.gameForeground = [] { return false; };
        options.gameRunning = [] { return false; };
        RefPtr<DownloadEngine> engine = DownloadEngine::Create(shape.options(options), &sink);
        ASSERT_TRUE(engine && engine->AddTorrent(u"slow.torrent"));
        StringVector wanted;
        wanted.PushBack(String("data/big.pak"));
        std::int64_t selected = 0;
        if (shape.selects) {
            ASSERT_TRUE(engine->SelectFiles(0, wanted, selected));
        }
        ASSERT_TRUE(engine->Start(Timer::Create(2, &timers)));
        ASSERT_TRUE(TickUntil(timers, [&] { return sink.complete > 0; }));

        const std::int64_t total = shape.selects ? 16 * 1024 * 16 : 16 * 1024 * 16 + 999;
        std::size_t partial = 0;
        for (const TorrentProgress& report : sink.progress) partial += report.totalDone > 0 && report.totalDone < total;
        EXPECT_GE(partial, 2u) << sink.progress.size() << " reports";
        ASSERT_FALSE(sink.progress.empty());
        EXPECT_EQ(sink.progress.back().totalDone, total);
        EXPECT_EQ(sink.errors, 0);
        engine->Release();
    }
}

// A torrent of one file at the path elements given, pieces unchecked: what a hostile
// server could send.
std::string TorrentWithPath(const std::vector<std::string>& elements) {
    lt::entry file;
    file["length"] = 5;
    lt::entry::list_type path;
    for (const std::string& element : elements) path.emplace_back(element);
    file["path"] = path;
    lt::entry torrent;
    torrent["info"]["name"] = "p";
    torrent["info"]["piece length"] = 16384;
    torrent["info"]["pieces"] = std::string(20, 'x');
    torrent["info"]["files"] = lt::entry::list_type{file};
    std::string bytes;
    lt::bencode(std::back_inserter(bytes), torrent);
    return bytes;
}

TEST_F(EngineOnSwarm, TorrentsWhoseFilesWouldLeaveTheFolderAreRefused) {
    DownloadEngineOptions options;
    options.folder = Wide(downloads.Path());
    options.session = LoopbackSessionConfig();
    RefPtr<DownloadEngine> engine = DownloadEngine::Create(options, &sink);
    ASSERT_TRUE(engine);
    downloads.WriteFile("good.torrent", TorrentWithPath({"ok", "evil"}));
    EXPECT_TRUE(engine->AddTorrent(u"good.torrent"));
    for (const auto& elements : std::vector<std::vector<std::string>>{
             {"..", "evil"}, {"a", "..", "..", "evil"}, {"/etc", "evil"}, {"a/../../evil"}, {""}}) {
        downloads.WriteFile("bad.torrent", TorrentWithPath(elements));
        EXPECT_FALSE(engine->AddTorrent(u"bad.torrent")) << elements[0];
    }
    EXPECT_EQ(engine->TorrentCount(), 1u);
}

}  // namespace
