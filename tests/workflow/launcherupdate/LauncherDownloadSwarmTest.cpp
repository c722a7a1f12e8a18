// The whole launcher download on loopback: the update server hands out a
// "Launcher.torrent" whose top folder holds a recording stand-in "Launcher.exe" and the
// signed version file that lists it; 2700 saves it, 2701 downloads the files on the
// shared engine from the torrent's own web seed, and 2702 starts the stand-in once it
// has passed its check, which records how. A failed download leaves no folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "base/runtime/StrUtil.h"
#include "support/ArgvRecord.h"
#include "support/FileBytes.h"
#include "support/GameTree.h"
#include "support/ManualTimerHost.h"
#include "support/ReadOnlyFolder.h"
#include "support/RequiredEnvironment.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"
#include "support/torrents/LoopbackSwarm.h"
#include "support/torrents/SessionDriver.h"
#include "shell/html/PageCommands.h"
#include "support/versions/SignedVersions.h"
#include "workflow/RecordingWindow.h"
#include "workflow/launcherupdate/DownloadedLauncher.h"
#include "workflow/launcherupdate/LauncherDownloadState.h"
#include "workflow/launcherupdate/LauncherTree.h"

namespace {

using Reply = LoopbackHttpServer::Reply;

bool Saw(const RecordingWindow& window, const std::u16string& name) {
    for (const EventRecord& event : window.events)
        if (event[0] == name) return true;
    return false;
}

class LauncherDownloadOnSwarm : public ::testing::Test {
protected:
    void SetUp() override {
        if (!BuiltInKeyIsSample()) SKIP_UNLESS_REQUIRED("the launcher's version files are signed with the sample key");
        ASSERT_EQ(::chdir((tree / "bin").c_str()), 0);  // the torrents log lands in the tree
        ASSERT_TRUE(ReadWholeFile(ARGV_RECORDER_PATH, recorder));
        ::setenv("ARGV_RECORDER_OUT", (temp / "record").c_str(), 1);
        // The installation the new launcher updates: it stands at the version the
        // launcher's own version file names.
        ASSERT_TRUE(WriteWholeFile(tree / "Profiles/game.version", SignedVersionFile({"1.0.2", {}})));
    }

    // The signed version file of 1.0.2 that lists the launcher of these bytes.
    static std::string LauncherListing(const std::string& launcher) {
        return SignedVersionFile({"1.0.2", {{"/bin/", {ListedFile("Launcher.exe", launcher)}}}});
    }
    void TearDown() override { ::unsetenv("ARGV_RECORDER_OUT"); }

    // The launcher's torrent, served by the update server; its web seed is its own
    // url-list entry: the session knows no seed servers.
    void Publish(const std::string& torrentBytes = std::string()) {
        listing = LauncherListing(recorder);
        TorrentOptions options;
        options.webSeeds.push_back(swarm.WebSeedUrl());
        const std::string torrent =
            swarm.Publish("Brennic", {{"Launcher.exe", recorder}, {"game.version", listing}}, options);
        ASSERT_FALSE(torrent.empty());
        swarm.Http().Script("/upd/Launcher.torrent", Reply::Document(torrentBytes.empty() ? torrent : torrentBytes));
    }

    LauncherDownloadSteps Steps() {
        LauncherDownloadSteps steps;
        steps.torrentFetch = [this](LauncherDownloadView* view) {
            ServerAddress address;
            address.host = String("127.0.0.1");
            address.basePath = String("/upd/");
            address.port = swarm.Http().Port();
            address.timeoutMs = 30000;
            RefPtr<HttpLauncherClient> client = HttpLauncherClient::Create(
                address,
                ServerDocuments{String("CurrentVersion.xdb"), String("PatchesHistory.xdb"), String("Launcher.torrent")});
            return LauncherDownloadTorrentFunctor::Create(view, client.Get(), downloads);
        };
        steps.filesDownload = [](LauncherDownloadView* view, const WideString& torrentPath) {
            DownloadEngineOptions options;
            options.session = LoopbackSessionConfig();
            return LauncherDownloadFilesFunctor::Create(view, torrentPath, options);
        };
        steps.ownPath = [this] { return ownPath; };
        return steps;
    }

    bool Command(int code, const char16_t* argument = u"") { return state->OnCommand(code, WideString(argument)); }

    // 2700, and the fetch's timer ticked until the torrent is saved.
    void FetchTheTorrent() {
        ASSERT_TRUE(Command(PageCommand::NewLauncher));
        ASSERT_TRUE(TickUntil(timers, [&] { return Saw(window, u"LauncherDownload.OnFinishTorrentDownload"); },
                              std::chrono::seconds(20), 10));
    }

    // 2702, and the window's timers ticked until the start's check has ended.
    bool RunTheNewLauncher(const char16_t* mode) {
        const std::size_t before = window.events.size();
        if (!Command(PageCommand::RunDownloadedLauncher, mode)) return false;
        return TickUntil(timers, [&] { return !window.ended.empty() || window.events.size() > before; });
    }

    // The launcher downloads' folders in the temporary folder of the downloads.
    std::vector<std::string> Downloads() const {
        std::vector<FolderEntry> entries;
        ListFolder(downloads, entries);
        std::vector<std::string> names;
        for (const FolderEntry& entry : entries)
            if (entry.directory && entry.name.rfind("LAU", 0) == 0) names.push_back(entry.name);
        return names;
    }

    GameTree tree;
    TempDir temp;
    std::string downloads = temp.Path();  // where the downloads' folders are made
    std::string ownPath = tree / "bin/Launcher.exe";
    LoopbackSwarm swarm;
    ManualTimerHost timers;
    RecordingWindow window{&timers};
    RefPtr<LauncherDownloadState> state;  // its end asks for ownPath: it goes first
    std::string recorder;
    std::string listing;  // the launcher torrent's signed version file
};

TEST_F(LauncherDownloadOnSwarm, FetchesDownloadsAndStartsTheNewLauncher) {
    Publish();
    state = new LauncherDownloadState(&window, Steps());
    EXPECT_FALSE(Command(PageCommand::DownloadLauncher)) << "nothing fetched yet";
    ASSERT_TRUE(Command(PageCommand::NewLauncher));
    ASSERT_TRUE(TickUntil(timers, [&] { return Saw(window, u"LauncherDownload.OnFinishTorrentDownload"); },
                          std::chrono::seconds(20), 10));
    ASSERT_TRUE(Command(PageCommand::DownloadLauncher));
    ASSERT_TRUE(TickUntil(timers, [&] { return Saw(window, u"LauncherDownload.OnFinishFilesDownload"); }));
    EXPECT_FALSE(Saw(window, u"LauncherDownload.OnTorrentError"));
    EXPECT_TRUE(Saw(window, u"Downloader.OnProgress"));
    // The last progress has every byte, as whole decimal texts.
    for (auto event = window.events.rbegin(); event != window.events.rend(); ++event) {
        if ((*event)[0] != u"Downloader.OnProgress") continue;
        EXPECT_EQ((*event)[1], u"100");
        EXPECT_EQ((*event)[2], (*event)[3]);
        break;
    }

    EXPECT_TRUE(RunTheNewLauncher(u"1"));
    EXPECT_EQ(window.ended, std::vector<int>{2});
    ArgvRecord record;
    ASSERT_TRUE(WaitForArgvRecord(temp / "record", 10000, record));
    ASSERT_EQ(record.argv.size(), 3u);
    EXPECT_EQ(record.argv[1], "/update");
    EXPECT_EQ(record.argv[2], tree.Root());
    EXPECT_EQ(record.workingDir.substr(record.workingDir.size() - 8), "/Brennic");
    EXPECT_EQ(record.workingDir.rfind(temp.Path() + "LAU", 0), 0u) << record.workingDir;
    EXPECT_EQ(ReadWholeFile(record.workingDir + "/game.version"), listing);
}

TEST_F(LauncherDownloadOnSwarm, ATorrentThatCannotBeAddedIsATorrentError) {
    Publish("this is no torrent");
    state = new LauncherDownloadState(&window, Steps());
    ASSERT_TRUE(Command(PageCommand::NewLauncher));
    ASSERT_TRUE(TickUntil(timers, [&] { return Saw(window, u"LauncherDownload.OnFinishTorrentDownload"); },
                          std::chrono::seconds(20), 10));
    EXPECT_FALSE(Command(PageCommand::DownloadLauncher));
    EXPECT_TRUE(Saw(window, u"LauncherDownload.OnTorrentError"));
    // Without a finished download nothing starts, and the window closes all the same.
    EXPECT_TRUE(Command(PageCommand::RunDownloadedLauncher, u"1"));
    EXPECT_EQ(window.ended, std::vector<int>{2});
    EXPECT_FALSE(ReadWholeFile(temp / "record", recorder));
}

TEST_F(LauncherDownloadOnSwarm, ADownloadFolderGoneSinceTheFetchIsATorrentError) {
    Publish();
    state = new LauncherDownloadState(&window, Steps());
    ASSERT_TRUE(Command(PageCommand::NewLauncher));
    ASSERT_TRUE(TickUntil(timers, [&] { return Saw(window, u"LauncherDownload.OnFinishTorrentDownload"); },
                          std::chrono::seconds(20), 10));
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(ListFolder(temp.Path(), entries));
    ASSERT_EQ(entries.size(), 1u);
    std::filesystem::remove_all(temp / entries[0].name);
    EXPECT_FALSE(Command(PageCommand::DownloadLauncher));
    EXPECT_EQ(window.Names().back(), u"LauncherDownload.OnTorrentError");
}

// A download that does not end in the new launcher's start leaves no folder behind:
// each new attempt removes the folder of the last, and the end of the download's road
// (the page goes elsewhere, the window closes) removes its own, unless the new launcher
// runs from there.
TEST_F(LauncherDownloadOnSwarm, EachAttemptRemovesTheLastFolderAndOnlyAStartedLauncherKeepsItsOwn) {
    Publish();
    for (const bool start : {false, true}) {
        SCOPED_TRACE(start ? "the new launcher started" : "the road left");
        state = new LauncherDownloadState(&window, Steps());
        std::string last;
        for (int attempt = 1; attempt <= 2; ++attempt) {
            SCOPED_TRACE("attempt " + std::to_string(attempt));
            window.events.clear();
            ASSERT_NO_FATAL_FAILURE(FetchTheTorrent());
            const std::vector<std::string> folders = Downloads();
            ASSERT_EQ(folders.size(), 1u);
            EXPECT_NE(folders[0], last);
            last = folders[0];
            ASSERT_TRUE(Command(PageCommand::DownloadLauncher));
            ASSERT_TRUE(TickUntil(timers, [&] { return Saw(window, u"LauncherDownload.OnFinishFilesDownload"); }));
        }
        ArgvRecord record;
        if (start) {
            EXPECT_TRUE(RunTheNewLauncher(u"1"));
            ASSERT_TRUE(WaitForArgvRecord(temp / "record", 10000, record));
        }
        state = nullptr;
        EXPECT_EQ(Downloads(), start ? std::vector<std::string>{last} : std::vector<std::string>{});
    }
}

// A temporary folder too full for the new launcher (a small disk): the page hears that
// the disk is full once, and the failed attempt's folder goes with it, so that the
// player who frees space for "Try again" finds none of it held by the launcher.
TEST_F(LauncherDownloadOnSwarm, AFullTemporaryFolderIsToldAndNoAttemptLeavesItsFolder) {
    constexpr std::size_t kDiskKib = 64;
    SmallDisk disk(temp / "disk", kDiskKib);
    if (!disk.Mounted()) SKIP_UNLESS_REQUIRED("a small disk needs root and a mount namespace");
    downloads = temp / "disk";
    // Larger than the disk whatever the build made of the recorder (it is not started).
    recorder = PatternBytes(4 * kDiskKib * 1024, 1);
    Publish();
    state = new LauncherDownloadState(&window, Steps());
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        window.events.clear();
        ASSERT_NO_FATAL_FAILURE(FetchTheTorrent());
        EXPECT_EQ(Downloads().size(), 1u);
        ASSERT_TRUE(Command(PageCommand::DownloadLauncher));
        ASSERT_TRUE(TickUntil(timers, [&] { return Saw(window, u"Launcher.OnDiskSpaceError"); }))
            << window.NamesText();
        EXPECT_FALSE(Saw(window, u"LauncherDownload.OnFinishFilesDownload"));
        EXPECT_TRUE(TickUntil(timers, [&] { return Downloads().empty(); })) << "the failed attempt's folder stays";
    }
    state = nullptr;
    EXPECT_EQ(Downloads(), std::vector<std::string>{});
}

// A temporary folder that cannot be written (a read-only mount on the download's
// folder once its torrent is saved) is told with its cause, and starting again makes a
// new folder; it is not told as a full disk.
TEST_F(LauncherDownloadOnSwarm, AReadOnlyFolderIsToldWithItsCauseNeverAsAFullDisk) {
    Publish();
    state = new LauncherDownloadState(&window, Steps());
    ASSERT_NO_FATAL_FAILURE(FetchTheTorrent());
    const std::vector<std::string> folders = Downloads();
    ASSERT_EQ(folders.size(), 1u);
    ReadOnlyFolder readOnly(temp / folders[0]);
    if (!readOnly.Mounted()) SKIP_UNLESS_REQUIRED("a read-only folder needs root and a mount namespace");
    ASSERT_TRUE(Command(PageCommand::DownloadLauncher));
    ASSERT_TRUE(TickUntil(timers, [&] { return Saw(window, u"Downloader.OnFileError"); })) << window.NamesText();
    TickUntil(timers, [] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(window.events.back(),
              (EventRecord{u"Downloader.OnFileError", StrUtil::ToWide(String((temp / folders[0] + "/Brennic").c_str())).Std(), u"EROFS"}));
    EXPECT_FALSE(Saw(window, u"Launcher.OnDiskSpaceError"));
    EXPECT_FALSE(Saw(window, u"LauncherDownload.OnFinishFilesDownload"));
}

// A file of the download that cannot be written (a file where its folder should be) is
// a failure told like the others: the download ends and its folder goes, so that "Try
// again" starts in a new one.
TEST_F(LauncherDownloadOnSwarm, AFileThatCannotBeWrittenEndsTheDownloadAndItsFolderGoes) {
    Publish();
    state = new LauncherDownloadState(&window, Steps());
    ASSERT_NO_FATAL_FAILURE(FetchTheTorrent());
    const std::vector<std::string> folders = Downloads();
    ASSERT_EQ(folders.size(), 1u);
    ASSERT_TRUE(WriteWholeFile(temp / (folders[0] + "/Brennic"), "in the way"));
    ASSERT_TRUE(Command(PageCommand::DownloadLauncher));
    ASSERT_TRUE(TickUntil(timers, [&] { return Saw(window, u"Downloader.OnFileError"); })) << window.NamesText();
    EXPECT_TRUE(TickUntil(timers, [&] { return Downloads().empty(); })) << "the failed attempt's folder stays";
    EXPECT_FALSE(Saw(window, u"LauncherDownload.OnFinishFilesDownload"));
    EXPECT_FALSE(Saw(window, u"Launcher.OnDiskSpaceError"));
}

TEST(LauncherMode, OnlyWholeNumbersCount) {
    const std::vector<std::pair<const char16_t*, int>> cases = {
        {u"1", 1},   {u"2", 2},     {u"0x2", 2},  {u"01", 1}, {u"010", 8}, {u"", 0},
        {u"1abc", 0}, {u" 2", 0},   {u"-1", -1},  {u"1099511627776", 0},   {u"2 ", 0},
    };
    for (const auto& [text, mode] : cases) EXPECT_EQ(ParseLauncherMode(WideString(text)), mode) << String(WideString(text)).CStr();
}

}  // namespace
