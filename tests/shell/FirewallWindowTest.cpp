// The firewall dialog in the real program: a mock firewalld (python3-dbusmock) on a
// private system bus. With the ports closed the launcher asks first; the answer "allow"
// opens them, and the main window follows. A player's own launcher opens them itself,
// letting polkit ask for the password, and never starts itself as root. When polkit
// refuses, the second page reports it and lets the user go on. The buttons are clicked
// by id through the page driver preloaded into the program. Screenshots of both pages
// (Russian and English) are saved under the build folder.
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "shell/LauncherOnDisplay.h"
#include "support/AnotherUser.h"
#include "support/PageDriver.h"
#include "support/PrivateDbus.h"
#include "support/PrivateXvfb.h"
#include "support/RequiredEnvironment.h"

namespace {

const std::string kTemplate = LAUNCHER_TEST_DATA "/support/firewalld-mock.py";
constexpr int kDialogWidth = 641;
constexpr int kAskHeight = 300, kPostHeight = 139;
constexpr char kAskPage[] = "/Firewall.htm";
constexpr char kPostPage[] = "/FirewallPost.htm";

class FirewallWindowTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (launcher.IsValid()) WaitForLauncherExit(launcher, 0);
        if (display) XCloseDisplay(display);
    }

    // Starts the launcher against a firewalld with these parameters; false (with the
    // reason in problem) when a display, the bus or the mock cannot be had. A user other
    // than 0 is the player the launcher runs as: the whole tree is given to that user.
    bool Start(const std::string& parameters, const std::vector<std::string>& arguments, uid_t user = 0,
               std::vector<std::string> environment = {}) {
        if (!xvfb.Start() || !(display = XOpenDisplay(xvfb.Display().c_str()))) {
            problem = "no Xvfb";
            return false;
        }
        if (!bus.StartSystemBus() || !bus.StartMock(kTemplate, parameters, "org.fedoraproject.FirewallD1")) {
            problem = "no dbus-daemon or python3-dbusmock";
            return false;
        }
        WriteNoUpdateServerConfig(tree);
        if (user != 0 && !GiveTree(user)) {
            problem = "the tree cannot be given to the player";
            return false;
        }
        for (const std::string& entry : PageDriver::LauncherEnvironment(PAGE_DRIVER_AGENT_PATH, tree / "driver.sock"))
            environment.push_back(entry);
        launcher = StartLauncher(tree, xvfb.Display(), arguments, bus.Address(), environment, true, user);
        return launcher.IsValid();
    }

    bool GiveTree(uid_t user) {
        std::error_code error;
        if (lchown(tree.Root().c_str(), user, user) != 0) return false;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.Root(), error))
            if (lchown(entry.path().c_str(), user, user) != 0) return false;
        return !error;
    }

    // Whether firewalld holds the launcher's ports open at run time, for protocol.
    bool OpenNow(const char* protocol) {
        bool open = false;
        return bus.CallForBool("org.fedoraproject.FirewallD1", "/org/fedoraproject/FirewallD1",
                               "org.fedoraproject.FirewallD1.zone", "queryPort",
                               g_variant_new("(sss)", "public", "6968-6978", protocol), open) &&
               open;
    }

    // Waits for the dialog (the nth of the run, showing page) to have its texts in the
    // user's language, photographs it and presses its first button.
    void AnswerDialog(int nth, int height, const std::string& screenshot, const std::string& page) {
        int x = 0, y = 0;
        ASSERT_TRUE(WaitForWindowOfWidth(display, kDialogWidth, height, x, y, 15000))
            << Log() << ReadAll(tree / "stderr").substr(0, 4000);
        ASSERT_TRUE(WaitForText(tree / "Personal/Logs/Launcher.log", "firewall page event FWLocale.OnLoad", 10000, nth))
            << Log();
        // The page's answer to its language ends with the focus on its first button.
        ASSERT_TRUE(driver.WaitUntil("location.href.endsWith(" + ScriptString(page) +
                                         ") && document.activeElement === document.getElementById('accept')",
                                     10000))
            << driver.error();
        // The web process paints on its own time.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_TRUE(SaveScreenPng(display, screenshot));
        std::cout << "screenshot: " << screenshot << std::endl;
        ASSERT_TRUE(driver.Click("accept")) << driver.error();
    }

    // The main window follows; its exit button ends the program.
    void ExitFromMainWindow() {
        int x = 0, y = 0;
        ASSERT_TRUE(WaitForText(tree / "Personal/Logs/Launcher.log", "page event Launcher.OnFrameLoad", 15000)) << Log();
        ASSERT_TRUE(WaitForWindowOfWidth(display, kLauncherWindowWidth, 0, x, y, 5000));
        ASSERT_TRUE(driver.WaitForClickable("exit", 5000) && driver.Click("exit")) << driver.error();
        EXPECT_EQ(WaitForLauncherExit(launcher, 8000), 0) << Log() << ReadAll(tree / "stderr").substr(0, 4000);
    }

    std::string Log() const { return ReadAll(tree / "Personal/Logs/Launcher.log"); }

    PrivateXvfb xvfb;
    Display* display = nullptr;
    GameTree tree;
    PrivateDbus bus;
    ProcessHandle launcher;
    PageDriver driver{tree / "driver.sock"};
    std::string problem;
};

TEST_F(FirewallWindowTest, TheUserAllowsAndThePortsOpen) {
    if (!Start("{}", {})) SKIP_UNLESS_REQUIRED(problem);
    ASSERT_NO_FATAL_FAILURE(AnswerDialog(1, kAskHeight, LAUNCHER_BUILD_DIR "/firewall-ask.png", kAskPage));
    ASSERT_NO_FATAL_FAILURE(ExitFromMainWindow());
    EXPECT_NE(Log().find("firewall: ports 6968-6978 (TCP and UDP) admitted in zone public"), std::string::npos) << Log();
    EXPECT_NE(Log().find("firewall page command 77"), std::string::npos) << Log();
}

TEST_F(FirewallWindowTest, ThePlayersOwnLauncherOpensThePortsThroughPolkitAndNeverStartsItselfAsRoot) {
    if (!CanActAsAnotherUser()) SKIP_UNLESS_REQUIRED("only root can run the launcher as a player");
    // pkexec is at hand (a recorder), with env and a display: an elevated start would show.
    std::filesystem::create_directories(tree / "tools");
    std::filesystem::copy_file(ARGV_RECORDER_PATH, tree / "tools/pkexec");
    const char* path = std::getenv("PATH");
    const std::string pkexecRecord = tree / "pkexec.rec";
    // polkit lets this firewalld's changes through only when the caller lets it ask.
    if (!Start(R"({"agent": true})", {}, kAnotherUid,
               {"PATH=" + (tree / "tools") + ":" + (path ? path : "/usr/bin:/bin"), "ARGV_RECORDER_OUT=" + pkexecRecord,
                "HOME=" + tree.Root()}))
        SKIP_UNLESS_REQUIRED(problem);
    ASSERT_NO_FATAL_FAILURE(AnswerDialog(1, kAskHeight, LAUNCHER_BUILD_DIR "/firewall-ask-player.png", kAskPage));
    ASSERT_NO_FATAL_FAILURE(ExitFromMainWindow());
    EXPECT_NE(Log().find("firewall: ports 6968-6978 (TCP and UDP) admitted in zone public"), std::string::npos)
        << Log();
    EXPECT_TRUE(OpenNow("tcp"));
    EXPECT_TRUE(OpenNow("udp"));
    EXPECT_FALSE(std::filesystem::exists(pkexecRecord)) << "pkexec was started";
    struct stat log {};
    EXPECT_TRUE(lstat((tree / "Personal/Logs/Launcher.log").c_str(), &log) == 0 && log.st_uid == kAnotherUid)
        << "the launcher did not run as the player";
}

TEST_F(FirewallWindowTest, AChangePolkitRefusesIsReportedAndTheUserGoesOn) {
    // Both pages speak the user's language.
    std::ofstream(tree / "Personal/Global.cfg") << "localization = \"en\"\n";
    if (!Start(R"({"deny": true})", {})) SKIP_UNLESS_REQUIRED(problem);
    // A page that never came stops the test at once: the waits for the next would only add up.
    ASSERT_NO_FATAL_FAILURE(AnswerDialog(1, kAskHeight, LAUNCHER_BUILD_DIR "/firewall-ask-en.png", kAskPage));
    ASSERT_NO_FATAL_FAILURE(AnswerDialog(2, kPostHeight, LAUNCHER_BUILD_DIR "/firewall-post-en.png", kPostPage));
    ASSERT_NO_FATAL_FAILURE(ExitFromMainWindow());
    EXPECT_NE(Log().find("not admitted: addPort: NOT_AUTHORIZED"), std::string::npos) << Log();
}

}  // namespace
