// The settings files a launcher running as root reads: believed only when no other user
// can have written them (root's, closed to group and others by mode and by ACL, one
// name), judged on the descriptor they are read through; a player's launcher reads its
// own files as they are. Real files of "nobody", real ACLs and real hard links.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/posix/SettingsFile.h"
#include "support/AnotherUser.h"
#include "support/OwnedTree.h"
#include "support/RequiredEnvironment.h"
#include "support/ScopedTempFolder.h"

namespace {

using Posix::TreeFault;

// Each believed read must return exactly these bytes.
constexpr char kSettings[] = "hostIP = \"127.0.0.1\"\n";

// believed picks pass or refuse; the remaining fields are the fault expected when refused.
struct Case {
    const char* name;
    std::function<bool(const std::string& base, const std::string& file)> setUp;
    bool believed;
    const char* faultAt = "";  // below the base, when not believed: the file the fault names
    uid_t owner = 0;
    const char* acl = "";
    // The link count the fault reports: 2 for the hard-link case, 0 where the fault is not about
    // names.
    nlink_t links = 0;
};

// A refused case with owner 0 is a file of root's at fault by its mode, its ACL or its second
// name.
const Case kCases[] = {
    {"root's own file", [](const std::string&, const std::string& f) { return MakeOwnedFile(f, kSettings, 0644); },
     true},
    {"another user's file",
     [](const std::string&, const std::string& f) { return MakeOwnedFile(f, kSettings, 0644, kAnotherUid); }, false,
     "Profiles/Launcher.cfg", kAnotherUid},
    {"root's file open to its group",
     [](const std::string&, const std::string& f) {
         // Owner stays root, but 0664 lets the group kAnotherUid write, so the file is refused.
         return MakeOwnedFile(f, kSettings, 0664) && ::chown(f.c_str(), 0, kAnotherUid) == 0;
     },
     false, "Profiles/Launcher.cfg"},
    {"root's file open to others",
     [](const std::string&, const std::string& f) { return MakeOwnedFile(f, kSettings, 0646); }, false,
     "Profiles/Launcher.cfg"},
    {"an ACL lets another user write root's file",
     [](const std::string&, const std::string& f) {
         return MakeOwnedFile(f, kSettings, 0644) && SetAcl(f, "u::rw-,u:65534:rw-,g::r--,m::rw-,o::r--");
     },
     false, "Profiles/Launcher.cfg", 0, "user:nobody:rw-"},
    {"an ACL lets another user read root's file only",
     [](const std::string&, const std::string& f) {
         // The entry and the mask give read only, so the file is still believed.
         return MakeOwnedFile(f, kSettings, 0644) && SetAcl(f, "u::rw-,u:65534:r--,g::r--,m::r--,o::r--");
     },
     true},
    {"root's file has a second name in another user's folder",
     [](const std::string& b, const std::string& f) {
         // link gives the same file a second name in another user's folder; the fault names the
         // first name and reports 2 links.
         return MakeOwnedFile(f, kSettings, 0644) && MakeOwnedFolder(b + "/theirs", 0755, kAnotherUid) &&
                ::link(f.c_str(), (b + "/theirs/server.cfg").c_str()) == 0;
     },
     false, "Profiles/Launcher.cfg", 0, "", 2},
    {"root's link to root's file elsewhere",
     [](const std::string& b, const std::string& f) {
         // The link is followed to a file of root's, so it is believed.
         return MakeOwnedFile(b + "/shared/server.cfg", kSettings, 0644) && MakeOwnedLink(b + "/shared/server.cfg", f);
     },
     true},
    {"root's link to another user's file, which the fault names",
     [](const std::string& b, const std::string& f) {
         // The fault names the link's target, not the link at Profiles/Launcher.cfg.
         return MakeOwnedFile(b + "/theirs/server.cfg", kSettings, 0644, kAnotherUid) &&
                MakeOwnedLink(b + "/theirs/server.cfg", f);
     },
     false, "theirs/server.cfg", kAnotherUid},
};

TEST(SettingsFile, RootBelievesOnlyAFileOfItsOwnThatNoOtherUserCanWriteAndThatHasOneName) {
    if (!CanActAsAnotherUser()) SKIP_UNLESS_REQUIRED("only root can lay out files of other users");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ScopedTempFolder temp;
        // Canonical, so fault paths compare equal to strings built from base.
        const std::string base = std::filesystem::canonical(temp.Path()).string();
        const std::string file = base + "/Profiles/Launcher.cfg";
        ASSERT_TRUE(c.setUp(base, file));

        std::optional<TreeFault> fault;
        // The open fills in fault; the separate read checks that reading gives the same verdict.
        const Posix::FileErrorOr<Posix::UniqueFd> fd = Posix::OpenSettingsFile(file, &fault);
        const Posix::FileErrorOr<Posix::FileBytes> read = Posix::ReadSettingsFile(file, 1024);
        if (c.believed) {
            EXPECT_TRUE(fd.Ok()) << fd.Error().Words();
            EXPECT_FALSE(fault);
            ASSERT_TRUE(read.Ok());
            EXPECT_FALSE(read->cut);
            EXPECT_EQ(read->bytes, kSettings);
            // The start-up check must agree that a believed file is fine.
            EXPECT_FALSE(Posix::FindSettingsFileOthersCanChange({file}));
            continue;
        }
        // Refusal shows as EPERM from both the open and the read.
        EXPECT_EQ(fd.Error().Code(), EPERM);
        EXPECT_EQ(read.Error().Code(), EPERM);
        ASSERT_TRUE(fault);
        EXPECT_EQ(fault->path, base + "/" + c.faultAt);
        EXPECT_EQ(fault->owner, c.owner);
        EXPECT_EQ(fault->acl, c.acl);
        EXPECT_EQ(fault->links, c.links);
        // The file could be inspected, so the fault carries no error.
        EXPECT_TRUE(fault->error.Ok());
        const std::optional<TreeFault> found = Posix::FindSettingsFileOthersCanChange({file});
        ASSERT_TRUE(found);
        // The start-up check must name the same path the open did.
        EXPECT_EQ(found->path, fault->path);
    }
}

// Before root writes anything it tells the first file it may not believe; a name that
// holds no regular file is not read, so it passes.
TEST(SettingsFile, TheCheckAtTheStartNamesTheFirstFileRootMayNotBelieve) {
    if (!CanActAsAnotherUser()) SKIP_UNLESS_REQUIRED("only root can lay out files of other users");
    const ScopedTempFolder temp;
    const std::string base = std::filesystem::canonical(temp.Path()).string();
    ASSERT_TRUE(MakeOwnedFile(base + "/good.cfg", kSettings, 0644));
    ASSERT_TRUE(MakeOwnedFolder(base + "/folder.cfg", 0755));
    ASSERT_EQ(::mkfifo((base + "/fifo.cfg").c_str(), 0644), 0);
    ASSERT_TRUE(MakeOwnedFile(base + "/theirs.cfg", kSettings, 0644, kAnotherUid));
    ASSERT_TRUE(MakeOwnedFile(base + "/open.cfg", kSettings, 0666));

    // None of these names holds a regular file except good.cfg, which passes, so the whole list
    // passes.
    EXPECT_FALSE(Posix::FindSettingsFileOthersCanChange(
        {base + "/missing.cfg", base + "/no/such/folder.cfg", base + "/good.cfg/x", base + "/folder.cfg",
         base + "/fifo.cfg", base + "/good.cfg"}));
    const std::optional<TreeFault> fault =
        Posix::FindSettingsFileOthersCanChange({base + "/good.cfg", base + "/theirs.cfg", base + "/open.cfg"});
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->path, base + "/theirs.cfg");
}

// The player's files are the player's: their launcher reads them whatever their mode,
// ACL or names.
TEST(SettingsFile, APlayersLauncherReadsItsOwnFilesAsTheyAre) {
    if (!CanActAsAnotherUser()) SKIP_UNLESS_REQUIRED("only root can run a process as another user");
    const ScopedTempFolder temp;
    const std::string base = std::filesystem::canonical(temp.Path()).string();
    // Opened up so the other user can reach the file inside.
    ASSERT_EQ(::chmod(base.c_str(), 0755), 0);
    const std::string file = base + "/Global.cfg";
    ASSERT_TRUE(MakeOwnedFile(file, kSettings, 0666, kAnotherUid));
    // A second name, which would make root refuse the file.
    ASSERT_EQ(::link(file.c_str(), (base + "/second-name.cfg").c_str()), 0);
    // The reads run through AnotherUserCan; a 0666 file with two names must still read whole and
    // pass the check.
    EXPECT_TRUE(AnotherUserCan([&] {
        const Posix::FileErrorOr<Posix::FileBytes> read = Posix::ReadSettingsFile(file, 1024);
        return read.Ok() && !read->cut && read->bytes == kSettings && !Posix::FindSettingsFileOthersCanChange({file});
    }));
}

}  // namespace
