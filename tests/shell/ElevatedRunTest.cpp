// The launcher that the elevated start runs as root, on the player's X display. It is
// handed nothing of the player's session, so after its run nothing of root's is left in
// the player's runtime, configuration, cache or data folders (GTK, GLib and dconf make
// folders in them), and root keeps its own settings in its own home. pkexec here is a
// stand-in that sets root's home and hands on everything else (more than a real pkexec
// keeps), so only the launcher's own start keeps root out of the player's folders.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/LauncherOnDisplay.h"
#include "shell/ProgramStarts.h"
#include "support/AnotherUser.h"
#include "support/PageDriver.h"
#include "support/PrivateXvfb.h"
#include "support/RequiredEnvironment.h"

namespace {

// Every entry below folder (the folder too) that is not the player's, by path.
std::vector<std::string> NotThePlayers(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code error;
    struct stat info {};
    if (lstat(folder.c_str(), &info) == 0 && info.st_uid != kAnotherUid) found.push_back(folder);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
        if (lstat(entry.path().c_str(), &info) == 0 && info.st_uid != kAnotherUid) found.push_back(entry.path());
    return found;
}

bool MakePlayersFolder(const std::string& path) {
    return mkdir(path.c_str(), 0700) == 0 && chown(path.c_str(), kAnotherUid, kAnotherUid) == 0;
}

}  // namespace

TEST(ElevatedRun, LeavesNothingOfRootsInThePlayersFolders) {
    if (!CanActAsAnotherUser()) SKIP_UNLESS_REQUIRED("only root can stand for the elevated launcher");
    PrivateXvfb xvfb;
    if (!xvfb.Start()) SKIP_UNLESS_REQUIRED("no Xvfb");
    Display* display = XOpenDisplay(xvfb.Display().c_str());
    if (!display) SKIP_UNLESS_REQUIRED("cannot open " + xvfb.Display());
    GameTree tree;
    WriteNoUpdateServerConfig(tree);

    // The player's session folders, and root's home as pkexec names it.
    ScopedTempFolder session;
    const std::string player = session / "player";
    const std::string rootHome = session / "root";
    ASSERT_TRUE(MakePlayersFolder(player));
    for (const char* folder : {"run", "config", "cache", "data"}) ASSERT_TRUE(MakePlayersFolder(player + "/" + folder));
    ASSERT_EQ(mkdir(rootHome.c_str(), 0700), 0);

    // The stand-in pkexec. Its PATH has no dbus-launch, so root starts no session bus of
    // its own for the display that would outlive the test.
    const std::string tools = session / "tools";
    ASSERT_EQ(mkdir(tools.c_str(), 0755), 0);
    std::ofstream(tools + "/pkexec") << "#!/bin/sh\nexport HOME=\"" << rootHome << "\" PATH=\"" << tools
                                     << "\"\nexec \"$@\"\n";
    ASSERT_EQ(chmod((tools + "/pkexec").c_str(), 0755), 0);
    const char* path = std::getenv("PATH");
    setenv("PATH", (tools + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
    setenv("DISPLAY", xvfb.Display().c_str(), 1);

    std::filesystem::create_directories(tree / "bin");
    std::filesystem::copy_file(LAUNCHER_EXE_PATH, tree / "bin/Launcher.exe");
    const std::optional<SpawnRequest> elevated = BuildElevatedStart(tree / "bin/Launcher.exe", false);
    ASSERT_TRUE(elevated);
    const std::vector<std::string> arguments(elevated->argv.begin() + 1, elevated->argv.end());
    // The page driver's socket lies in the game tree, none of the player's folders.
    std::vector<std::string> environment =
        PageDriver::LauncherEnvironment(PAGE_DRIVER_AGENT_PATH, tree / "driver.sock");
    environment.insert(environment.end(),
                       {"XDG_RUNTIME_DIR=" + player + "/run", "DBUS_SESSION_BUS_ADDRESS=unix:path=" + player + "/run/bus",
                        "XDG_CONFIG_HOME=" + player + "/config", "XDG_CACHE_HOME=" + player + "/cache",
                        "XDG_DATA_HOME=" + player + "/data", "XDG_STATE_HOME=" + player + "/data"});
    ProcessHandle launcher = StartLauncherAt(tree, elevated->program, xvfb.Display(), arguments, "", environment);
    setenv("PATH", path ? path : "/usr/bin:/bin", 1);
    ASSERT_TRUE(launcher.IsValid());

    int x = 0, y = 0;
    const bool shown = WaitForLauncherPage(display, tree, x, y);
    EXPECT_TRUE(shown);
    PageDriver driver(tree / "driver.sock");
    if (shown) {
        EXPECT_TRUE(driver.WaitForClickable("exit", 10000) && driver.Click("exit")) << driver.error();
    }
    EXPECT_EQ(WaitForLauncherExit(launcher, shown ? 8000 : 0), 0) << ReadAll(tree / "stderr").substr(0, 4000);
    XCloseDisplay(display);

    EXPECT_EQ(NotThePlayers(player), std::vector<std::string>{});
    // Root's window position went to root's own configuration folder.
    EXPECT_TRUE(std::filesystem::exists(rootHome + "/.config/Halvost/PatchSystem.ini"));
}
