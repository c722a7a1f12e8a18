// Opening the folder of an entry below a root inside a temporary tree, where links and
// files stand in the place of its folders: the walk stops there, and the canary folder
// a link points to (beside the tree) is left as it was; unless the caller follows
// trusted links, and the link is one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/posix/FileMove.h"
#include "platform/posix/ParentFolder.h"
#include "support/AnotherUser.h"
#include "support/RequiredEnvironment.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

using Posix::ParentFolder;

namespace {

std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

// game/ with a file where a folder could go and links in the places of its folders
// (bin and data/maps to outside/canary, data/Packs to outside/packs, dangling to nothing).
void LayOutLinkedTree(const TempDir& tree, const TempDir& outside) {
    outside.WriteFile("canary/keep.txt", "canary");
    outside.WriteFile("packs/world.pak", "old");
    tree.WriteFile("game/file", "a file");
    fs::create_directories(tree / "game/data");
    fs::create_directory_symlink(outside / "canary", tree / "game/bin");
    fs::create_directory_symlink(outside / "canary", tree / "game/data/maps");
    fs::create_directory_symlink(outside / "packs", tree / "game/data/Packs");
    fs::create_directory_symlink(outside / "missing", tree / "game/dangling");
}

const std::vector<std::string> kOutside = {"canary", "canary/keep.txt", "packs", "packs/world.pak"};

TEST(ParentFolder, MakesWhatIsMissingAndReachesTheEntryThroughTheOpenFolder) {
    TempDir tree;
    tree.WriteFile("game/bin/old.dll", "old");
    const struct {
        const char* relative;
        ParentFolder::Missing missing;
        const char* folder;  // where the entry lands
    } cases[] = {
        {"bin/old.dll", ParentFolder::Missing::Fail, "game/bin"},
        {"bin/plugins/deep/new.dll", ParentFolder::Missing::Create, "game/bin/plugins/deep"},
        {"bin//twice/new.dll", ParentFolder::Missing::Create, "game/bin/twice"},
        {"top.txt", ParentFolder::Missing::Fail, "game"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relative);
        const ParentFolder parent(tree / "game", c.relative, c.missing);
        ASSERT_EQ(parent.Error().Code(), 0);
        EXPECT_GE(parent.Descriptor(), 0);
        const std::string name = fs::path(c.relative).filename();
        EXPECT_EQ(parent.Name(), name);
        EXPECT_EQ(ReplaceFileWithBytes(parent.EntryPath(), "new", 3, 0644).Code(), 0);
        EXPECT_EQ(tree.ReadFile(std::string(c.folder) + "/" + name), "new");
    }
    // A missing root is made only when asked to.
    EXPECT_EQ(ParentFolder(tree / "absent", "sub/new.dll", ParentFolder::Missing::Fail).Error().Code(), ENOENT);
    EXPECT_FALSE(fs::exists(tree / "absent"));
    EXPECT_EQ(ParentFolder(tree / "absent/root", "sub/new.dll", ParentFolder::Missing::Create).Error().Code(), 0);
    EXPECT_TRUE(fs::is_directory(tree / "absent/root/sub"));
}

TEST(ParentFolder, ALinkOrAFileInThePlaceOfAFolderOrABadNameFailsAndNothingIsMade) {
    const struct {
        const char* name;
        const char* relative;
        ParentFolder::Missing missing;
        std::vector<int> errors;  // any of them
    } cases[] = {
        {"a link as the first folder", "bin/new.dll", ParentFolder::Missing::Create, {ELOOP, ENOTDIR}},
        {"a link deeper down", "data/maps/new.map", ParentFolder::Missing::Create, {ELOOP, ENOTDIR}},
        {"a link to nothing", "dangling/new.dll", ParentFolder::Missing::Create, {ELOOP, ENOTDIR}},
        {"a file where a folder goes", "file/new.dll", ParentFolder::Missing::Create, {ENOTDIR}},
        {"a missing folder not to be made", "absent/new.dll", ParentFolder::Missing::Fail, {ENOENT}},
        {"a parent component", "data/../bin/new.dll", ParentFolder::Missing::Create, {EINVAL}},
        {"no entry name", "data/", ParentFolder::Missing::Create, {EINVAL}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tree;
        TempDir outside;
        LayOutLinkedTree(tree, outside);

        const ParentFolder parent(tree / "game", c.relative, c.missing);
        EXPECT_NE(std::find(c.errors.begin(), c.errors.end(), parent.Error().Code()), c.errors.end()) << parent.Error().Code();
        EXPECT_EQ(parent.Descriptor(), -1);
        EXPECT_EQ(parent.EntryPath(), "");
        EXPECT_EQ(Listing(outside.Path()), kOutside);
        EXPECT_FALSE(fs::exists(fs::symlink_status(tree / "game/absent")));
    }
}

// Trusted links (the running user's own, or root's) in a folder's place are followed:
// a player's packs folder on another disk. Another user's link, a file, or a trusted
// link to nothing fails the path; the entry itself is never followed.
TEST(ParentFolder, TrustedLinksAreFollowedAndNoOtherLinkIs) {
    const bool otherUser = CanActAsAnotherUser();
    const struct {
        const char* name;
        const char* relative;
        bool othersLink;  // the link at game/data/Packs is another user's
        int error;
        const char* landsIn;  // below outside, when it works
    } cases[] = {
        {"the user's own link", "data/Packs/world.pak", false, 0, "packs"},
        {"the user's own link, a folder made below it", "data/Packs/hires/new.pak", false, 0, "packs/hires"},
        {"a trusted link to nothing", "dangling/new.pak", false, ENOENT, nullptr},
        {"a file where a folder goes", "file/new.pak", false, ENOTDIR, nullptr},
        {"another user's link", "data/Packs/world.pak", true, ELOOP, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.othersLink && !otherUser) continue;
        TempDir tree;
        TempDir outside;
        LayOutLinkedTree(tree, outside);
        if (c.othersLink) {
            ASSERT_TRUE(GiveToAnotherUser(tree / "game/data/Packs"));
        }

        const ParentFolder parent(tree / "game", c.relative, ParentFolder::Missing::Create,
                                  ParentFolder::Links::FollowTrusted);
        EXPECT_EQ(parent.Error().Code(), c.error);
        if (c.landsIn) {
            ASSERT_EQ(ReplaceFileWithBytes(parent.EntryPath(), "new", 3, 0644).Code(), 0);
            EXPECT_EQ(outside.ReadFile(std::string(c.landsIn) + "/" + parent.Name()), "new");
        } else {
            EXPECT_EQ(parent.EntryPath(), "");
            EXPECT_EQ(Listing(outside.Path()), kOutside);
            EXPECT_EQ(outside.ReadFile("packs/world.pak"), "old");
        }
        EXPECT_TRUE(fs::is_symlink(tree / "game/data/Packs"));
    }
    // The entry's own link is replaced, not written through.
    TempDir tree;
    TempDir outside;
    outside.WriteFile("victim.txt", "keep");
    fs::create_directories(tree / "game/bin");
    fs::create_symlink(outside / "victim.txt", tree / "game/bin/a.dll");
    const ParentFolder parent(tree / "game", "bin/a.dll", ParentFolder::Missing::Fail, ParentFolder::Links::FollowTrusted);
    ASSERT_EQ(parent.Error().Code(), 0);
    EXPECT_EQ(ReplaceFileWithBytes(parent.EntryPath(), "new", 3, 0644).Code(), 0);
    EXPECT_EQ(outside.ReadFile("victim.txt"), "keep");
    EXPECT_FALSE(fs::is_symlink(tree / "game/bin/a.dll"));
    if (!otherUser) SKIP_UNLESS_REQUIRED("only root can plant another user's link");
}

// The folder stays the one that was opened: a link put in its place afterwards does
// not redirect what goes through it.
TEST(ParentFolder, AFolderSwappedForALinkOnceOpenIsNotFollowed) {
    TempDir tree;
    TempDir outside;
    outside.WriteFile("canary/keep.txt", "canary");
    tree.WriteFile("game/bin/old.dll", "old");
    const ParentFolder parent(tree / "game", "bin/old.dll", ParentFolder::Missing::Fail);
    ASSERT_EQ(parent.Error().Code(), 0);
    fs::rename(tree / "game/bin", tree / "game/moved");
    fs::create_directory_symlink(outside / "canary", tree / "game/bin");

    EXPECT_EQ(ReplaceFileWithBytes(parent.EntryPath(), "new", 3, 0644).Code(), 0);
    EXPECT_EQ(tree.ReadFile("game/moved/old.dll"), "new");
    EXPECT_EQ(Listing(outside.Path()), (std::vector<std::string>{"canary", "canary/keep.txt"}));
}

}  // namespace
