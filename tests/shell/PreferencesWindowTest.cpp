// The preferences panel and the language switch in the real program on a private
// display: the panel opens from its tool, a changed field is applied and saved, the
// language switch turns the page English and is saved, and the defaults come back. The
// player's clicks go to the page's elements through the page driver preloaded into the
// program. Screenshots of the panel in both languages are saved under the build folder.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "shell/LauncherOnDisplay.h"
#include "support/PageDriver.h"
#include "support/PrivateXvfb.h"
#include "support/RequiredEnvironment.h"

namespace {

void Screenshot(Display* display, const std::string& path) {
    // The web process paints on its own time; the page changes just after the event.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(SaveScreenPng(display, path));
    std::cout << "screenshot: " << path << std::endl;
}

}  // namespace

TEST(PreferencesWindow, AppliesSwitchesLanguageAndResets) {
    PrivateXvfb xvfb;
    if (!xvfb.Start()) SKIP_UNLESS_REQUIRED("no Xvfb");
    GameTree tree;
    Display* display = XOpenDisplay(xvfb.Display().c_str());
    if (!display) SKIP_UNLESS_REQUIRED("cannot open " + xvfb.Display());
    WriteNoUpdateServerConfig(tree);
    const std::string cfg = tree / "Personal/Global.cfg";
    const std::string log = tree / "Personal/Logs/Launcher.log";
    ProcessHandle launcher = StartLauncher(tree, xvfb.Display(), {}, "",
                                           PageDriver::LauncherEnvironment(PAGE_DRIVER_AGENT_PATH, tree / "driver.sock"));
    ASSERT_TRUE(launcher.IsValid());
    PageDriver driver(tree / "driver.sock");

    // No locale is stored yet: the page picks its first language and saves it.
    int x = 0, y = 0;
    const bool shown = WaitForText(log, "page event Prefs.OnLoad", 15000) && FindLauncherWindow(display, x, y) &&
                       driver.WaitForClickable("prefsOpen", 10000);
    EXPECT_TRUE(shown) << driver.error() << "\n" << ReadAll(log) << ReadAll(tree / "stderr");
    if (shown) {
        EXPECT_NE(ReadAll(cfg).find("localization = \"ru\""), std::string::npos) << ReadAll(cfg);
        EXPECT_TRUE(driver.Click("prefsOpen")) << driver.error();
        EXPECT_TRUE(driver.WaitForShown("prefsPanel", 5000)) << driver.error();
        Screenshot(display, LAUNCHER_BUILD_DIR "/prefs-panel-ru.png");

        EXPECT_TRUE(driver.ClickSelector("#prefsForm [name=isGameMovementMouse]")) << driver.error();
        EXPECT_TRUE(driver.Click("prefsApply")) << driver.error();
        EXPECT_TRUE(WaitForText(log, "page event Prefs.OnApply", 5000)) << ReadAll(log);
        EXPECT_NE(ReadAll(cfg).find("use_move_by_click = 0"), std::string::npos) << ReadAll(cfg);

        EXPECT_TRUE(driver.ClickSelector("[data-locale=en]")) << driver.error();
        EXPECT_TRUE(WaitForText(cfg, "localization = \"en\"", 5000)) << ReadAll(cfg);
        Screenshot(display, LAUNCHER_BUILD_DIR "/prefs-panel-en.png");

        EXPECT_TRUE(driver.Click("prefsReset")) << driver.error();
        EXPECT_TRUE(WaitForText(log, "page event Prefs.OnReset", 5000)) << ReadAll(log);
        EXPECT_NE(ReadAll(cfg).find("use_move_by_click = 1"), std::string::npos) << ReadAll(cfg);
        EXPECT_TRUE(driver.Click("exit")) << driver.error();
    }
    EXPECT_EQ(WaitForLauncherExit(launcher, shown ? 8000 : 0), 0) << ReadAll(tree / "stderr").substr(0, 4000);
    XCloseDisplay(display);

    const std::string traffic = ReadAll(log);
    for (const char* line : {"page command 202", "page command 201", "page command 100"})
        EXPECT_NE(traffic.find(line), std::string::npos) << line << "\n" << traffic;
    EXPECT_EQ(traffic.find("script error"), std::string::npos) << traffic;
}
