// The repair download from the loopback swarm's web seed (the swarm's folder over HTTP):
// only the damaged files arrive, and the repair puts
// them in place byte for byte; what the web seed served is counted. Then the refusals
// on a session without peers: nothing to download, nothing of the torrent matched, a
// torrent without a top folder, the launcher's own files, and the demo's marker.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>

#include "RecordingWindow.h"
#include "base/runtime/StrUtil.h"
#include "platform/posix/NewFolder.h"
#include "shell/AppParams.h"
#include "support/GameTree.h"
#include "support/ManualTimerHost.h"
#include "support/ReadOnlyFolder.h"
#include "support/RequiredEnvironment.h"
#include "support/TempDir.h"
#include "support/torrents/LoopbackSwarm.h"
#include "support/torrents/SessionDriver.h"
#include "support/versions/SignedVersions.h"
#include "workflow/repair/RepairFunctor.h"
#include "workflow/repair/RipDownloadFunctor.h"

namespace {

using namespace std::chrono_literals;

// Piece length of the single-file torrent and the unit of every payload size here; the sizes are
// whole pieces plus a few odd bytes, so a file's ends fall inside pieces it shares with its
// neighbours.
constexpr int kPiece = 16 * 1024;

// Converts UTF-8 text to the launcher's WideString by way of String and StrUtil::ToWide.
WideString Wide(const std::string& text) { return StrUtil::ToWide(String(text.c_str())); }

// Copies the characters into a ByteVector with no terminator; the torrent bytes reach RipPatchInfo
// in this form.
ByteVector Bytes(const std::string& text) {
    ByteVector bytes;
    bytes.Append(text.data(), text.size());
    return bytes;
}

// The server's game: two large files that stay intact around the damaged ones, so that
// a download of more than the damaged files and their shared pieces shows.
Payload ServerGame() {
    // Big and small files alternate, so each damaged candidate lies between two big intact files
    // of about 40 pieces; a download that strays beyond the shared boundary pieces shows up as
    // bytes served of a big file.
    return {{"data/big1.pak", PatternBytes(40 * kPiece + 100, 1)},
            {"bin/a.dll", PatternBytes(3 * kPiece + 7, 2)},
            {"data/big2.pak", PatternBytes(40 * kPiece + 200, 3)},
            {"data/x.pak", PatternBytes(5 * kPiece + 11, 4)},
            {"data/big3.pak", PatternBytes(40 * kPiece + 300, 5)},
            {"new/sub/y.pak", PatternBytes(2 * kPiece + 13, 6)},
            {"data/big4.pak", PatternBytes(40 * kPiece + 400, 7)}};
}

// A torrent of one file and no top folder.
std::string SingleFileTorrent(const std::string& folder) {
    // set_piece_hashes reads the content from the folder, so the one-byte file must exist there
    // first; folder must end with a separator because the name is appended.
    WriteWholeFile(folder + "x.pak", "x");
    lt::file_storage files;
    // The one entry has no directory part, which is what makes the torrent lack a top folder.
    files.add_file("x.pak", 1);
    lt::create_torrent creator(files, kPiece, lt::create_torrent::v1_only);
    lt::error_code error;
    lt::set_piece_hashes(creator, folder, error);
    std::string bytes;
    // Bencodes the generated info dictionary straight into the returned string.
    lt::bencode(std::back_inserter(bytes), creator.generate());
    return bytes;
}

// libtorrent's part files in a folder: where it keeps the bytes of pieces that a chosen
// file shares with files left out.
std::vector<std::string> PartFiles(const std::string& folder) {
    // Looks only at the folder's own entries, not subfolders, and keeps bare file names so that
    // two listings can be compared as vectors.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".parts") names.push_back(entry.path().filename().string());
    return names;
}

// Returns a reference; the static empty string gives an unknown path something that outlives the
// call, so callers never hold a dangling temporary.
const std::string& BytesOf(const Payload& payload, const std::string& path) {
    for (const PayloadFile& file : payload)
        if (file.path == path) return file.bytes;
    static const std::string none;
    return none;
}

class RipDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The relative gameRoot and patchesDir below resolve against this working directory, so
        // "../" is the game tree's root.
        ASSERT_EQ(::chdir((game / "bin").c_str()), 0);
        params = new AppParams();
        params->gameRoot = WideString(u"../");
        params->patchesDir = WideString(u"../Patches/");
        // Each test starts as a full game; the demo test switches the state itself.
        params->demo = DemoMarker(DemoState::Full, WideString(u"../bin/demo.old"));
        // The download folder must exist before a download; Options points the engine at it.
        ASSERT_TRUE(Posix::MakeFolders(game / "Patches", 0755).Ok());
    }

    // Builds what the request step would hand over: the repair torrent under "rip/Rip.torrent" and
    // a launcher torrent made from launcherFiles, whose default bin/Launcher.exe is what the
    // launcher refusal cases collide with.
    RefPtr<RipPatchInfo> RepairSet(const std::string& ripTorrent, const Payload& launcherFiles = {{"bin/Launcher.exe", "elf"}}) {
        RefPtr<RipPatchInfo> info(new RipPatchInfo());
        info->ripTorrentName = WideString(u"rip/Rip.torrent");
        info->ripTorrentBytes = Bytes(ripTorrent);
        info->launcherTorrentName = WideString(u"Launcher.torrent");
        info->launcherTorrentBytes = Bytes(MakeTorrent(launcherSource.Path(), "Launcher", launcherFiles));
        return info;
    }

    // Without a web seed the session has no source at all, which is how the refusal tests make
    // sure nothing can download.
    DownloadEngineOptions Options(bool webSeed) const {
        DownloadEngineOptions options;
        options.folder = Wide(game / "Patches/");
        options.session = LoopbackSessionConfig();
        if (webSeed) options.session.seedUrls.PushBack(String(swarm.WebSeedUrl().c_str()));
        return options;
    }

    RefPtr<RipDownloadFunctor> Download(Rip* rip, RipPatchInfo* info, bool webSeed = true) {
        RefPtr<RipDownloadView> view(new RipDownloadView(&window));
        return RipDownloadFunctor::Create(view.Get(), Options(webSeed), params.Get(), rip, info);
    }

    // Counts recorded events whose first field is the given event name.
    std::size_t Count(const std::u16string& name) const {
        std::size_t count = 0;
        for (const EventRecord& event : window.events) count += event[0] == name ? 1 : 0;
        return count;
    }

    // Members are built in this order and destroyed in reverse, so the window, which keeps a
    // pointer to timers, goes before them.
    GameTree game;
    TempDir launcherSource;
    LoopbackSwarm swarm;
    RefPtr<AppParams> params;
    ManualTimerHost timers;
    RecordingWindow window{&timers};
};

TEST_F(RipDownloadTest, OnlyTheDamagedFilesArriveAndTheRepairPutsThemInPlace) {
    const Payload server = ServerGame();
    // No tracker: the web seed is the one source, and everything it served is counted.
    const std::string torrent = swarm.Publish("Rip", server);
    ASSERT_FALSE(torrent.empty());
    // Installs the whole server game, then damages three files: a.dll changed, x.pak deleted, and
    // the whole "new" folder removed.
    for (const PayloadFile& file : server) WriteWholeFile(game / file.path, file.bytes);
    WriteWholeFile(game / "bin/a.dll", "changed by hand");
    std::filesystem::remove(game / "data/x.pak");
    std::filesystem::remove_all(game / "new");
    RefPtr<Rip> rip(new Rip());
    // x.pak is listed with a backslash; the loop turns it into a slash only to find the expected
    // bytes, while the rip entry keeps the backslash, so the download must still match it to the
    // torrent's data/x.pak.
    const std::pair<const char*, int> damaged[] = {{"bin/a.dll", 5}, {"data\\x.pak", 3}, {"new/sub/y.pak", 3}};
    for (const auto& [path, code] : damaged) {
        std::string file = path;
        std::replace(file.begin(), file.end(), '\\', '/');
        const std::string& bytes = BytesOf(server, file);
        // Each entry carries the server's size and version record, which the repair later checks
        // the arrived bytes against.
        rip->Append(Wide(path), static_cast<std::uint32_t>(bytes.size()), code, VersionRecord(bytes).Get());
    }

    RefPtr<RipDownloadFunctor> download = Download(rip.Get(), RepairSet(torrent).Get());
    ASSERT_TRUE(download);
    WideString name;
    ASSERT_TRUE(download->Run(&name));
    // A started download refuses a second Run.
    EXPECT_FALSE(download->Run(nullptr));
    // The reported torrent name is compared in lower case even though the folder and the torrent
    // were named "Patches" and "Rip".
    EXPECT_TRUE(name.View().ends_with(u"/patches/rip.torrent")) << String(name).Std();
    EXPECT_EQ(window.Names(), std::vector<std::u16string>{u"Repair.OnDownloadStart"});
    // Work in progress, which a command that replaces the step would end, until it is complete.
    EXPECT_TRUE(download->Working());
    // Waits for two completion events before asking for the result.
    ASSERT_TRUE(TickUntil(timers, [&] { return Count(u"Repair.OnDownloadComplete") >= 2; }));
    EXPECT_FALSE(download->Working());
    const RefPtr<RipPatch> job = download->GetResult();
    ASSERT_TRUE(job);
    // The download lands in the torrent's top folder under the download folder.
    EXPECT_EQ(String(job->Folder()).Std(), game / "Patches/Rip/");
    EXPECT_EQ(Count(u"Repair.OnError") + Count(u"Launcher.OnDiskSpaceError"), 0u);

    // The total is the damaged files' bytes, and the last progress has them all.
    const std::int64_t selected = 3 * kPiece + 7 + 5 * kPiece + 11 + 2 * kPiece + 13;
    EventRecord last;
    for (const EventRecord& event : window.events)
        if (event[0] == u"Downloader.OnProgress") last = event;
    // The progress event carries the percent, then two byte counts that must both equal the
    // selected total, here "163871".
    ASSERT_GE(last.size(), 4u);
    EXPECT_EQ(last[1], u"100");
    EXPECT_EQ(last[2], StrUtil::ToWide(String(std::to_string(selected).c_str())).Std());
    EXPECT_EQ(last[3], last[2]);

    // Of the intact files the web seed served at most the pieces they share with
    // damaged ones; of all, no more than the damaged files and those pieces.
    std::uint64_t served = 0;
    for (const PayloadFile& file : server) {
        const std::uint64_t bytes = swarm.Http().PayloadBytesServed("/Rip/" + file.path);
        served += bytes;
        // rfind at position 0 is a prefix test; a big file may give at most one shared piece at
        // each end.
        if (file.path.rfind("data/big", 0) == 0) {
            EXPECT_LE(bytes, 2u * kPiece) << file.path;
        }
        std::cout << "web seed served " << bytes << " bytes of " << file.path << "\n";
    }
    EXPECT_GE(served, static_cast<std::uint64_t>(selected));
    // Upper bound 163871 + 2*3*16384 = 262175: up to two shared boundary pieces for each of the
    // three damaged files.
    EXPECT_LE(served, static_cast<std::uint64_t>(selected) + 2u * 3u * kPiece);
    std::cout << "web seed served " << served << " bytes in all for " << selected << " damaged bytes\n";

    // The session ends with the step, and with it the part file of the finished torrent;
    // the repair then moves the files.
    ASSERT_FALSE(PartFiles(game / "Patches").empty());  // shared pieces were fetched
    // Dropping the last reference ends the session, which removes the finished torrent's part
    // file.
    download = nullptr;
    EXPECT_EQ(PartFiles(game / "Patches"), std::vector<std::string>());
    RefPtr<RepairView> view(new RepairView(&window));
    RefPtr<RepairFunctor> repair = RepairFunctor::Create(view.Get(), params.Get(), job.Get());
    ASSERT_TRUE(repair && repair->Run());
    // Waits up to 30 s, ticking at the repair functor's own period.
    ASSERT_TRUE(TickUntil(timers, [&] { return Count(u"Repair.OnSuccess") == 1; }, 30s, RepairFunctor::kTickMs));
    // Every file, the untouched big ones included, must equal the server's bytes.
    for (const PayloadFile& file : server) EXPECT_TRUE(ReadWholeFile(game / file.path) == file.bytes) << file.path;
    // Placed entries have their code reset to 0; entry 1 is x.pak, which is not checked here.
    EXPECT_EQ(rip->entries[0].code, 0);
    EXPECT_EQ(rip->entries[2].code, 0);
    // The repair removes the download folder but keeps both torrents beside it.
    EXPECT_FALSE(std::filesystem::exists(game / "Patches/Rip"));
    EXPECT_TRUE(FileExistsAt(game / "Patches/Rip.torrent"));
    EXPECT_TRUE(FileExistsAt(game / "Patches/Launcher.torrent"));
}

// A download that the player leaves (another step takes its place) resumes next time
// from what is on disk: its partial files and its part file stay.
TEST_F(RipDownloadTest, AnInterruptedDownloadKeepsItsPartialFilesAndItsPartFile) {
    const Payload server = ServerGame();
    const std::string torrent = swarm.Publish("Rip", server);
    ASSERT_FALSE(torrent.empty());
    // Slows the web seed so the download is still running when the part file appears.
    swarm.Http().SetFileRate(64 * 1024);
    RefPtr<Rip> rip(new Rip());
    for (const char* path : {"bin/a.dll", "data/x.pak", "new/sub/y.pak"}) {
        const std::string& bytes = BytesOf(server, path);
        rip->Append(Wide(path), static_cast<std::uint32_t>(bytes.size()), 5, VersionRecord(bytes).Get());
    }
    RefPtr<RipDownloadFunctor> download = Download(rip.Get(), RepairSet(torrent).Get());
    ASSERT_TRUE(download && download->Run(nullptr));
    // A part file shows that shared pieces have started to arrive.
    ASSERT_TRUE(TickUntil(timers, [&] { return !PartFiles(game / "Patches").empty(); }));
    EXPECT_EQ(Count(u"Repair.OnDownloadComplete"), 0u);
    const std::vector<std::string> parts = PartFiles(game / "Patches");
    // Releasing the functor mid-download must leave the part file and the partial files as they
    // are for the next run.
    download = nullptr;
    EXPECT_EQ(PartFiles(game / "Patches"), parts);
    EXPECT_TRUE(std::filesystem::exists(game / "Patches/Rip"));
}

// The repair torrent is not signed: a server can seed other bytes of the right size, and
// the download, which checks pieces against the torrent alone, takes them.
TEST_F(RipDownloadTest, AFileTheServerForgedArrivesButTheRepairLeavesItOut) {
    const std::string x = PatternBytes(5 * kPiece + 11, 4);
    const std::string genuine = PatternBytes(3 * kPiece + 7, 2), forged = PatternBytes(3 * kPiece + 7, 9);
    // The forged a.dll has the genuine file's size but other bytes, and the torrent is made from
    // the forged one.
    const std::string torrent = swarm.Publish("Rip", {{"data/x.pak", x}, {"bin/a.dll", forged}});
    ASSERT_FALSE(torrent.empty());
    WriteWholeFile(game / "bin/a.dll", "changed by hand");
    RefPtr<Rip> rip(new Rip());
    rip->Append(WideString(u"data/x.pak"), static_cast<std::uint32_t>(x.size()), 3, VersionRecord(x).Get());
    rip->Append(WideString(u"bin/a.dll"), static_cast<std::uint32_t>(genuine.size()), 5, VersionRecord(genuine).Get());

    RefPtr<RipDownloadFunctor> download = Download(rip.Get(), RepairSet(torrent).Get());
    ASSERT_TRUE(download && download->Run(nullptr));
    ASSERT_TRUE(TickUntil(timers, [&] { return Count(u"Repair.OnDownloadComplete") >= 2; }));
    const RefPtr<RipPatch> job = download->GetResult();
    ASSERT_TRUE(job);
    // The piece hashes come from the same torrent, so the forged bytes pass the download's checks.
    EXPECT_TRUE(ReadWholeFile(game / "Patches/Rip/bin/a.dll") == forged);
    download = nullptr;

    RefPtr<RepairView> view(new RepairView(&window));
    RefPtr<RepairFunctor> repair = RepairFunctor::Create(view.Get(), params.Get(), job.Get());
    ASSERT_TRUE(repair && repair->Run());
    // The repair checks each file against the rip entry's version record, so the forged a.dll
    // makes it fail.
    ASSERT_TRUE(TickUntil(timers, [&] { return Count(u"Repair.OnFail") == 1; }, 30s, RepairFunctor::kTickMs));
    const std::u16string xSize = Wide(std::to_string(x.size())).Std();
    const std::u16string aSize = Wide(std::to_string(genuine.size())).Std();
    // The failure event lists each entry with its path and size; x.pak is put in place and a.dll
    // keeps its code 5.
    EXPECT_EQ(window.events.back(),
              (EventRecord{u"Repair.OnFail", u"0", u"data/x.pak", xSize, u"0", u"0", u"bin/a.dll", aSize, u"5", u"1"}));
    EXPECT_TRUE(ReadWholeFile(game / "data/x.pak") == x);
    EXPECT_EQ(ReadWholeFile(game / "bin/a.dll"), "changed by hand");
    EXPECT_FALSE(std::filesystem::exists(game / "Patches/Rip"));
}

// A repair whose download folder cannot be written (a read-only mount) hears why and
// where, once, and is not told that the disk is full.
TEST_F(RipDownloadTest, AReadOnlyFolderIsToldWithItsCauseNeverAsAFullDisk) {
    const std::string x = PatternBytes(5 * kPiece + 11, 4);
    const std::string torrent = swarm.Publish("Rip", {{"data/x.pak", x}, {"bin/a.dll", PatternBytes(kPiece, 5)}});
    ASSERT_FALSE(torrent.empty());
    RefPtr<Rip> rip(new Rip());
    rip->Append(WideString(u"data/x.pak"), static_cast<std::uint32_t>(x.size()), 3, VersionRecord(x).Get());
    // Mounts the download's top folder read-only; without root and a mount namespace the test is
    // skipped unless the environment requires it.
    ReadOnlyFolder readOnly(game / "Patches/Rip");
    if (!readOnly.Mounted()) SKIP_UNLESS_REQUIRED("a read-only folder needs root and a mount namespace");

    RefPtr<RipDownloadFunctor> download = Download(rip.Get(), RepairSet(torrent).Get());
    ASSERT_TRUE(download && download->Run(nullptr));
    ASSERT_TRUE(TickUntil(timers, [&] { return Count(u"Downloader.OnFileError") > 0; })) << window.NamesText();
    // Keeps ticking 300 ms with a predicate that never holds, so that a repeated error would be
    // recorded.
    TickUntil(timers, [] { return false; }, 300ms);
    // The error names the folder that could not be made, the data subfolder, and the errno name
    // rather than a disk-space message.
    EXPECT_EQ(window.events.back(), (EventRecord{u"Downloader.OnFileError", Wide(game / "Patches/Rip/data").Std(), u"EROFS"}));
    EXPECT_EQ(Count(u"Downloader.OnFileError"), 1u);
    EXPECT_EQ(Count(u"Launcher.OnDiskSpaceError") + Count(u"Repair.OnDownloadComplete"), 0u);
    EXPECT_FALSE(download->GetResult());
}

TEST_F(RipDownloadTest, RefusalsTellThePageAndDownloadNothing) {
    // The torrent holds both a launcher file and a game file, so each case decides the outcome by
    // its entries alone.
    const std::string torrent = MakeTorrent(launcherSource.Path(), "Rip", {{"bin/Launcher.exe", "elf"}, {"data/x.pak", "x"}});
    const std::string flat = SingleFileTorrent(launcherSource.Path());
    const struct {
        const char* name;
        std::vector<std::pair<const char16_t*, int>> entries;
        std::string torrent;
        std::u16string event;
    } cases[] = {
        {"every entry is in place already", {{u"data/x.pak", 0}}, torrent, u"Repair.OnError"},
        {"nothing of the torrent matches", {{u"data/other.pak", 5}}, torrent, u"Repair.OnError"},
        {"only entries outside the game", {{u"../x.pak", 5}}, torrent, u"Repair.OnError"},
        {"a torrent that does not parse", {{u"data/x.pak", 5}}, "d4:infoi1ee", u"Repair.OnError"},
        {"the launcher itself under bin", {{u"data/x.pak", 5}, {u"bin/Launcher.exe", 5}}, torrent,
         u"Repair.OnLauncherRepair"},
        {"the launcher's name under cabin", {{u"data/x.pak", 5}, {u"cabin/Launcher.exe", 4}}, torrent,
         u"Repair.OnLauncherRepair"},
        {"a torrent without a top folder", {{u"x.pak", 5}}, flat, u"Repair.OnError"},
        {"the launcher's name in other letters", {{u"bin/launcher.exe", 5}}, torrent, u"Repair.OnDownloadStart"},
        {"a damaged file", {{u"data/X.PAK", 5}}, torrent, u"Repair.OnDownloadStart"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.events.clear();
        RefPtr<Rip> rip(new Rip());
        // Entries get size 1 and no version record; none of these cases gets as far as checking
        // bytes.
        for (const auto& [path, code] : c.entries) rip->Append(WideString(path), 1, code);
        // No web seed: even the cases that start cannot fetch anything.
        RefPtr<RipDownloadFunctor> download = Download(rip.Get(), RepairSet(c.torrent).Get(), false);
        ASSERT_TRUE(download);
        const bool started = download->Run(nullptr);
        // A launcher repair also counts as handled, so Run reports true for every event except
        // Repair.OnError.
        EXPECT_EQ(started, c.event != u"Repair.OnError");
        EXPECT_EQ(window.Names(), std::vector<std::u16string>{c.event});
        // Only a real download runs the engine's timer.
        EXPECT_EQ(timers.ArmedCount(), c.event == u"Repair.OnDownloadStart" ? 1u : 0u);
        EXPECT_FALSE(download->GetResult());
    }
}

TEST_F(RipDownloadTest, TheDemoMarkerNamesTheDownloadAndGoesOnceItIsIn) {
    const std::string torrent =
        swarm.Publish("Rip", {{"data/x.pak", PatternBytes(3 * kPiece, 9)}, {"data/y.pak", PatternBytes(kPiece, 8)}});
    ASSERT_FALSE(torrent.empty());
    const struct {
        const char* name;
        const char16_t* torrentName;
        bool markerThere;
        std::string marker;  // after the start
    } cases[] = {
        {"the server's stem is written", u"rip/Rip.torrent", true, std::string("Rip") + '\0'},
        {"no marker, none is made", u"rip/Rip.torrent", false, ""},
        {"a stem that is no plain name is not written", u"rip/..torrent", true, "before"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.events.clear();
        // Each case restarts from a demo that is fetching, with the marker file absent or holding
        // "before".
        params->demo = DemoMarker(DemoState::Fetching, WideString(u"../bin/demo.old"));
        std::filesystem::remove(game / "bin/demo.old");
        if (c.markerThere) WriteWholeFile(game / "bin/demo.old", "before");
        RefPtr<Rip> rip(new Rip());
        rip->Append(WideString(u"data/x.pak"), 3 * kPiece, 3);
        RefPtr<RipPatchInfo> info = RepairSet(torrent);
        info->ripTorrentName = WideString(c.torrentName);
        RefPtr<RipDownloadFunctor> download = Download(rip.Get(), info.Get());
        ASSERT_TRUE(download && download->Run(nullptr));
        // After the start the marker holds the torrent name's stem with a trailing NUL; a stem
        // that is not a plain name leaves the old content, and no marker is created when there was
        // none.
        EXPECT_EQ(ReadWholeFile(game / "bin/demo.old"), c.marker);
        // Once the files are in, the marker goes and the page hears it once.
        ASSERT_TRUE(TickUntil(timers, [&] { return Count(u"Repair.OnDownloadComplete") >= 3; }));
        EXPECT_EQ(Count(u"App.SetDemoState"), 1u);
        EXPECT_FALSE(FileExistsAt(game / "bin/demo.old"));
        // Finishing the download moves the demo state to Full in the shared params.
        EXPECT_EQ(params->demo.State(), DemoState::Full);
        download = nullptr;
        // Clears the download so the next case starts without any files already on disk.
        std::filesystem::remove_all(game / "Patches/Rip");
    }
}

// The launcher files sit under Launcher/bin/; a damaged entry counts when its folder path contains
// "bin" and its file name matches a launcher file exactly, case included, so "bin\core.so" and
// "cabin/Launcher.exe" count while "bin/launcher.exe", "data/Launcher.exe", a bare "Launcher.exe"
// and "Launcher.exe.bak" do not.
TEST(IsLauncherRepair, NeedsAFolderNamedWithBinAndTheSameFileName) {
    StringVector launcher;
    launcher.PushBack(String("Launcher/bin/Launcher.exe"));
    launcher.PushBack(String("Launcher/bin/libs/core.so"));
    const struct {
        const char* damaged;
        bool repair;
    } cases[] = {{"bin/Launcher.exe", true},     {"bin\\core.so", true},      {"game/mybins/core.so", true},
                 {"cabin/Launcher.exe", true},   {"bin/launcher.exe", false}, {"data/Launcher.exe", false},
                 {"Launcher.exe", false},        {"bin/Launcher.exe.bak", false}};
    for (const auto& c : cases) {
        StringVector damaged;
        // Every case also has data/x.pak, which alone never makes it a launcher repair.
        damaged.PushBack(String("data/x.pak"));
        damaged.PushBack(String(c.damaged));
        EXPECT_EQ(IsLauncherRepair(damaged, launcher), c.repair) << c.damaged;
    }
}

}  // namespace
