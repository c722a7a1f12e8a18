// What a launcher running as root asks of its trees before it works on them: whether
// any user but root could change a folder on the way to them, in them, or where a link
// in them leads. Real trees under the temporary folder (a sticky folder of root's, so
// every case also shows that one accepted above a tree), with real owners: "nobody",
// and its group, of which nobody is a member, and real ACLs that let them write.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/posix/RootOnlyTree.h"
#include "support/AnotherUser.h"
#include "support/OwnedTree.h"
#include "support/RequiredEnvironment.h"
#include "support/ScopedTempFolder.h"

namespace {

using Posix::FindWhatOthersCanChange;
using Posix::TreeFault;
using Posix::TreeToCheck;

// The same number as the 65534 entries in the ACL strings below; used as the group of the
// group-writable folder case.
constexpr gid_t kNobodysGroup = 65534;

// A game installed by root as an administrator would: every folder root's, 0755.
struct Layout {
    // Removed with the Layout, so every case starts from a fresh install.
    ScopedTempFolder temp;
    // Canonical, so the expected paths built from it compare equal, as strings, to the resolved
    // paths the check reports.
    std::string base = std::filesystem::canonical(temp.Path()).string();
    std::string game = base + "/game";
    std::string outside = base + "/outside";

    // Every folder is root's and 0755, with two files and an outside folder beside the game for
    // links to lead into; it stops at the first failure, so a half-made layout fails the ASSERT.
    bool Install() const {
        for (const char* folder : {"bin/ePay", "Profiles", "Personal/Logs", "Patches/Patch_1-2", "data/Packs",
                                   "data/maps/north"})
            if (!MakeOwnedFolder(game + "/" + folder, 0755)) return false;
        return MakeOwnedFile(game + "/bin/Launcher.exe", "elf", 0755) &&
               MakeOwnedFile(game + "/data/Packs/world.pak", "pak", 0644) && MakeOwnedFolder(outside, 0755);
    }
    // The launcher's own trees: the game root, and its bin with the programs it starts.
    std::vector<TreeToCheck> Trees() const { return {{game, false}, {game + "/bin", true}}; }
};

// One scenario: setUp alters a fresh layout, and the other fields describe the fault expected from
// it.
struct Case {
    const char* name;
    std::function<bool(const Layout&)> setUp;
    const char* faultAt;  // below the layout's base; null when nothing is at fault
    // The owner the fault must report; 0 where root's own entry is at fault by its mode or ACL.
    uid_t owner = 0;
    std::vector<TreeToCheck> extraTrees = {};  // below the base
    const char* acl = "";                      // the ACL entry the fault names
};

// Entries as setfacl takes them: another user (nobody) or its group may write.
constexpr char kNobodyWrites[] = "u::rwx,u:65534:rwx,g::r-x,m::rwx,o::r-x";

// Faulty layouts come first, then layouts that must pass. An empty faultAt means the base itself,
// as when lchown hands base to kAnotherUid; null means no fault.
const Case kCases[] = {
    {"root's own tree", [](const Layout&) { return true; }, nullptr},
    {"Patches/ is another user's",
     [](const Layout& l) { return MakeOwnedFolder(l.game + "/Patches", 0755, kAnotherUid); }, "game/Patches",
     kAnotherUid},
    {"Personal/Logs is another user's",
     [](const Layout& l) { return MakeOwnedFolder(l.game + "/Personal/Logs", 0755, kAnotherUid); },
     "game/Personal/Logs", kAnotherUid},
    {"a folder deep in data/ is open to others",
     [](const Layout& l) { return MakeOwnedFolder(l.game + "/data/maps/north/deep", 0777); },
     "game/data/maps/north/deep"},
    {"a folder is open to a group that has another member",
     [](const Layout& l) { return MakeOwnedFolder(l.game + "/data/Packs", 0775, 0, kNobodysGroup); },
     "game/data/Packs"},
    {"a sticky folder inside the tree",
     [](const Layout& l) { return MakeOwnedFolder(l.game + "/Patches/shared", 01777); }, "game/Patches/shared"},
    {"the game root's parent is another user's",
     [](const Layout& l) { return ::lchown(l.base.c_str(), kAnotherUid, kAnotherUid) == 0; }, "", kAnotherUid},
    {"root's link data/Packs leads into another user's folder",
     [](const Layout& l) {
         // Packs is removed first so the link can take its name.
         std::filesystem::remove_all(l.game + "/data/Packs");
         return MakeOwnedFolder(l.outside + "/theirs", 0755, kAnotherUid) &&
                MakeOwnedLink(l.outside + "/theirs", l.game + "/data/Packs");
     },
     "outside/theirs", kAnotherUid},
    {"root's link leads below another user's folder",
     [](const Layout& l) {
         // Resolved from game/data, "../../outside/theirs/packs" lands in
         // base/outside/theirs/packs; the fault names theirs, the other user's folder above it,
         // not packs, which is root's.
         std::filesystem::remove_all(l.game + "/data/Packs");
         return MakeOwnedFolder(l.outside + "/theirs", 0755, kAnotherUid) &&
                MakeOwnedFolder(l.outside + "/theirs/packs", 0755) &&
                MakeOwnedLink("../../outside/theirs/packs", l.game + "/data/Packs");
     },
     "outside/theirs", kAnotherUid},
    {"root's link leads to a root folder that holds another user's",
     [](const Layout& l) {
         // packs itself is root's, so the fault is found only by walking inside the folder the
         // link leads to, down to hires.
         return MakeOwnedFolder(l.outside + "/packs/hires", 0755, kAnotherUid) &&
                MakeOwnedLink(l.outside + "/packs", l.game + "/data/more");
     },
     "outside/packs/hires", kAnotherUid},
    {"another user's link in the tree",
     [](const Layout& l) { return MakeOwnedLink(l.outside, l.game + "/data/extra", kAnotherUid); },
     "game/data/extra", kAnotherUid},
    {"a program in bin/ is another user's",
     [](const Layout& l) { return MakeOwnedFile(l.game + "/bin/ePay/autoupdate.exe", "elf", 0755, kAnotherUid); },
     "game/bin/ePay/autoupdate.exe", kAnotherUid},
    {"a program in bin/ is open to others",
     [](const Layout& l) { return MakeOwnedFile(l.game + "/bin/Game.exe", "elf", 0777); }, "game/bin/Game.exe"},
    {"a link in bin/ leads to another user's program",
     [](const Layout& l) {
         // The fault names the program where the bin link leads, not the link.
         return MakeOwnedFile(l.outside + "/hub.exe", "elf", 0755, kAnotherUid) &&
                MakeOwnedLink(l.outside + "/hub.exe", l.game + "/bin/hub.exe");
     },
     "outside/hub.exe", kAnotherUid},
    {"the download folder of the command line is another user's",
     [](const Layout& l) { return MakeOwnedFolder(l.base + "/LAUabcdef", 0700, kAnotherUid); }, "LAUabcdef",
     kAnotherUid, {{"LAUabcdef", false}}},
    {"root's link data/Packs to a root folder elsewhere",
     [](const Layout& l) {
         // Built like the earlier data/Packs link cases, but the target is root's, so nothing is
         // reported.
         std::filesystem::remove_all(l.game + "/data/Packs");
         return MakeOwnedFolder(l.outside + "/packs", 0755) && MakeOwnedLink(l.outside + "/packs", l.game + "/data/Packs");
     },
     nullptr},
    {"root's link through a sticky folder of root's",
     [](const Layout& l) {
         // A sticky 01777 folder of root's on the way to a link's target is accepted, while the
         // same mode inside the tree (Patches/shared) is a fault.
         return MakeOwnedFolder(l.outside + "/disk", 01777) && MakeOwnedFolder(l.outside + "/disk/packs", 0755) &&
                MakeOwnedLink(l.outside + "/disk/packs", l.game + "/data/more");
     },
     nullptr},
    {"links back into the tree and to a file, and a dangling one",
     [](const Layout& l) {
         // ".." from data/maps/up leads back to data, inside the tree; this must not count as a
         // fault or loop for ever, and the dangling Patches/gone must pass too.
         return MakeOwnedLink("..", l.game + "/data/maps/up") &&
                MakeOwnedLink("../data/Packs/world.pak", l.game + "/Profiles/world.pak") &&
                MakeOwnedLink(l.outside + "/nothing/here", l.game + "/Patches/gone");
     },
     nullptr},
    {"another user's data file (files outside bin/ are not looked at)",
     [](const Layout& l) { return MakeOwnedFile(l.game + "/data/Packs/theirs.pak", "pak", 0666, kAnotherUid); },
     nullptr},
    {"a download folder that is gone", [](const Layout&) { return true; }, nullptr, 0, {{"LAUgone00", false}}},
    {"the game root's default ACL lets another user write what is made in it",
     [](const Layout& l) { return SetAcl(l.game, kNobodyWrites, AclKind::Default); }, "game", 0, {},
     "default:user:nobody:rwx"},
    {"a deep folder's default ACL lets a group write what is made in it",
     [](const Layout& l) {
         // The ACL entry is set by number, but the fault reports it by group name, so the expected
         // text depends on what the system calls group 65534.
         return SetAcl(l.game + "/data/maps/north", "u::rwx,g::r-x,g:65534:rwx,m::rwx,o::r-x", AclKind::Default);
     },
     "game/data/maps/north", 0, {}, "default:group:nogroup:rwx"},
    {"a default ACL lets everyone write what is made in the folder",
     [](const Layout& l) { return SetAcl(l.game + "/Patches", "u::rwx,g::r-x,o::rwx", AclKind::Default); },
     "game/Patches", 0, {}, "default:other::rwx"},
    {"an ACL lets another user write Patches/",
     [](const Layout& l) { return SetAcl(l.game + "/Patches", kNobodyWrites); }, "game/Patches", 0, {},
     "user:nobody:rwx"},
    {"an ACL lets another user write a program in bin/",
     [](const Layout& l) { return SetAcl(l.game + "/bin/Launcher.exe", "u::rwx,u:65534:rw-,g::r-x,m::rwx,o::r-x"); },
     "game/bin/Launcher.exe", 0, {}, "user:nobody:rw-"},
    {"a default ACL that lets another user read only",
     [](const Layout& l) { return SetAcl(l.game, "u::rwx,u:65534:r-x,g::r-x,m::r-x,o::r-x", AclKind::Default); },
     nullptr},
    {"a default ACL whose mask takes another user's write away",
     [](const Layout& l) { return SetAcl(l.game, "u::rwx,u:65534:rwx,g::r-x,m::r-x,o::r-x", AclKind::Default); },
     nullptr},
    {"a default ACL above the tree (what root makes is in the tree)",
     [](const Layout& l) { return SetAcl(l.base, kNobodyWrites, AclKind::Default); }, nullptr},
};

TEST(RootOnlyTree, RefusesWhatAnotherUserCanChangeAndNamesItAndItsOwner) {
    // The layouts need files owned by kAnotherUid, which only root can make.
    if (!CanActAsAnotherUser()) SKIP_UNLESS_REQUIRED("only root can lay out trees of other users");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh Layout per case, so changes such as the lchown of base do not carry over to
        // later cases.
        Layout layout;
        ASSERT_TRUE(layout.Install());
        ASSERT_TRUE(c.setUp(layout));
        std::vector<TreeToCheck> trees = layout.Trees();
        // Extra trees are given relative to the base and keep their programs flag.
        for (const TreeToCheck& extra : c.extraTrees) trees.push_back({layout.base + "/" + extra.path, extra.programs});

        const std::optional<TreeFault> fault = FindWhatOthersCanChange(trees);
        if (!c.faultAt) {
            // fault->path is only streamed when the expectation fails, that is, only when a fault
            // exists.
            EXPECT_FALSE(fault) << fault->path;
            continue;
        }
        if (!fault) {
            ADD_FAILURE() << "nothing found";
            continue;
        }
        // An empty faultAt stands for the base itself.
        EXPECT_EQ(fault->path, *c.faultAt ? layout.base + "/" + c.faultAt : layout.base);
        EXPECT_EQ(fault->owner, c.owner);
        // A found fault carries no error; an error marks what could not be checked, as in the loop
        // test below.
        EXPECT_TRUE(fault->error.Ok());
        EXPECT_EQ(fault->acl, c.acl);
    }
}

TEST(RootOnlyTree, ATreeReachedThroughALinkOrARelativePathIsCheckedWhereItIs) {
    if (!CanActAsAnotherUser()) SKIP_UNLESS_REQUIRED("only root can lay out trees of other users");
    Layout layout;
    ASSERT_TRUE(layout.Install());
    // installed is a link to game; the fault must be reported at the real path under game, not
    // under installed.
    ASSERT_TRUE(MakeOwnedLink(layout.game, layout.base + "/installed"));
    ASSERT_TRUE(MakeOwnedFolder(layout.game + "/Patches", 0777));
    // Saved and restored because the relative paths below are resolved from game/bin.
    const std::string saved = std::filesystem::current_path();
    std::filesystem::current_path(layout.game + "/bin");
    // From game/bin, both "../" and "..//./bin/.." resolve to game.
    for (const std::string& path : {layout.base + "/installed", std::string("../"), std::string("..//./bin/..")}) {
        SCOPED_TRACE(path);
        const std::optional<TreeFault> fault = FindWhatOthersCanChange({{path, false}});
        ASSERT_TRUE(fault);
        EXPECT_EQ(fault->path, layout.game + "/Patches");
    }
    std::filesystem::current_path(saved);
}

TEST(RootOnlyTree, WhatCannotBeCheckedIsRefused) {
    if (!CanActAsAnotherUser()) SKIP_UNLESS_REQUIRED("only root can lay out trees of other users");
    Layout layout;
    ASSERT_TRUE(layout.Install());
    // Two links that lead to each other cannot be resolved; the check must refuse them with ELOOP
    // rather than skip them.
    ASSERT_TRUE(MakeOwnedLink("loop-b", layout.game + "/data/loop-a"));
    ASSERT_TRUE(MakeOwnedLink("loop-a", layout.game + "/data/loop-b"));
    const std::optional<TreeFault> fault = FindWhatOthersCanChange(layout.Trees());
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->error.Code(), ELOOP);
    // rfind at position 0 tests for a prefix, so either loop-a or loop-b may be named, whichever
    // the check meets first.
    EXPECT_EQ(fault->path.rfind(layout.game + "/data/loop-", 0), 0u) << fault->path;
}

}  // namespace
