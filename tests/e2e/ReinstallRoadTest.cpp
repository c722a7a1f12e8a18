// The roads that end in a reinstall, or in a locked file, in the real Launcher.exe on a
// copy of the sample installation, through its real page (the page driver clicks the
// page's own buttons by id) against the test's update server on loopback:
// - an installed version too old to be patched offers the reinstall; after one question
//   the launcher downloads a new launcher from the server's "Launcher.torrent" and starts
//   it in the reinstall mode, which empties the game folder but for Personal/ and
//   data/mods/, installs itself and the new version file, and restarts installed; that
//   launcher goes straight to the file check and repairs the game from the server's
//   repair set, checks it again and only then asks the server for updates;
// - a temporary folder too full for the new launcher stops its download with "Try
//   again", and no attempt leaves its folder behind;
// - a damaged file of the running launcher offers the reinstall and the exit; one of the
//   launcher's other files, met by the repair, offers the reinstall; Escape closes the
//   question and nothing starts;
// - a game file that cannot be replaced is asked about, and skipping it ends the repair
//   with the page saying so;
// - the Firewall tool, where no settings tool is installed, names the ports to admit.
// Each state is photographed under the build folder as e2e-*.png.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <X11/Xlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/SampleInstallRoad.h"
#include "platform/process/ProcessSpawn.h"
#include "shell/LauncherOnDisplay.h"
#include "support/FileBytes.h"
#include "support/HubLinkFixtures.h"
#include "support/ProcessScan.h"
#include "support/RequiredEnvironment.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

constexpr char kMod[] = "a player's own mod";
constexpr char kPack[] = "the packs of version 1.0.0";
constexpr char kShot[] = "a player's screenshot";

bool HasLauncherFolder(const std::string& folder) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().filename().string().rfind("LAU", 0) == 0) return true;
    return false;
}

// The installation at 1.0.0 with a pack, a mod and a file of the launcher beside its
// program; the update server's "Launcher.torrent" holds this build and launcher.pak.
class ReinstallRoad : public SampleInstallRoad {
protected:
    void SetUp() override {
        SampleInstallRoad::SetUp();
        if (!problem.empty()) return;
        ASSERT_TRUE(ReadWholeFile(LAUNCHER_EXE_PATH, build));
        WriteWholeFile(tree / "data/Packs/world.pak", kPack);
        WriteWholeFile(tree / "data/mods/mymod.txt", kMod);
        WriteWholeFile(tree / "bin/launcher.pak", "the launcher's own data");
        WriteWholeFile(tree / "Personal/Screenshots/shot1.png", kShot);
        fs::copy_file(tree / "bin/launcher.pak", launcherTree + "/launcher.pak");
        if (!WriteVersionFile(tree.Root(), tree / "Profiles/game.version", "1.0.0"))
            problem = "the version writer failed";
    }

    // The launcher started at its page, which offers no reinstall for a version it can
    // patch, and its full check clicked.
    void StartAndRunTheFullCheck() {
        ASSERT_TRUE(StartTheLauncher());
        ASSERT_TRUE(WaitForText(LogPath(), "page event Patching.OnResponse", kPageMs)) << Diagnosis();
        ASSERT_TRUE(driver.WaitForShown("fullCheckRun", kStepMs)) << Diagnosis();
        EXPECT_FALSE(driver.IsShown("roadReinstall"));
        ASSERT_TRUE(driver.Click("fullCheckRun")) << Diagnosis();
    }

    // The server's history starts at the installed 1.0.0 and patches it to 1.0.1: 1.0.0
    // is too old to patch. The launcher's torrent carries the version file of 1.0.1, which
    // lists the launcher's files as the torrent holds them.
    void PublishAVersionTooOldToPatch() {
        const std::string installed = Snapshot("1.0.0");
        const std::string next = Snapshot("1.0.1");
        fs::remove(next + "/Profiles/game.version");
        // 1.0.1 comes with the launcher of its torrent.
        fs::copy_file(launcherTree + "/Launcher.exe", next + "/bin/Launcher.exe", fs::copy_options::overwrite_existing);
        WriteWholeFile(next + "/data/Packs/world.pak", "the packs of version 1.0.1");
        for (const char* file : {"Launcher.exe", "launcher.pak"})
            fs::copy_file(launcherTree + "/" + file, next + "/bin/" + file, fs::copy_options::overwrite_existing);
        TempDir payload;
        WriteWholeFile(payload / "1.0.0-1.0.1.patch", "a patch");
        ASSERT_TRUE(WriteVersionFile(next, launcherTree + "/game.version", "1.0.1"));
        ASSERT_TRUE(Publish({"--current", "1.0.1", "--tree", "1.0.0=" + installed, "--tree", "1.0.1=" + next,
                             "--patch", "1.0.0,1.0.1," + payload.Path(), "--old-version", "1.0.0"}));
    }

    // The page's button shown, clicked, and the question it asks shown.
    void AskReinstall(const std::string& button) {
        ASSERT_TRUE(driver.WaitForShown(button, kStepMs)) << Diagnosis();
        ASSERT_TRUE(driver.Click(button)) << Diagnosis();
        ASSERT_TRUE(driver.WaitForShown("reinstallConfirm", kStepMs)) << Diagnosis();
    }

    std::string build;
};

}  // namespace

TEST_F(ReinstallRoad, AVersionTooOldToPatchIsReinstalledKeepingPersonalAndModsWithTheNewLauncherAndVersionFile) {
    if (!problem.empty()) SKIP_UNLESS_REQUIRED(problem);
    // The installed launcher is an older build: this one with bytes of its own after the image.
    WriteWholeFile(tree / "bin/Launcher.exe", build + "older build");
    ASSERT_EQ(::chmod((tree / "bin/Launcher.exe").c_str(), 0755), 0);
    ASSERT_TRUE(WriteVersionFile(tree.Root(), tree / "Profiles/game.version", "1.0.0"));
    ASSERT_NO_FATAL_FAILURE(PublishAVersionTooOldToPatch());
    std::string newVersionFile;
    ASSERT_TRUE(ReadWholeFile(launcherTree + "/game.version", newVersionFile));
    TempDir downloads;
    const std::string address = ReadAll(tree / "Profiles/Launcher.cfg");
    ASSERT_TRUE(StartTheLauncher({"TMPDIR=" + downloads.Path()}));

    // The update road says that the version is too old and offers the reinstall; the
    // file check offers none.
    ASSERT_TRUE(WaitForText(LogPath(), "page event Patching.OnAnswer", kPageMs)) << Diagnosis();
    AskReinstall("roadReinstall");
    EXPECT_FALSE(driver.IsShown("fullCheckReinstall"));
    EXPECT_FALSE(driver.IsShown("repairReinstall"));
    Photograph("reinstall-question");
    // No: nothing starts.
    ASSERT_TRUE(driver.Click("reinstallNo")) << Diagnosis();
    EXPECT_TRUE(driver.WaitUntil("document.getElementById('reinstallConfirm').hidden", kStepMs)) << Diagnosis();
    EXPECT_EQ(Log().find("page command 2700"), std::string::npos) << Log();
    Photograph("reinstall-offered");

    // Yes: the launcher downloads the new launcher, starts it in the reinstall mode and ends.
    AskReinstall("roadReinstall");
    ASSERT_TRUE(driver.Click("reinstallYes")) << Diagnosis();
    ASSERT_TRUE(WaitForText(LogPath(), "page command 2702", 60000)) << Diagnosis();
    EXPECT_EQ(WaitForLauncherExit(launcher, kStepMs), 0) << Diagnosis();
    // The new launcher installs itself and restarts installed, which removes the download.
    ASSERT_TRUE(WaitForText(LogPath(), "page event LauncherUpdate.OnDeleteTempDir", 60000)) << Diagnosis();
    EXPECT_TRUE(WaitUntil([&] { return !HasLauncherFolder(downloads.Path()); }, kStepMs)) << "the download stays";
    // The reinstall marked the game, whose files it deleted: the road stops at its first
    // step, and the page checks the files and repairs what is missing.
    ASSERT_TRUE(WaitForText(LogPath(), "page event InitialCheck.OnReinstalled", kPageMs)) << Diagnosis();
    ASSERT_TRUE(WaitForText(LogPath(), "page event FullCheck.OnComplete", kStepMs)) << Diagnosis();
    Photograph("reinstalled-check");
    ASSERT_TRUE(WaitForText(LogPath(), "page event Repair.OnSuccess", 60000)) << Diagnosis();
    // The repair's list names what the reinstall had deleted.
    const std::string repaired = driver.Text("repairResults");
    for (const char* file : {"data/Packs/world.pak", "bin/README"})
        EXPECT_NE(repaired.find(file), std::string::npos) << repaired;
    EXPECT_EQ(repaired.find("mymod.txt"), std::string::npos) << "the mods were kept: " << repaired;
    // A second check passes, which takes the mark away, and only now the road asks the
    // installation's update server: the game stands at its version.
    ASSERT_TRUE(WaitForText(LogPath(), "page event FullCheck.OnSuccess", kStepMs)) << Diagnosis();
    EXPECT_TRUE(WaitForText(LogPath(), "page event Patching.OnResponse", kPageMs)) << Diagnosis();
    EXPECT_FALSE(fs::exists(tree / "Profiles/reinstall.mark"));
    EXPECT_EQ(ReadAll(tree / "Profiles/Launcher.cfg"), address);
    EXPECT_EQ(Log().find("page event Patching.OnServerError"), std::string::npos) << Log();
    EXPECT_LT(Log().find("page event FullCheck.OnSuccess"), Log().find("page event Patching.OnResponse")) << Log();
    Photograph("reinstalled");

    // Personal/ and data/mods/ are as they were; the rest of the game is that of 1.0.1,
    // fetched again; the new launcher and the new version file are installed.
    EXPECT_NE(ReadAll(tree / "Personal/Global.cfg").find("launcherLogin = \"player\""), std::string::npos)
        << ReadAll(tree / "Personal/Global.cfg");
    EXPECT_EQ(ReadAll(tree / "Personal/Screenshots/shot1.png"), kShot);
    EXPECT_EQ(ReadAll(tree / "data/mods/mymod.txt"), kMod);
    EXPECT_EQ(ReadAll(tree / "data/Packs/world.pak"), "the packs of version 1.0.1");
    EXPECT_TRUE(fs::exists(gameName));
    EXPECT_TRUE(ReadAll(tree / "bin/Launcher.exe") == build) << "the installed launcher is not the downloaded one";
    struct stat info {};
    ASSERT_EQ(::stat((tree / "bin/Launcher.exe").c_str(), &info), 0);
    EXPECT_NE(info.st_mode & S_IXUSR, 0u) << "the installed launcher is executable";
    EXPECT_EQ(ReadAll(tree / "Profiles/game.version"), newVersionFile);
    EXPECT_FALSE(fs::exists(tree / "bin/game.version"));
    EXPECT_EQ(Log().find("script error"), std::string::npos) << Log();

    // The installed launcher keeps running as any launcher would: end it.
    for (pid_t pid : ProcessesOf(tree / "bin/Launcher.exe")) ::kill(pid, SIGKILL);
    EXPECT_TRUE(WaitUntil([&] { return ProcessesOf(tree / "bin/Launcher.exe").empty(); }, 10000));
}

// A temporary folder too full for the new launcher (a small disk as $TMPDIR): the page
// says so and offers "Try again", and the failed attempt's folder is removed with it;
// the game is as it was.
TEST_F(ReinstallRoad, AFullTemporaryFolderIsToldWithTryAgainAndNoAttemptLeavesItsFolder) {
    if (!problem.empty()) SKIP_UNLESS_REQUIRED(problem);
    ASSERT_NO_FATAL_FAILURE(PublishAVersionTooOldToPatch());
    // Room for the launcher's torrent, none for the launcher.
    const std::string temporary = work / "small-tmp";
    SmallDisk disk(temporary, 256);
    if (!disk.Mounted()) SKIP_UNLESS_REQUIRED("a small disk needs root and a mount namespace");
    const auto downloads = [&] {
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(temporary)) count += entry.is_directory() ? 1 : 0;
        return count;
    };
    ASSERT_TRUE(StartTheLauncher({"TMPDIR=" + temporary}));
    ASSERT_TRUE(WaitForText(LogPath(), "page event Patching.OnAnswer", kPageMs)) << Diagnosis();
    AskReinstall("roadReinstall");
    ASSERT_TRUE(driver.Click("reinstallYes")) << Diagnosis();

    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        // The files' download of this attempt has begun (2701) and hits the full disk.
        ASSERT_TRUE(WaitForText(LogPath(), "page command 2701", 60000, attempt)) << Diagnosis();
        const std::string events = "page event Launcher.OnDiskSpaceError";
        int before = 0;
        for (std::size_t at = Log().find(events); at != std::string::npos; at = Log().find(events, at + 1)) ++before;
        ASSERT_TRUE(WaitForText(LogPath(), events, 60000, before + 1)) << Diagnosis();
        ASSERT_TRUE(WaitForTextKey("launcherUpdateStatus", "launcherupdate.diskspace")) << Diagnosis();
        ASSERT_TRUE(driver.WaitForShown("launcherUpdateRetry", kStepMs)) << Diagnosis();
        // The failed attempt's folder goes once the failure is told: the space is free.
        EXPECT_TRUE(WaitUntil([&] { return downloads() == 0; }, kStepMs)) << "the failed attempt's folder stays";
        if (attempt == 2) break;
        Photograph("launcher-diskfull");
        ASSERT_TRUE(ClickSelector("[data-locale=ru]")) << Diagnosis();
        ASSERT_TRUE(driver.WaitUntil("Texts.locale() === 'ru'", kStepMs)) << Diagnosis();
        Photograph("launcher-diskfull-ru");
        ASSERT_TRUE(ClickSelector("[data-locale=en]")) << Diagnosis();
        ASSERT_TRUE(driver.WaitUntil("Texts.locale() === 'en'", kStepMs)) << Diagnosis();
        ASSERT_TRUE(driver.Click("launcherUpdateRetry")) << Diagnosis();
    }

    ExitTheLauncher();
    EXPECT_EQ(downloads(), 0u) << "the last attempt's folder stays";
    EXPECT_EQ(ReadAll(tree / "data/Packs/world.pak"), kPack);
    EXPECT_EQ(Log().find("page command 2702"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("script error"), std::string::npos) << Log();
}

TEST_F(ReinstallRoad, DamagedLauncherFilesOfferTheReinstallTheCheckAlsoTheExitAndEscapeClosesTheQuestion) {
    if (!problem.empty()) SKIP_UNLESS_REQUIRED(problem);
    ASSERT_TRUE(Publish({"--current", "1.0.0", "--tree", "1.0.0=" + Snapshot("1.0.0")}));

    {
        SCOPED_TRACE("the running launcher's own program is damaged");
        WriteWholeFile(tree / "bin/Launcher.exe", build + "changed");
        ASSERT_EQ(::chmod((tree / "bin/Launcher.exe").c_str(), 0755), 0);
        ASSERT_NO_FATAL_FAILURE(StartAndRunTheFullCheck());
        ASSERT_TRUE(WaitForText(LogPath(), "page event FullCheck.OnSystemCrash", kStepMs)) << Diagnosis();
        EXPECT_TRUE(driver.WaitForShown("fullCheckExit", kStepMs)) << Diagnosis();
        EXPECT_FALSE(driver.IsShown("repairRun"));
        AskReinstall("fullCheckReinstall");
        Photograph("systemcrash-question");
        // Escape, as the player presses it in the window: the question closes.
        int x = 0, y = 0;
        Window window = 0;
        ASSERT_TRUE(FindWindowOfWidth(display, kLauncherWindowWidth, x, y, 0, &window));
        XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
        XFlush(display);
        PressChord(display, {"Escape"});
        EXPECT_TRUE(driver.WaitUntil("document.getElementById('reinstallConfirm').hidden", kStepMs)) << Diagnosis();
        Photograph("systemcrash");
        // The check's exit ends the launcher.
        ASSERT_TRUE(driver.Click("fullCheckExit")) << Diagnosis();
        EXPECT_EQ(WaitForLauncherExit(launcher, kStepMs), 0) << Diagnosis();
        EXPECT_EQ(Log().find("page command 2700"), std::string::npos) << Log();
        EXPECT_EQ(Log().find("script error"), std::string::npos) << Log();
    }
    {
        SCOPED_TRACE("a file of the launcher beside its program is damaged");
        WriteWholeFile(tree / "bin/Launcher.exe", build);
        WriteWholeFile(tree / "bin/launcher.pak", "damaged");
        ASSERT_NO_FATAL_FAILURE(StartAndRunTheFullCheck());
        ASSERT_TRUE(WaitForText(LogPath(), "page event FullCheck.OnComplete", kStepMs)) << Diagnosis();
        EXPECT_FALSE(driver.IsShown("fullCheckReinstall"));
        EXPECT_FALSE(driver.IsShown("repairReinstall"));
        ASSERT_TRUE(driver.WaitForShown("repairRun", kStepMs)) << Diagnosis();
        ASSERT_TRUE(driver.Click("repairRun")) << Diagnosis();
        ASSERT_TRUE(WaitForText(LogPath(), "page event Repair.OnLauncherRepair", kStepMs)) << Diagnosis();
        AskReinstall("repairReinstall");
        ASSERT_TRUE(driver.Click("reinstallNo")) << Diagnosis();
        EXPECT_TRUE(driver.WaitUntil("document.getElementById('reinstallConfirm').hidden", kStepMs)) << Diagnosis();
        Photograph("launcher-repair");

        // The Firewall tool: without firewalld's settings tool on the machine (the test
        // packages do not bring it) the page names the ports to admit.
        if (FindExecutableInPath("firewall-config").empty()) {
            ASSERT_TRUE(driver.Click("firewallOpen")) << Diagnosis();
            EXPECT_TRUE(driver.WaitForShown("firewallPorts", kStepMs)) << Diagnosis();
            EXPECT_NE(driver.Text("firewallPorts").find("6968"), std::string::npos) << driver.Text("firewallPorts");
            EXPECT_NE(driver.Text("firewallPorts").find("6978"), std::string::npos) << driver.Text("firewallPorts");
            Photograph("firewall-missing");
        }

        EXPECT_EQ(Log().find("page command 2700"), std::string::npos) << Log();
        EXPECT_EQ(Log().find("script error"), std::string::npos) << Log();
        ExitTheLauncher();
    }
}

TEST_F(ReinstallRoad, AGameFileThatCannotBeReplacedIsAskedAboutAndSkippingItEndsTheRepair) {
    if (!problem.empty()) SKIP_UNLESS_REQUIRED(problem);
    ASSERT_TRUE(Publish({"--current", "1.0.0", "--tree", "1.0.0=" + Snapshot("1.0.0")}));
    // A folder with a file in it where the pack belongs: no move or copy can replace it.
    fs::remove(tree / "data/Packs/world.pak");
    WriteWholeFile(tree / "data/Packs/world.pak/inside", "in the way");

    ASSERT_NO_FATAL_FAILURE(StartAndRunTheFullCheck());
    ASSERT_TRUE(WaitForText(LogPath(), "page event FullCheck.OnComplete", kStepMs)) << Diagnosis();
    ASSERT_TRUE(driver.WaitForShown("repairRun", kStepMs)) << Diagnosis();
    ASSERT_TRUE(driver.Click("repairRun")) << Diagnosis();
    ASSERT_TRUE(WaitForText(LogPath(), "page event Repair.OnLockedFile", 60000)) << Diagnosis();
    ASSERT_TRUE(driver.WaitForShown("repairSkip", kStepMs)) << Diagnosis();
    EXPECT_NE(driver.Text("repairLockedTarget").find("world.pak"), std::string::npos) << driver.Text("repairLockedTarget");
    Photograph("repair-locked");
    ASSERT_TRUE(driver.Click("repairSkip")) << Diagnosis();
    ASSERT_TRUE(WaitForText(LogPath(), "page event Repair.OnFail", kStepMs)) << Diagnosis();
    EXPECT_TRUE(driver.WaitUntil(
        "document.getElementById('repairStatus').getAttribute('data-text') === 'repair.fail.2.skipped'", kStepMs))
        << Diagnosis();
    EXPECT_TRUE(driver.WaitUntil("document.getElementById('repairLocked').hidden", kStepMs)) << Diagnosis();
    Photograph("repair-skipped");
    // The folder in the way is left as it was.
    EXPECT_EQ(ReadAll(tree / "data/Packs/world.pak/inside"), "in the way");
    EXPECT_NE(Log().find("page command 8000"), std::string::npos) << Log();
    ExitTheLauncher();
}
