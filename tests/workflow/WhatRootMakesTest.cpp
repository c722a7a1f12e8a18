// What a launcher running as root makes stays closed to other users even below a folder
// whose default ACL hands another user write access: that ACL would otherwise become
// the new folder's own, whatever umask root has, and so would be every file that
// anybody (libtorrent, the patch applier) makes in it later. Each of the launcher's
// ways of making a folder or file, under such a folder, with a real second user.
#include <gtest/gtest.h>

#include <acl/libacl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/runtime/Log.h"
#include "platform/posix/NewFolder.h"
#include "platform/posix/ParentFolder.h"
#include "platform/settings/UserKeyFile.h"
#include "shell/CommandLineParams.h"
#include "support/AnotherUser.h"
#include "support/OwnedTree.h"
#include "support/RequiredEnvironment.h"
#include "support/ScopedTempFolder.h"
#include "workflow/game/PaymentUpdater.h"

namespace {

struct Maker {
    const char* name;
    // Makes its folders or files below parent; the paths it made, or none on failure.
    std::function<std::vector<std::string>(const std::string& parent)> make;
};

const Maker kMakers[] = {
    {"folders on a path (the patches and download folders)",
     [](const std::string& p) -> std::vector<std::string> {
         if (!Posix::MakeFolders(p + "/Patches/Patch_1-2/", 0755).Ok()) return {};
         return {p + "/Patches", p + "/Patches/Patch_1-2"};
     }},
    {"the folders of a file put in place by a repair",
     [](const std::string& p) -> std::vector<std::string> {
         const Posix::ParentFolder folder(p, "data/maps/north.map", Posix::ParentFolder::Missing::Create);
         if (!folder.Error().Ok()) return {};
         return {p + "/data", p + "/data/maps"};
     }},
    {"the log folder and a log",
     [](const std::string& p) -> std::vector<std::string> {
         SetLogFolder(String((p + "/Logs/").c_str()));
         const bool logged = GetLog(WideString(u"Launcher.log")) != nullptr;
         SetLogFolder(String());
         if (!logged) return {};
         return {p + "/Logs", p + "/Logs/Launcher.log"};
     }},
    {"the window positions' folder and key file",
     [](const std::string& p) -> std::vector<std::string> {
         setenv("XDG_CONFIG_HOME", (p + "/config").c_str(), 1);
         const bool written = WriteUserKeyFileInts("Halvost\\PatchSystem\\MainPatchDlg", {{"hPos", 3}});
         unsetenv("XDG_CONFIG_HOME");
         if (!written) return {};
         return {p + "/config", p + "/config/Halvost", p + "/config/Halvost/PatchSystem.ini"};
     }},
    {"the patches folder at the start",
     [](const std::string& p) -> std::vector<std::string> {
         if (!MakeOwnedFolder(p + "/game/bin", 0755)) return {};
         const std::filesystem::path saved = std::filesystem::current_path();
         {
             RefPtr<AppParams> params(new AppParams);
             CommandLineParams commandLine(*params, p + "/game/bin/Launcher.exe");
             commandLine.ReadInstallation();
         }
         std::filesystem::current_path(saved);
         return {p + "/game/Patches"};
     }},
    {"the payment updater's folder",
     [](const std::string& p) -> std::vector<std::string> {
         PaymentUpdater::Prepare(p);
         return {p + "/ePay"};
     }},
    {"the launcher's download folder",
     [](const std::string& p) -> std::vector<std::string> {
         const Posix::FileErrorOr<std::string> made = Posix::MakeTemporaryFolder(p + "/LAUXXXXXX");
         if (!made.Ok()) return {};
         return {*made};
     }},
};

// Entries as setfacl takes them: the other user (nobody) may write.
constexpr char kNobodyWrites[] = "u::rwx,u:65534:rwx,g::r-x,m::rwx,o::r-x";

bool OpensToWrite(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
}

TEST(WhatRootMakes, StaysClosedToOtherUsersBelowADefaultAclThatOpensItToThem) {
    if (!CanActAsAnotherUser()) SKIP_UNLESS_REQUIRED("only root makes what root makes");
    for (const Maker& maker : kMakers) {
        SCOPED_TRACE(maker.name);
        const ScopedTempFolder temp;
        // The other user can reach the folder, and its default ACL hands them write access.
        ASSERT_EQ(::chmod(temp.Path().c_str(), 0755), 0);
        const std::string parent = temp / "shared";
        ASSERT_TRUE(MakeOwnedFolder(parent, 0755));
        ASSERT_TRUE(SetAcl(parent, kNobodyWrites, AclKind::Default));

        const std::vector<std::string> made = maker.make(parent);
        ASSERT_FALSE(made.empty());
        for (const std::string& path : made) {
            SCOPED_TRACE(path);
            struct stat info {};
            ASSERT_EQ(::lstat(path.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & (S_IWGRP | S_IWOTH), 0u);
            EXPECT_EQ(::acl_extended_file(path.c_str()), 0) << "an ACL came with it";
            if (!S_ISDIR(info.st_mode)) {
                EXPECT_FALSE(AnotherUserCan([&] { return OpensToWrite(path); }));
                continue;
            }
            EXPECT_FALSE(AnotherUserCan([&] {
                const int fd = ::open((path + "/planted").c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
                return fd >= 0;
            }));
            // What anybody makes there later, with the widest mode, gets no ACL from it.
            const std::string later = path + "/later";
            const int fd = ::open(later.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
            ASSERT_GE(fd, 0);
            ::close(fd);
            EXPECT_EQ(::acl_extended_file(later.c_str()), 0) << "a file made in it later inherits an ACL";
            EXPECT_FALSE(AnotherUserCan([&] { return OpensToWrite(later); }));
            ::unlink(later.c_str());
        }
    }
}

}  // namespace
