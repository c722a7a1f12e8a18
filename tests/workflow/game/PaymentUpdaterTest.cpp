// The payment updater's files in a temporary bin folder: what is copied from
// "ePay_original", what is left alone, and when the updater is started at all.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/process/ProgramsUser.h"
#include "support/ArgvRecord.h"
#include "support/RequiredEnvironment.h"
#include "support/ScopeGuard.h"
#include "support/TempDir.h"
#include "workflow/game/PaymentUpdater.h"

namespace fs = std::filesystem;

namespace {

// Masks the mode to its permission and special bits, so 0755 compares directly; a path that stat
// cannot reach yields 0.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    // Every entry kind is listed, folders and links included, so a copied "nested" folder or
    // "link.txt" would show up in the result.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    // Sorted, because directory order is unspecified and the expectations are sorted lists.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(PaymentUpdater, CopiesOnlyMissingPlainFilesAndKeepsTheirMode) {
    TempDir bin;
    bin.WriteFile("ePay_original/autoupdate.exe", "updater");
    chmod((bin / "ePay_original/autoupdate.exe").c_str(), 0755);
    bin.WriteFile("ePay_original/autoupdate.xml", "new settings");
    bin.WriteFile("ePay_original/nested/inner.dll", "not copied");
    bin.WriteFile("outside.txt", "private");
    // A link inside the source that points outside it must not be copied as a file.
    fs::create_symlink(bin / "outside.txt", bin / "ePay_original/link.txt");
    bin.WriteFile("ePay/autoupdate.xml", "the user's settings");

    ASSERT_TRUE(PaymentUpdater::CopyMissingFiles(bin / "ePay_original", bin / "ePay"));
    // Only the two plain files arrive: the sub-folder and the link are skipped.
    EXPECT_EQ(Names(bin / "ePay"), (std::vector<std::string>{"autoupdate.exe", "autoupdate.xml"}));
    EXPECT_EQ(bin.ReadFile("ePay/autoupdate.exe"), "updater");
    // The copy keeps the executable bits the source was given.
    EXPECT_EQ(ModeOf(bin / "ePay/autoupdate.exe"), 0755u);
    // A file already in the target is left as the user had it.
    EXPECT_EQ(bin.ReadFile("ePay/autoupdate.xml"), "the user's settings");

    // Nothing to copy, nothing to fail.
    EXPECT_TRUE(PaymentUpdater::CopyMissingFiles(bin / "no such folder", bin / "ePay"));
    // A target that is not a folder takes no file.
    bin.WriteFile("plain", "x");
    // A plain file as target makes the copy fail.
    EXPECT_FALSE(PaymentUpdater::CopyMissingFiles(bin / "ePay_original", bin / "plain"));
}

TEST(PaymentUpdater, StartsOnlyAnExecutableUpdaterInItsFolder) {
    TempDir bin;
    fs::create_directories(bin / "ePay");
    // The recorder writes its argv and working folder to this path; the guard unsets it even when
    // an assertion returns early.
    setenv("ARGV_RECORDER_OUT", (bin / "record").c_str(), 1);
    const ScopeGuard unset([] { unsetenv("ARGV_RECORDER_OUT"); });
    EXPECT_FALSE(PaymentUpdater::Launch(bin / "ePay/autoupdate.exe"));  // missing
    bin.WriteFile("ePay/autoupdate.exe", "MZ\x90\0 a program for another system");
    EXPECT_FALSE(PaymentUpdater::Launch(bin / "ePay/autoupdate.exe"));  // not executable
    fs::create_directories(bin / "ePay/folder.exe");
    chmod((bin / "ePay/folder.exe").c_str(), 0755);
    EXPECT_FALSE(PaymentUpdater::Launch(bin / "ePay/folder.exe"));
    // None of the three refused launches ran a program, so no record was written.
    EXPECT_FALSE(bin.Exists("record"));

    fs::copy_file(ARGV_RECORDER_PATH, bin / "ePay/autoupdate.exe", fs::copy_options::overwrite_existing);
    ASSERT_TRUE(PaymentUpdater::Launch(bin / "ePay/autoupdate.exe"));
    ArgvRecord record;
    ASSERT_TRUE(WaitForArgvRecord(bin / "record", 10000, record));
    // Compared with the canonical path because the recorder reports the resolved working folder.
    EXPECT_EQ(record.workingDir, fs::canonical(bin / "ePay").string());
    // The updater gets its own path, the settings file name and two "0" arguments.
    EXPECT_EQ(record.argv, (std::vector<std::string>{bin / "ePay/autoupdate.exe", "autoupdate.xml", "0", "0"}));
}

// Under an elevated launcher the updater is the player's: it runs with the player's ids
// and environment, and not at all when the launcher cannot tell who the player is.
TEST(PaymentUpdater, UnderAnElevatedLauncherRunsAsThePlayerOrNotAtAll) {
    if (geteuid() != 0) SKIP_UNLESS_REQUIRED("only root starts programs as another user");
    TempDir bin;
    // Opened to every user so that account 65534 can enter the folders and write "whom" beside
    // ePay.
    fs::permissions(bin.Path(), fs::perms::all);
    fs::create_directories(bin / "ePay");
    fs::permissions(bin / "ePay", fs::perms::all);
    // Runs from ePay, its working folder, so "../whom" lands in the bin folder.
    bin.WriteFile("ePay/autoupdate.exe", "#!/bin/sh\necho \"$(id -u) $(id -G) $HOME\" > ../whom\n");
    chmod((bin / "ePay/autoupdate.exe").c_str(), 0755);

    // Restores running programs as ourselves after the test, whatever the outcome.
    const ScopeGuard ourselves([] { RunProgramsForThePlayerAsOurselves(); });
    // With no known player, Launch refuses to start anything.
    RunProgramsForThePlayerAs(std::nullopt);
    EXPECT_FALSE(PaymentUpdater::Launch(bin / "ePay/autoupdate.exe"));
    RunProgramsForThePlayerAs(AccountOf(65534));
    SetThePlayersEnvironment({"HOME=/home/player", "PATH=/usr/bin:/bin"});
    ASSERT_TRUE(PaymentUpdater::Launch(bin / "ePay/autoupdate.exe"));
    // Polls up to 200 × 25 ms = 5 s for the script to write its line.
    for (int i = 0; i < 200 && bin.ReadFile("whom").empty(); ++i) usleep(25000);
    // The player's uid, its group and the given HOME, not root's.
    EXPECT_EQ(bin.ReadFile("whom"), "65534 65534 /home/player\n");
}
