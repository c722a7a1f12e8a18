/*
 * Tests the demo marker: how the marker file's bytes become the name of one download folder, what
 * ending a run after a cancelled fetch removes and writes in the game tree, and the order of
 * states a marker passes through across runs. Each test builds its own GameTree. DemoTree lays out
 * what a cancelled fetch leaves behind. The state test calls Find again for each new run, because
 * BeginFetch changes the files on disk but not the state of the marker object that called it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base/runtime/StrUtil.h"
#include "shell/DemoMarker.h"
#include "support/GameTree.h"
#include "support/LinkBait.h"

namespace {

TEST(DemoDownloadFolderName, AcceptsOnlyOnePlainName) {
    struct Case {
        std::string contents;
        std::u16string name;
    };
    // An empty expected name means the bytes are refused. The name ends at the first NUL, so
    // "Full\0junk" gives "Full" and a leading NUL gives nothing; 300 letters are cut to 260 UTF-16
    // units. A dot name, a slash, a backslash, a newline, invalid UTF-8 such as "\xff" or a drive
    // colon refuses the whole name.
    const Case cases[] = {
        {"Full_1", u"Full_1"},
        {std::string("Full\0junk", 9), u"Full"},
        {"Полная", u"Полная"},
        {std::string(300, 'a'), std::u16string(260, u'a')},
        {"", u""},
        {std::string("\0x", 2), u""},
        {".", u""},
        {"..", u""},
        {"/", u""},
        {"/etc", u""},
        {"../Game", u""},
        {"a/b", u""},
        {"a\\b", u""},
        {"a\nb", u""},
        {"bad\xff", u""},
        {"C:x", u""},
    };
    for (const Case& c : cases) EXPECT_EQ(DemoDownloadFolderName(c.contents).View(), c.name) << c.contents;
}

// Turns a GameTree path into the WideString the marker's methods take, going through a narrow
// String.
WideString Wide(const std::string& path) { return StrUtil::ToWide(String(path.c_str())); }

// A cancelled fetch at the end of its run.
struct DemoTree {
    GameTree tree;
    DemoMarker marker;
    WideString patchesDir;

    // Full_1 is the named download; Patches/keep and Profiles/game.version must survive;
    // bin/demo.old holds the given marker bytes, and the marker starts Cancelled, pointing at it.
    explicit DemoTree(const std::string& contents) {
        std::filesystem::create_directories(tree / "Patches/Full_1");
        WriteWholeFile(tree / "Patches/Full_1/file", "x");
        WriteWholeFile(tree / "Patches/keep", "x");
        WriteWholeFile(tree / "Profiles/game.version", "x");
        WriteWholeFile(tree / "bin/demo.old", contents);
        marker = DemoMarker(DemoState::Cancelled, Wide(tree / "bin/demo.old"));
        // The Patches folder is handed over with a trailing '/'.
        patchesDir = Wide(tree / "Patches/");
    }
};

TEST(DemoMarkerEndRun, RemovesTheNamedDownloadAndMarksTheDemoAgain) {
    DemoTree demo("Full_1");
    demo.marker.EndRun(demo.patchesDir);
    EXPECT_FALSE(std::filesystem::exists(demo.tree / "Patches/Full_1"));
    EXPECT_TRUE(std::filesystem::exists(demo.tree / "Patches/keep"));
    // The old marker goes and an empty demo.bin replaces it, which is what Find later reads as a
    // demo.
    EXPECT_FALSE(std::filesystem::exists(demo.tree / "bin/demo.old"));
    EXPECT_TRUE(std::filesystem::is_regular_file(demo.tree / "bin/demo.bin"));
    EXPECT_EQ(std::filesystem::file_size(demo.tree / "bin/demo.bin"), 0u);
}

// These bytes name a folder that does not exist, yet Patches/Full goes with its contents, while
// Full_1, not named this time, stays.
TEST(DemoMarkerEndRun, TheFullVersionsDownloadGoesWhateverTheTorrentWasNamed) {
    DemoTree demo("Brennic-Full-1.0.2");
    std::filesystem::create_directories(demo.tree / "Patches/Full/Brennic/data");
    WriteWholeFile(demo.tree / "Patches/Full/Brennic/data/big.pak", "part");
    demo.marker.EndRun(demo.patchesDir);
    EXPECT_FALSE(std::filesystem::exists(demo.tree / "Patches/Full"));
    EXPECT_TRUE(std::filesystem::exists(demo.tree / "Patches/Full_1/file"));
    EXPECT_TRUE(std::filesystem::is_regular_file(demo.tree / "bin/demo.bin"));
}

// Each marker is either refused by the name check or names a missing folder; nothing in Patches or
// Profiles goes, yet the installation is still made a demo again.
TEST(DemoMarkerEndRun, AMarkerNamingNothingSafeRemovesNothing) {
    for (const char* marker : {"", "..", "../Profiles", "/", "Missing"}) {
        DemoTree demo(marker);
        demo.marker.EndRun(demo.patchesDir);
        EXPECT_TRUE(std::filesystem::exists(demo.tree / "Patches/Full_1/file")) << marker;
        EXPECT_TRUE(std::filesystem::exists(demo.tree / "Profiles/game.version")) << marker;
        EXPECT_FALSE(std::filesystem::exists(demo.tree / "bin/demo.old")) << marker;
        EXPECT_TRUE(std::filesystem::is_regular_file(demo.tree / "bin/demo.bin")) << marker;
    }
}

// The folders and the new marker are in the player's tree: a link there is deleted or
// replaced as a name of its own, never followed.
TEST(DemoMarkerEndRun, LinksInTheTreeAreNotFollowed) {
    DemoTree demo("Full_1");
    // bin/demo.bin starts as a link to a file outside; the link itself must become an empty file
    // while its target stays.
    const LinkBait marker(demo.tree / "outside/etc/passwd", demo.tree / "bin/demo.bin");
    std::filesystem::create_directories(demo.tree / "outside/kept");
    WriteWholeFile(demo.tree / "outside/kept/canary", "alive");
    // Links in both download folders point at outside/kept, so a deletion that followed them would
    // take the canary.
    std::filesystem::create_symlink(demo.tree / "outside/kept", demo.tree / "Patches/Full_1/linked");
    std::filesystem::create_directories(demo.tree / "Patches/Full");
    std::filesystem::create_symlink(demo.tree / "outside/kept", demo.tree / "Patches/Full/linked");
    demo.marker.EndRun(demo.patchesDir);
    EXPECT_TRUE(marker.Untouched());
    EXPECT_TRUE(marker.ReplacedByAFile());
    EXPECT_EQ(std::filesystem::file_size(demo.tree / "bin/demo.bin"), 0u);
    EXPECT_EQ(ReadWholeFile(demo.tree / "outside/kept/canary"), "alive");
    // symlink_status looks at the names themselves, so a link left in place of a folder still
    // counts as existing.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(demo.tree / "Patches/Full_1")));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(demo.tree / "Patches/Full")));
}

// The full version's road through the marker's states, run after run.
TEST(DemoMarker, TheFullVersionsRoadLeadsThroughItsStatesRunAfterRun) {
    GameTree tree;
    const WideString path = Wide(tree / "bin/demo.bin");
    const WideString patches = Wide(tree / "Patches/");
    WriteWholeFile(tree / "bin/demo.bin", "");

    DemoMarker run = DemoMarker::Find(path);
    EXPECT_EQ(run.State(), DemoState::Demo);
    EXPECT_TRUE(run.WithholdsDemoPatches());
    // From a demo only the start of a fetch leads on.
    EXPECT_FALSE(run.CancelFetch());
    EXPECT_FALSE(run.FetchCompleted());
    // Ending a run that is still a demo leaves demo.bin where it is.
    run.EndRun(patches);
    EXPECT_TRUE(std::filesystem::exists(tree / "bin/demo.bin"));
    EXPECT_TRUE(run.BeginFetch());
    EXPECT_EQ(run.State(), DemoState::Demo);  // this run stays a demo
    EXPECT_FALSE(std::filesystem::exists(tree / "bin/demo.bin"));

    // The next run fetches; its download names its folder in the marker.
    run = DemoMarker::Find(path);
    EXPECT_EQ(run.State(), DemoState::Fetching);
    // The fetching run shows page state 2, no longer withholds demo patches, and cannot begin a
    // second fetch.
    EXPECT_EQ(run.PageState(), 2);
    EXPECT_FALSE(run.WithholdsDemoPatches());
    EXPECT_FALSE(run.BeginFetch());
    // Only the file name without its folder or ".torrent" ending is stored, followed by a NUL,
    // which DemoDownloadFolderName stops at.
    run.NameDownload(WideString(u"rip/Full_1.torrent"));
    EXPECT_EQ(ReadWholeFile(tree / "bin/demo.old"), std::string("Full_1") + '\0');
    // Cancelled: at the run's end the download goes and the installation is a demo again.
    WriteWholeFile(tree / "Patches/Full_1/part", "x");
    // Cancelling changes the state only; the part file stays until EndRun.
    EXPECT_TRUE(run.CancelFetch());
    EXPECT_EQ(run.State(), DemoState::Cancelled);
    EXPECT_TRUE(std::filesystem::exists(tree / "Patches/Full_1/part"));
    run.EndRun(patches);
    EXPECT_FALSE(std::filesystem::exists(tree / "Patches/Full_1"));
    EXPECT_EQ(DemoMarker::Find(path).State(), DemoState::Demo);

    // Fetched to the end: the marker goes, and the next run is a full one.
    ASSERT_TRUE(DemoMarker::Find(path).BeginFetch());
    run = DemoMarker::Find(path);
    EXPECT_TRUE(run.FetchCompleted());
    EXPECT_EQ(run.State(), DemoState::Full);
    // The fetch completes once: a second call and a cancel both fail, as the state is already
    // Full.
    EXPECT_FALSE(run.FetchCompleted());
    EXPECT_FALSE(run.CancelFetch());
    EXPECT_EQ(DemoMarker::Find(path).State(), DemoState::Full);
}

}  // namespace
