// The download engine's phases, progress and limits over torrents whose answers the
// test sets.
#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/FileBytes.h"
#include "support/GameTree.h"
#include "support/LinkBait.h"
#include "support/ManualTimerHost.h"
#include "support/TempDir.h"
#include "support/torrents/FakeTorrents.h"
#include "workflow/Settings.h"
#include "workflow/WorkflowValues.h"
#include "workflow/download/DownloadEngine.h"
#include "workflow/download/DownloaderLog.h"

namespace {

constexpr std::int64_t kGiB = 1ll << 30;

// What libtorrent reports of a write that found the disk full.
TorrentFileError NoRoomFor(const char* file) { return TorrentFileError{ENOSPC, String(file), String("file_write"), String("No space left on device")}; }

struct RecordingSink final : IDownloadSink {
    std::vector<std::string> events;
    std::vector<std::pair<TorrentProgress, std::int64_t>> progress;
    std::vector<std::vector<int>> peerSpeeds;
    std::vector<std::vector<TorrentPeerInfo>> peers;
    bool acceptFinish = true;
    bool timeoutApplies = true;

    void OnChecking() override { events.push_back("checking"); }
    void OnConnecting() override { events.push_back("connecting"); }
    void OnProgress(const TorrentProgress& sum, std::int64_t total) override {
        events.push_back("progress");
        progress.emplace_back(sum, total);
    }
    void OnPeersInfo(const Vector<TorrentPeerInfo>& peers) override {
        events.push_back("peers");
        std::vector<int> speeds;
        for (const TorrentPeerInfo& peer : peers) speeds.push_back(peer.downSpeed);
        peerSpeeds.push_back(speeds);
        this->peers.emplace_back(peers.begin(), peers.end());
    }
    void OnPeersLost() override { events.push_back("peers lost"); }
    void OnTorrentError() override { events.push_back("torrent error"); }
    void OnDamagedData() override { events.push_back("damaged"); }
    void OnSourcesFailed(bool damaged) override { events.push_back(damaged ? "no sources, damaged" : "no sources"); }
    void OnDiskSpaceError() override { events.push_back("disk space"); }
    void OnFileError(const String& folder, int code) override {
        events.push_back("file error " + std::to_string(code) + " in " + folder.Std());
    }
    bool OnAllFinished() override {
        events.push_back("all finished");
        return acceptFinish;
    }
    void OnComplete() override { events.push_back("complete"); }
    void OnCompleteTimeout() override { events.push_back("timeout"); }
    bool CompletionTimeoutApplies() override { return timeoutApplies; }

    int Count(const std::string& event) const {
        return static_cast<int>(std::count(events.begin(), events.end(), event));
    }
};

// An engine over two fake torrents, started on a manual timer.
class EngineOverFakes : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::chdir((tree / "bin").c_str()), 0);  // the torrents log lands in the tree
        session = new FakeTorrentSession;
        first = session->Make(u"a.torrent");
        second = session->Make(u"b.torrent");
        Workflow::RequestedChannel() = 0.0f;
    }
    void TearDown() override { Workflow::RequestedChannel() = 0.0f; }

    void StartEngine(const DownloadEngineOptions& custom = DownloadEngineOptions()) {
        DownloadEngineOptions options = custom;
        options.folder = WideString(String(folder.Path().c_str()));
        options.freeBytes = [this](const String&, std::uint64_t& bytes) {
            bytes = freeBytes;
            return true;
        };
        engine = DownloadEngine::Create(options, session.Get(), &sink);
        ASSERT_TRUE(engine);
        ASSERT_TRUE(engine->AddTorrent(u"a.torrent"));
        ASSERT_TRUE(engine->AddTorrent(u"b.torrent"));
        timer = Timer::Create(2, &timers);
        ASSERT_TRUE(engine->Start(timer));
    }
    void Tick(int count = 1) { timers.Advance(2000ll * count); }

    GameTree tree;
    ManualTimerHost timers;
    TempDir folder;
    std::uint64_t freeBytes = 1ull << 40;
    RefPtr<FakeTorrentSession> session;
    RefPtr<FakeTorrent> first;
    RefPtr<FakeTorrent> second;
    RecordingSink sink;
    RefPtr<DownloadEngine> engine;
    RefPtr<ITimer> timer;
};

TEST_F(EngineOverFakes, StartsTheTorrentsAndRefusesAnUnknownTorrentOrASecondStart) {
    StartEngine();
    EXPECT_FALSE(first->paused);
    EXPECT_FALSE(second->paused);
    EXPECT_FALSE(engine->AddTorrent(u"a.torrent"));  // started: no more torrents
    EXPECT_FALSE(engine->Start(Timer::Create(2, &timers)));
    EXPECT_FALSE(DownloadEngine::Create(DownloadEngineOptions(), session.Get(), &sink)->AddTorrent(u"missing.torrent"));
    Tick();
    EXPECT_EQ(session->alertRounds, 1);
}

TEST_F(EngineOverFakes, ATimerThatDoesNotStartReleasesTheSessionAndTheTorrents) {
    engine = DownloadEngine::Create(DownloadEngineOptions(), session.Get(), &sink);
    ASSERT_TRUE(engine->AddTorrent(u"a.torrent"));
    timers.FailNextArm();
    EXPECT_FALSE(engine->Start(Timer::Create(2, &timers)));
    EXPECT_FALSE(engine->Session());
    EXPECT_EQ(timers.ArmedCount(), 0u);
    first->Finished.Fire();
    EXPECT_TRUE(sink.events.empty());
}

TEST_F(EngineOverFakes, EarlyStatesReachTheSinkOnlyBeforeTheDownloadAndUnknownStatesAreErrors) {
    StartEngine();
    struct Case {
        int state;
        const char* expected;  // "" for nothing
    };
    for (const Case& c : {Case{0, ""}, Case{1, "checking"}, Case{7, "checking"}, Case{2, "connecting"},
                          Case{6, "connecting"}, Case{4, ""}, Case{5, ""}, Case{-1, "torrent error"},
                          Case{8, "torrent error"}}) {
        sink.events.clear();
        first->StateChanged.Fire(c.state);
        EXPECT_EQ(sink.events, c.expected[0] ? std::vector<std::string>{c.expected} : std::vector<std::string>{})
            << "state " << c.state;
    }
    first->StateChanged.Fire(3);
    EXPECT_EQ(engine->GetPhase(), DownloadEngine::Downloading);
    sink.events.clear();
    first->StateChanged.Fire(2);  // connecting only while starting
    first->StateChanged.Fire(1);  // checking goes on while downloading
    EXPECT_EQ(sink.events, std::vector<std::string>{"checking"});
}

TEST_F(EngineOverFakes, ProgressSumsEveryTorrentIn64BitsNeverGoesBackAndListsTheFastestPeerFirst) {
    first->totalSize = 3 * kGiB;
    second->totalSize = 2 * kGiB;
    first->SetDone(2 * kGiB);
    second->SetDone(kGiB + 5);
    first->progress.uploaded = 5 * kGiB;  // past 32 bits
    first->progress.downloadRate = 1000;
    second->progress.downloadRate = 24;
    first->peers.PushBack(TorrentPeerInfo{WideString(u"p : 1"), WideString(), 0, 10});
    first->peers.PushBack(TorrentPeerInfo{WideString(u"p : 2"), WideString(), 0, 300});
    second->peers.PushBack(TorrentPeerInfo{WideString(u"q : 1"), WideString(), 0, 200});
    StartEngine();
    first->StateChanged.Fire(3);
    Tick();
    ASSERT_EQ(sink.progress.size(), 1u);
    EXPECT_EQ(sink.progress[0].first.totalDone, 3 * kGiB + 5);
    EXPECT_EQ(sink.progress[0].second, 5 * kGiB);
    EXPECT_EQ(sink.progress[0].first.percent, 60);
    EXPECT_EQ(sink.progress[0].first.downloadRate, 1024);
    EXPECT_EQ(sink.progress[0].first.uploaded, 5 * kGiB);
    EXPECT_EQ(sink.peerSpeeds.back(), (std::vector<int>{300, 200, 10}));
    EXPECT_FLOAT_EQ(engine->Speed().currentSpeed, 510.0f / 1024.0f);

    first->SetDone(kGiB);  // a re-check found less
    Tick();
    ASSERT_EQ(sink.progress.size(), 2u);
    EXPECT_EQ(sink.progress[1].first.totalDone, 3 * kGiB + 5);
    first->SetDone(4 * kGiB);  // more than its size counts as its size
    second->SetDone(2 * kGiB);
    Tick();
    EXPECT_EQ(sink.progress.back().first.totalDone, 5 * kGiB);
    EXPECT_EQ(sink.progress.back().first.percent, 100);
}

// The web seed and a seeding peer serve both torrents: each is one row, with what both
// of its connections carry, and ranks by that.
TEST_F(EngineOverFakes, ASourceOfSeveralTorrentsIsListedOnceWithItsConnectionsAddedUp) {
    const auto peer = [](const char16_t* endpoint, int down, std::uint32_t received, int up = 0) {
        TorrentPeerInfo info{WideString(endpoint), WideString(), up, down};
        info.totalDownload = received;
        return info;
    };
    first->SetDone(kGiB);
    first->peers.PushBack(peer(u"127.0.0.1 : 8080", 300, 1000, 5));
    first->peers.PushBack(peer(u"127.0.0.2 : 6881", 400, 10));
    second->peers.PushBack(peer(u"127.0.0.1 : 8080", 200, 2000, 7));
    second->peers.PushBack(peer(u"127.0.0.1 : 8081", 50, 3));
    StartEngine();
    first->StateChanged.Fire(3);
    Tick();
    EXPECT_EQ(sink.peerSpeeds.back(), (std::vector<int>{500, 400, 50}));
    ASSERT_EQ(sink.peers.back().size(), 3u);
    const TorrentPeerInfo& seed = sink.peers.back()[0];
    EXPECT_EQ(seed.endpoint, WideString(u"127.0.0.1 : 8080"));
    EXPECT_EQ(seed.totalDownload, 3000u);
    EXPECT_EQ(seed.upSpeed, 12);
    EXPECT_FLOAT_EQ(engine->Speed().currentSpeed, 950.0f / 1024.0f);
}

TEST_F(EngineOverFakes, NoBytesForMoreThanFifteenSecondsPastFourGibibytesIsPeersLost) {
    first->totalSize = 8 * kGiB;
    first->SetDone(5 * kGiB);
    first->progress.downloadRate = 77;
    first->progress.numPeers = 3;
    StartEngine();
    first->StateChanged.Fire(3);
    second->StateChanged.Fire(1);  // the other one still checks
    Tick();  // the first report
    sink.events.clear();
    Tick(7);  // 14 s without a byte
    EXPECT_EQ(sink.Count("peers lost"), 0);
    Tick();  // 16 s
    EXPECT_EQ(sink.events, (std::vector<std::string>{"peers lost", "progress", "checking"}));
    EXPECT_EQ(sink.progress.back().first.downloadRate, 0);
    EXPECT_EQ(sink.progress.back().first.numPeers, 0);
    EXPECT_EQ(sink.progress.back().first.totalDone, 5 * kGiB);
    Tick(8);  // and again 16 s later
    EXPECT_EQ(sink.Count("peers lost"), 2);
}

// The sources are asked again after 6 s without a byte, every 6 s while nothing comes
// (every 30 s past the first minute), and once more when bytes come back.
TEST_F(EngineOverFakes, WhileNothingArrivesTheSourcesAreAskedAgainAndOnceMoreWhenBytesReturn) {
    StartEngine();
    first->StateChanged.Fire(3);
    Tick();  // the first report
    Tick(2);
    EXPECT_EQ(first->retries, 0);
    Tick();  // 6 s without a byte
    EXPECT_EQ(first->retries, 1);
    EXPECT_EQ(second->retries, 1);
    Tick(3);
    EXPECT_EQ(first->retries, 2);
    first->progress.received = 4096;  // a partial block is a byte: the stall is over
    Tick();
    EXPECT_EQ(first->retries, 3);
    EXPECT_EQ(sink.Count("peers lost"), 0);
    first->progress.received = 8192;
    Tick(2);  // bytes go on coming
    EXPECT_EQ(first->retries, 3);
    Tick(60);  // two minutes more without a byte: at 6, 12, ... 60 s, then at 90 and 120 s
    EXPECT_EQ(first->retries, 3 + 12);
}

// Every byte came and no torrent finishes, while no piece passes its check: after the
// stall bound the downloading torrents are checked again, once; if still no piece
// passes, the step hears that no source is left, once, and the torrents pause. A piece
// that passes puts the bound off.
TEST_F(EngineOverFakes, EveryByteWithoutAFinishIsCheckedAgainOnceThenNoSourceIsLeft) {
    StartEngine();
    first->StateChanged.Fire(3);
    first->SetDone(1000);
    second->SetDone(1000);
    first->progress.piecesHad = second->progress.piecesHad = 7;
    second->state = 4;
    second->Finished.Fire();  // finished: nothing to check again
    Tick();
    ASSERT_EQ(sink.progress.back().first.percent, 100);
    Tick(7);  // 14 s
    EXPECT_EQ(first->rechecks, 0);
    Tick();
    EXPECT_EQ(first->rechecks, 1);
    EXPECT_EQ(second->rechecks, 0);
    first->progress.piecesHad = 2;  // the check found pieces missing...
    Tick(7);
    first->progress.piecesHad = 3;  // ...and one more passes 12 s later
    Tick(8);
    EXPECT_EQ(sink.Count("no sources"), 0);
    Tick();  // 16 s since
    EXPECT_EQ(sink.Count("no sources"), 1);
    EXPECT_EQ(engine->GetPhase(), DownloadEngine::NoSources);
    // Stopped for good: another step may take its place without a question.
    EXPECT_FALSE(engine->Working());
    EXPECT_TRUE(first->paused);
    first->Paused.Fire();  // the pause's own report moves nothing
    first->StateChanged.Fire(3);
    second->Finished.Fire();
    first->Finished.Fire();
    Tick(20);
    EXPECT_EQ(sink.Count("no sources"), 1);
    EXPECT_EQ(sink.Count("all finished"), 0);
    EXPECT_EQ(first->rechecks, 1);
    EXPECT_EQ(engine->GetPhase(), DownloadEngine::NoSources);
    EXPECT_EQ(sink.Count("damaged"), 0);
}

// A torrent whose pieces failed their check three times has a source that sends
// damaged data: the step hears it once. The download goes on while pieces pass; a
// minute without one, no source is left for the rest. A download short of its end with
// nothing damaged only loses its peers, whatever the time.
TEST_F(EngineOverFakes, DamagedDataIsToldOnceAndAMinuteWithoutAGoodPieceLeavesNoSource) {
    StartEngine();
    first->StateChanged.Fire(3);
    first->SetDone(400);
    Tick();
    first->failedChecks = 2;
    Tick();
    EXPECT_EQ(sink.Count("damaged"), 0);
    Tick(60);  // two minutes without a good piece, nothing damaged
    EXPECT_EQ(sink.Count("no sources"), 0);
    EXPECT_GT(sink.Count("peers lost"), 0);
    first->failedChecks = 3;
    Tick();
    EXPECT_EQ(sink.Count("damaged"), 1);
    for (int i = 0; i < 40; ++i) {  // pieces pass: the download goes on
        first->progress.piecesHad += 1;
        Tick();
    }
    first->failedChecks = 9;
    EXPECT_EQ(sink.Count("no sources"), 0);
    Tick(30);
    EXPECT_EQ(sink.Count("no sources"), 0);
    Tick();  // 62 s without a good piece
    EXPECT_EQ(sink.Count("damaged"), 1);
    ASSERT_EQ(sink.Count("no sources, damaged"), 1);
    EXPECT_EQ(engine->GetPhase(), DownloadEngine::NoSources);
    EXPECT_TRUE(first->paused);
    EXPECT_TRUE(second->paused);
}

// A torrent that is paused, checking or finished, or a session that the channel rule
// paused, misses no source: it is not asked.
TEST_F(EngineOverFakes, OnlyTorrentsThatDownloadAreAskedAgain) {
    const struct {
        const char* name;
        void (*set)(FakeTorrent& torrent, FakeTorrentSession& session);
    } cases[] = {
        {"paused", [](FakeTorrent& torrent, FakeTorrentSession&) { torrent.paused = true; }},
        {"checking", [](FakeTorrent& torrent, FakeTorrentSession&) { torrent.state = 1; }},
        {"finished", [](FakeTorrent& torrent, FakeTorrentSession&) { torrent.Finished.Fire(); }},
        {"session paused", [](FakeTorrent&, FakeTorrentSession& session) { session.paused = true; }},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        SetUp();
        StartEngine();
        first->StateChanged.Fire(3);
        each.set(*first, *session);
        Tick(4);
        EXPECT_EQ(first->retries, 0);
        EXPECT_EQ(second->retries, session->paused ? 0 : 1);
        engine->Release();
    }
}

TEST_F(EngineOverFakes, EachTorrentFinishesOnceWhateverItReportsAndCompletionComesOnce) {
    StartEngine();
    first->state = 5;
    second->state = 4;
    first->Finished.Fire();
    first->Finished.Fire();  // a second report of the same torrent is no second torrent
    Tick();
    EXPECT_EQ(sink.Count("all finished"), 0);
    second->Finished.Fire();
    EXPECT_EQ(sink.Count("all finished"), 1);
    EXPECT_EQ(engine->GetPhase(), DownloadEngine::Complete);
    Tick();
    EXPECT_EQ(sink.Count("complete"), 1);
    EXPECT_FALSE(engine->Session());
    EXPECT_EQ(timers.ArmedCount(), 0u);
    second->Finished.Fire();
    engine->OnTick(2000);
    EXPECT_EQ(sink.Count("all finished"), 1);
    EXPECT_EQ(sink.Count("complete"), 1);
}

TEST_F(EngineOverFakes, AFinishWhileATorrentStillDownloadsIsAnErrorUntilAllAreDone) {
    StartEngine();
    first->state = 5;
    second->state = 3;
    first->Finished.Fire();
    second->Finished.Fire();
    EXPECT_EQ(sink.Count("torrent error"), 1);
    EXPECT_EQ(sink.Count("all finished"), 0);
    second->state = 5;
    sink.acceptFinish = false;  // the step could not take its result
    second->Finished.Fire();
    EXPECT_NE(engine->GetPhase(), DownloadEngine::Complete);
    sink.acceptFinish = true;
    second->Finished.Fire();
    EXPECT_EQ(engine->GetPhase(), DownloadEngine::Complete);
}

TEST_F(EngineOverFakes, APauseWithoutRoomOrAFileErrorReportsTheDiskOnEveryTick) {
    StartEngine();
    first->StateChanged.Fire(3);
    first->Paused.Fire();  // with room
    EXPECT_EQ(engine->GetPhase(), DownloadEngine::PausedWithRoom);
    first->Resumed.Fire();
    EXPECT_EQ(engine->GetPhase(), DownloadEngine::Starting);

    freeBytes = 4194304;  // not more than 4 MiB
    first->Paused.Fire();
    EXPECT_EQ(engine->GetPhase(), DownloadEngine::NoRoom);
    Tick(3);
    EXPECT_EQ(sink.Count("disk space"), 3);
    EXPECT_EQ(sink.Count("progress"), 0);

    // A resume of a pause that was not counted takes the count below 0: the next pause
    // with room only brings it back.
    freeBytes = 1ull << 30;
    first->Resumed.Fire();
    second->StateChanged.Fire(3);
    first->Paused.Fire();
    EXPECT_EQ(engine->GetPhase(), DownloadEngine::PausedWithRoom);
    second->FileError.Fire(NoRoomFor("/games/Patches/b/b.pak"));
    EXPECT_EQ(engine->GetPhase(), DownloadEngine::NoRoom);
}

// A write that failed on the way (a full disk) may leave a hole in a piece that
// libtorrent checked from memory and counts as had: the finish that follows is no
// complete download, and the disk stays the reason.
TEST_F(EngineOverFakes, AFileErrorBeforeTheFinishKeepsTheDownloadFromCompleting) {
    StartEngine();
    first->state = 5;
    second->state = 5;
    second->FileError.Fire(NoRoomFor("/games/Patches/b/b.pak"));
    first->Finished.Fire();
    second->Finished.Fire();
    EXPECT_EQ(engine->GetPhase(), DownloadEngine::NoRoom);
    Tick(2);
    EXPECT_EQ(sink.Count("all finished"), 0);
    EXPECT_EQ(sink.Count("complete"), 0);
    EXPECT_EQ(sink.Count("disk space"), 2);
}

// libtorrent goes on after a failed write (upload mode, a resume, a state alert that was
// on its way): nothing after a file error takes the full disk back from the page.
TEST_F(EngineOverFakes, WhateverComesAfterAFileErrorTheDiskStaysTheReason) {
    StartEngine();
    first->StateChanged.Fire(3);
    first->FileError.Fire(NoRoomFor("/games/Patches/a/a.pak"));
    first->StateChanged.Fire(3);
    first->Paused.Fire();  // with room
    first->Resumed.Fire();
    first->SetDone(first->totalSize / 2);
    EXPECT_EQ(engine->GetPhase(), DownloadEngine::NoRoom);
    Tick(2);
    EXPECT_EQ(sink.Count("disk space"), 2);
}

// A full disk or quota is the disk's fault; any other cause of a failed file (a
// read-only file system, a folder the launcher may not write, libtorrent's own
// complaint) is told once with the file's folder, and nothing after it turns it into
// a full disk or a finished download.
TEST_F(EngineOverFakes, OnlyNoRoomIsToldAsAFullDiskAnyOtherFileErrorNamesItsFolderOnce) {
    const struct {
        int code;
        const char* file;
        std::vector<std::string> told;  // after three ticks
    } cases[] = {
        {ENOSPC, "/games/Patches/P/data/a.pak", {"disk space", "disk space", "disk space"}},
        {EDQUOT, "/games/Patches/P/data/a.pak", {"disk space", "disk space", "disk space"}},
        {EROFS, "/games/Patches/P/data/a.pak", {"file error 30 in /games/Patches/P/data"}},
        {EACCES, "/games/Patches/P/a.pak", {"file error 13 in /games/Patches/P"}},
        {0, "/games/Patches/P/a.pak", {"file error 0 in /games/Patches/P"}},
        {EIO, "", {"file error 5 in " + folder.Path().substr(0, folder.Path().size() - 1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        sink = RecordingSink();
        session = new FakeTorrentSession;
        first = session->Make(u"a.torrent");
        second = session->Make(u"b.torrent");
        first->state = second->state = 5;
        StartEngine();
        first->StateChanged.Fire(3);
        first->FileError.Fire(TorrentFileError{c.code, String(c.file), String("file_open"), String("words")});
        // What libtorrent does next changes nothing.
        second->FileError.Fire(NoRoomFor("/games/Patches/P/b.pak"));
        freeBytes = 0;
        first->Paused.Fire();
        freeBytes = 1ull << 40;
        first->Resumed.Fire();
        first->Finished.Fire();
        second->Finished.Fire();
        Tick(3);
        EXPECT_EQ(sink.events, c.told);
        EXPECT_EQ(engine->GetPhase(), c.told[0] == "disk space" ? DownloadEngine::NoRoom : DownloadEngine::FileFailed);
        engine->Release();
    }
}

TEST_F(EngineOverFakes, TheCompletionTimeOutComesOnceWhenEveryByteIsReportedButNoFinish) {
    first->SetDone(first->totalSize);
    second->SetDone(second->totalSize);
    StartEngine();
    first->StateChanged.Fire(3);
    Tick(150);  // 300 s with every byte reported
    EXPECT_EQ(sink.Count("timeout"), 0);
    Tick();
    EXPECT_EQ(sink.Count("timeout"), 1);
    Tick(200);
    EXPECT_EQ(sink.Count("timeout"), 1);
}

TEST_F(EngineOverFakes, TheCompletionTimeOutWaitsWhileTheStepHoldsIt) {
    first->SetDone(first->totalSize);
    second->SetDone(second->totalSize);
    sink.timeoutApplies = false;
    StartEngine();
    first->StateChanged.Fire(3);
    Tick(200);
    EXPECT_EQ(sink.Count("timeout"), 0);
}

TEST_F(EngineOverFakes, TheChannelRuleLimitsTheSessionAndPausesItForOneTick) {
    DownloadEngineOptions options;
    options.speedRule = DownloadSpeedRule::Channel;
    first->peers.PushBack(TorrentPeerInfo{WideString(u"p"), WideString(), 0, 200 * 1024});
    first->SetDone(10);
    StartEngine(options);
    EXPECT_EQ(session->limits, std::vector<int>{0});  // no channel: unlimited
    first->StateChanged.Fire(3);
    Tick();  // measures 200 kB/s
    Workflow::RequestedChannel() = 50.0f;
    first->SetDone(20);
    Tick();
    EXPECT_EQ(session->limits.back(), 150);
    EXPECT_TRUE(session->paused);
    Tick();
    EXPECT_FALSE(session->paused);  // resumed by the next decision
    EXPECT_EQ(session->limits.back(), 150);
}

TEST_F(EngineOverFakes, WithLoggingOnEverySpeedDecisionIsALineOfTheDownloaderLog) {
    DownloadEngineOptions options;
    options.speedRule = DownloadSpeedRule::Channel;
    Settings::logEnabled.SetBool(true);
    Workflow::RequestedChannel() = 50.0f;
    StartEngine(options);
    first->StateChanged.Fire(3);
    Tick(2);
    Settings::logEnabled.SetBool(false);
    Tick();
    std::istringstream lines(ReadWholeFile(tree / "bin/launcher-downloader.log"));
    std::vector<std::string> texts;
    for (std::string line; std::getline(lines, line);) texts.push_back(line);
    ASSERT_EQ(texts.size(), 3u);  // the start and two ticks
    for (const std::string& line : texts) {
        ASSERT_GE(line.size(), 11u);
        EXPECT_EQ(line[0], '[');
        EXPECT_EQ(line[3], ':');
        EXPECT_EQ(line.substr(9, 2), "] ");
    }
    EXPECT_EQ(texts[0].substr(11), "curDownSpeed = 0.000000 curDownLimit = 100.000000 requestedChannel = 50.000000");
}

// The log is appended to in the launcher's folder, which the player can write: a link
// planted there does not make a root launcher append to a file of the system.
TEST(DownloaderLog, ALinkInPlaceOfTheLogIsNotAppendedTo) {
    GameTree tree;
    ASSERT_EQ(::chdir((tree / "bin").c_str()), 0);
    const LinkBait bait(tree / "etc/profile", tree / "bin/launcher-downloader.log");
    WriteDownloaderLog(1.0f, 2.0f, 3.0f);
    EXPECT_TRUE(bait.Untouched());
    EXPECT_TRUE(bait.LeftAlone());
}

TEST_F(EngineOverFakes, TheFutureUpdateModeTakesThePrepatchLimitsOfTheGame) {
    bool front = false;
    bool running = false;
    DownloadEngineOptions options;
    options.speedRule = DownloadSpeedRule::Channel;
    options.gameForeground = [&] { return front; };
    options.gameRunning = [&] { return running; };
    Workflow::FutureUpdate() = true;
    StartEngine(options);
    first->StateChanged.Fire(3);
    struct Case {
        bool front, running;
        float active, run;
        int limit;
    };
    for (const Case& c : {Case{false, false, 20, 100, 0}, Case{true, true, 20, 100, 20}, Case{false, true, 20, 100, 100},
                          Case{true, true, 0.5f, 100, 1}, Case{true, true, -3, 100, 0},
                          Case{true, true, std::numeric_limits<float>::quiet_NaN(), 100, 0}}) {
        front = c.front;
        running = c.running;
        Settings::prepatch_limit_active.SetFloat(c.active);
        Settings::prepatch_limit_run.SetFloat(c.run);
        Tick();
        EXPECT_EQ(session->limits.back(), c.limit) << c.front << c.running << c.active;
    }
    Workflow::FutureUpdate() = false;
    Settings::prepatch_limit_active.SetFloat(20);
    Settings::prepatch_limit_run.SetFloat(100);
}

TEST_F(EngineOverFakes, TheGameRuleLimitsEachTorrentAndResumesWhatTheEnginePaused) {
    bool front = true;
    DownloadEngineOptions options;
    options.speedRule = DownloadSpeedRule::Game;
    options.gameForeground = [&] { return front; };
    options.gameRunning = [] { return true; };
    StartEngine(options);
    EXPECT_FLOAT_EQ(first->downloadLimit, 20.0f);
    EXPECT_FLOAT_EQ(second->downloadLimit, 20.0f);
    first->StateChanged.Fire(3);
    front = false;
    first->paused = true;
    Tick();
    EXPECT_FLOAT_EQ(first->downloadLimit, 100.0f);
}

TEST_F(EngineOverFakes, TheRepairShapeDrainsAlertsFirstAndRepeatsItsCompletion) {
    DownloadEngineOptions options;
    options.alertsFirst = true;
    options.torrentsLog = false;
    options.reportEarlyStates = false;
    options.countPauses = false;
    options.reportWhilePaused = false;
    options.releaseOnComplete = false;
    options.completionTimeoutMs = 0;
    StartEngine(options);
    first->StateChanged.Fire(1);
    first->StateChanged.Fire(2);
    EXPECT_TRUE(sink.events.empty());
    first->StateChanged.Fire(3);
    first->Resumed.Fire();
    EXPECT_EQ(engine->GetPhase(), DownloadEngine::Starting);
    first->Paused.Fire();
    EXPECT_EQ(engine->GetPhase(), DownloadEngine::PausedWithRoom);
    Tick();
    EXPECT_EQ(sink.Count("progress"), 0);
    first->state = second->state = 5;
    first->Finished.Fire();
    second->Finished.Fire();
    Tick(3);
    EXPECT_EQ(sink.Count("complete"), 3);
    EXPECT_TRUE(engine->Session());
}

}  // namespace
