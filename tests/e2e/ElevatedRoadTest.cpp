// The sample installation owned by root, as an administrator installs it for several
// players, and the real Launcher.exe started by a player (nobody, through setpriv): the
// player cannot write the game, so the launcher asks pkexec for an instance of itself as
// root. pkexec is a stand-in here, setuid root in the test's folder (see
// tools/stand-in-pkexec): it records its arguments and clears the environment as pkexec
// does. The player's launcher keeps the window and its page; the root instance opens no
// display and does the work, and the page shows what it does. Programs for the player run
// as the player. A program of the player's session publishes Gtk/Modules on the display,
// as any could, and no process of root's loads that module.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/SampleInstallRoad.h"
#include "shell/LauncherOnDisplay.h"
#include "support/AnotherUser.h"
#include "support/ProcessScan.h"
#include "support/ViewableWindow.h"
#include "support/RequiredEnvironment.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDownloadMs = 120000;
constexpr int kSampleGameWidth = 420;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Every start the stand-in recorded: its arguments.
std::vector<std::vector<std::string>> PkexecStarts(const std::string& record) {
    std::vector<std::vector<std::string>> starts(1);
    for (const std::string& line : Lines(ReadAll(record))) {
        if (line.empty()) starts.emplace_back();
        else starts.back().push_back(line);
    }
    starts.pop_back();
    return starts;
}

// Every entry below folder (the folder too) that is not the player's, by path.
std::vector<std::string> NotThePlayers(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code error;
    struct stat info {};
    if (lstat(folder.c_str(), &info) == 0 && info.st_uid != kAnotherUid) found.push_back(folder);
    for (const auto& entry : fs::recursive_directory_iterator(folder, error))
        if (lstat(entry.path().c_str(), &info) == 0 && info.st_uid != kAnotherUid) found.push_back(entry.path());
    return found;
}

// A "uid=U euid=E pid=P" field of a line of the module's record, or of a status line.
std::string Field(const std::string& line, const std::string& name) {
    const std::size_t at = line.find(name + "=");
    if (at == std::string::npos) return std::string();
    const std::size_t start = at + name.size() + 1;
    return line.substr(start, line.find_first_of(" )", start) - start);
}

// The line of /proc/PID/status that starts with name, without it.
std::string StatusLine(pid_t pid, const std::string& name) {
    for (const std::string& line : Lines(ReadAll("/proc/" + std::to_string(pid) + "/status")))
        if (line.rfind(name + ":", 0) == 0) {
            std::string value = line.substr(name.size() + 2);
            while (!value.empty() && value.back() == ' ') value.pop_back();
            return value;
        }
    return std::string();
}

// Owns the display's XSETTINGS and publishes one string setting, as a settings daemon
// of the player's session does.
bool PublishXSetting(Display* display, const std::string& name, const std::string& value) {
    const auto pad = [](std::string& bytes) {
        while (bytes.size() % 4) bytes.push_back('\0');
    };
    const auto card32 = [](std::string& bytes, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    std::string data;
    data.push_back('\0');  // LSBFirst
    data.append(3, '\0');
    card32(data, 1);  // serial
    card32(data, 1);  // one setting
    data.push_back('\1');  // a string
    data.push_back('\0');
    data.push_back(static_cast<char>(name.size() & 0xFF));
    data.push_back(static_cast<char>(name.size() >> 8));
    data += name;
    pad(data);
    card32(data, 0);  // changed at serial 0
    card32(data, static_cast<std::uint32_t>(value.size()));
    data += value;
    pad(data);

    const Window root = DefaultRootWindow(display);
    const Window owner = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = XInternAtom(display, "_XSETTINGS_S0", False);
    const Atom settings = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
    XChangeProperty(display, owner, settings, settings, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    XSetSelectionOwner(display, selection, owner, CurrentTime);
    if (XGetSelectionOwner(display, selection) != owner) return false;
    XEvent manager{};
    manager.xclient.type = ClientMessage;
    manager.xclient.window = root;
    manager.xclient.message_type = XInternAtom(display, "MANAGER", False);
    manager.xclient.format = 32;
    manager.xclient.data.l[0] = CurrentTime;
    manager.xclient.data.l[1] = static_cast<long>(selection);
    manager.xclient.data.l[2] = static_cast<long>(owner);
    XSendEvent(display, root, False, StructureNotifyMask, &manager);
    XSync(display, False);
    return true;
}

// A shown top-level window with that title (its _NET_WM_NAME), with its place and size.
struct Placed {
    int x = 0, y = 0, width = 0, height = 0;
};

bool FindWindowTitled(Display* display, Window window, const std::string& title, Placed& placed) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
        const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
        const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
                Success &&
            data) {
            const bool same = std::string(reinterpret_cast<const char*>(data), count) == title;
            XFree(data);
            Window child = 0;
            if (same && XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &placed.x, &placed.y,
                                              &child)) {
                placed.width = attributes.width;
                placed.height = attributes.height;
                return true;
            }
        }
    }
    Window rootOut = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &rootOut, &parent, &children, &count)) return false;
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i) found = FindWindowTitled(display, children[i], title, placed);
    if (children) XFree(children);
    return found;
}

bool WaitForWindowTitled(Display* display, const std::string& title, int boundMs, Placed& placed) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    // The window of the road before the question (the page, the elevated instance's
    // start) closes while the search walks the display's windows.
    const IgnoringVanishedWindows vanishing(display);
    while (!FindWindowTitled(display, DefaultRootWindow(display), title, placed)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The question's two buttons fill its bottom row: the declining one on the left.
void ClickAnswer(Display* display, const Placed& dialog, bool accept) {
    Click(display, dialog.x + dialog.width * (accept ? 3 : 1) / 4, dialog.y + dialog.height - 16);
}

class ElevatedRoad : public SampleInstallRoad {
protected:
    void SetUp() override {
        xvfb.auditLog = work / "x-clients.log";
        SampleInstallRoad::SetUp();
        if (!problem.empty()) return;
        if (!CanActAsAnotherUser()) {
            problem = "only root can lay out a game of root's and run the launcher as a player";
            return;
        }
        // The game as an administrator installs it: root's, closed to others. The test's
        // folders above it are root's and open to be entered.
        std::error_code error;
        for (const std::string& folder : {tree.Root(), work.Path(), session.Root()}) chmod(folder.c_str(), 0755);
        // Links stay as they are: a mode changed through one would change what it leads to,
        // which may lie outside the tree.
        for (const auto& entry : fs::recursive_directory_iterator(tree.Root(), error)) {
            if (entry.is_symlink(error)) continue;
            fs::permissions(entry.path(), fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove | fs::perm_options::nofollow, error);
        }
        // The player's session: its folder holds the page driver's socket and the
        // launcher's own runtime folder and home.
        for (const char* folder : {"run", "home"}) fs::create_directories(session / folder);
        chmod((session / "run").c_str(), 0700);
        for (const std::string& path : {session.Root(), session / "run", session / "home"})
            if (lchown(path.c_str(), kAnotherUid, kAnotherUid) != 0) problem = "cannot give the session to the player";
        // pkexec's stand-in, setuid root, with a home for root of its own.
        fs::create_directories(work / "pkexec/root-home");
        fs::copy_file(STAND_IN_PKEXEC_PATH, work / "pkexec/pkexec");
        if (chmod((work / "pkexec/pkexec").c_str(), 04755) != 0) problem = "cannot make the stand-in setuid";
        // It serves the player alone.
        std::ofstream(work / "pkexec/caller") << kAnotherUid << "\n";
        // The module a program of the player's session names in Gtk/Modules.
        fs::create_directories(work / "probe");
        fs::copy_file(GTK_MODULE_PROBE_PATH, module);
        std::ofstream(module + ".log").close();
        chmod((module + ".log").c_str(), 0666);
    }

    // The installation's launcher, started by the player.
    bool StartAsThePlayer(const std::vector<std::string>& extra = {}, bool withPkexec = true) {
        std::vector<std::string> environment =
            PageDriver::LauncherEnvironment(PAGE_DRIVER_AGENT_PATH, session / "driver.sock");
        const char* path = std::getenv("PATH");
        environment.push_back("PATH=" + (withPkexec ? work / "pkexec:" : std::string()) + (path ? path : "/usr/bin:/bin"));
        environment.push_back("XDG_RUNTIME_DIR=" + (session / "run"));
        environment.push_back("HOME=" + (session / "home"));
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
            environment.push_back(std::string(variable) + "=" + (session / "home"));
        environment.insert(environment.end(), extra.begin(), extra.end());
        launcher = StartLauncherAt(session, tree / "bin/Launcher.exe", xvfb.Display(), {}, "", environment, false,
                                   kAnotherUid);
        if (!launcher.IsValid()) problem = "the launcher did not start";
        return launcher.IsValid();
    }

    std::string PkexecRecord() const { return work / "pkexec/pkexec.args"; }

    // The page driver runs in the player's launcher, which may not write the build folder.
    void Photograph(const std::string& state) {
        const std::string shot = session / "shot.png";
        const std::string path = LAUNCHER_BUILD_DIR "/e2e-" + state + ".png";
        EXPECT_TRUE(driver.Snapshot(shot)) << driver.error();
        std::error_code error;
        fs::copy_file(shot, path, fs::copy_options::overwrite_existing, error);
        std::cout << "screenshot: " << path << std::endl;
    }

    std::string Diagnosis() {
        std::string state = "the player's launcher runs";
        if (launcher.IsValid() && launcher.Poll() == ProcessState::Ended && launcher.EndedStatus())
            state = "the player's launcher ended with " + std::to_string(launcher.EndedStatus()->ShellCode());
        return state + "\n" + SampleInstallRoad::Diagnosis();
    }

    // Every process that loaded the module, and every client of the display but the
    // test's own, by uid.
    std::vector<std::string> RootsOnTheDisplay() const {
        std::vector<std::string> found;
        for (const std::string& line : Lines(ReadAll(module + ".log")))
            if (Field(line, "uid") == "0" || Field(line, "euid") == "0") found.push_back("module: " + line);
        for (const std::string& line : Lines(ReadAll(work / "x-clients.log")))
            if (line.find("connected from") != std::string::npos && Field(line, "uid") == "0" &&
                Field(line, "pid") != std::to_string(getpid()))
                found.push_back("display: " + line);
        return found;
    }

    std::string module = work / "probe/libgtk-module-probe.so";
};

TEST_F(ElevatedRoad, RootRunsTheUpdateWithoutADisplayThePlayersWindowShowsItAndPlayRunsAsThePlayer) {
    if (!problem.empty()) SKIP_UNLESS_REQUIRED(problem);
    // 1.0.1 changes the notes; the update comes with the sample applier.
    const std::string from = Snapshot("1.0.0");
    const std::string to = Snapshot("1.0.1");
    std::ofstream(to + "/bin/README", std::ios::app) << "1.0.1: the next release.\n";
    std::string payload;
    ASSERT_TRUE(MakeSamplePatch(from, to, payload));
    ASSERT_TRUE(Publish({"--current", "1.0.1", "--old-version", "0.9.0", "--tree", "1.0.0=" + from, "--tree",
                         "1.0.1=" + to, "--patch", "1.0.0,1.0.1," + payload, "--applier", SAMPLE_APPLIER_PATH}));
    ASSERT_TRUE(PublishXSetting(display, "Gtk/Modules", module));
    ASSERT_TRUE(StartAsThePlayer()) << problem;
    const std::string log = LogPath();

    // pkexec runs the launcher itself, and nothing else.
    ASSERT_TRUE(WaitForText(PkexecRecord(), "-UAC", kPageMs)) << Diagnosis();
    EXPECT_EQ(PkexecStarts(PkexecRecord()),
              (std::vector<std::vector<std::string>>{{fs::canonical(tree / "bin/Launcher.exe").string(), "-UAC"}}));

    // The root instance's events reach the player's page: the road finds the update and
    // downloads it; the root instance writes the game's log.
    ASSERT_TRUE(WaitForText(log, "page event Launcher.OnFrameLoad", kPageMs)) << Diagnosis();
    EXPECT_EQ(RootsOnTheDisplay(), std::vector<std::string>{});
    ASSERT_TRUE(WaitForText(log, "page event Patching.OnAnswer", kStepMs)) << Diagnosis();
    ASSERT_TRUE(driver.WaitForShown("patchInstall", kDownloadMs)) << Diagnosis();
    Photograph("elevated-install-due");
    struct stat info {};
    ASSERT_EQ(stat(log.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);

    // Install: root's applier brings the game to 1.0.1 and starts the launcher again, as
    // root; that launcher relays to the same window of the player's, which opens again.
    ASSERT_TRUE(driver.Click("patchInstall")) << Diagnosis();
    ASSERT_TRUE(driver.WaitUntil("document.getElementById('installedVersion').innerText.trim() === '1.0.1'",
                                 kDownloadMs))
        << Diagnosis();
    EXPECT_TRUE(ReadAll(tree / "bin/README") == ReadAll(to + "/bin/README"));
    EXPECT_EQ(PkexecStarts(PkexecRecord()).size(), 1u);
    Photograph("elevated-installed");
    // The preferences list the modes of the player's display, which root never opened.
    EXPECT_TRUE(WaitForText(log, "page event Prefs.OnLoad", kStepMs)) << Diagnosis();

    // A file damaged behind the launcher's back is found and repaired through root.
    const std::string intact = ReadAll(tree / "bin/README");
    std::ofstream(tree / "bin/README", std::ios::app) << "damaged";
    ASSERT_TRUE(driver.WaitForClickable("fullCheckRun", kStepMs)) << Diagnosis();
    ASSERT_TRUE(driver.Click("fullCheckRun")) << Diagnosis();
    ASSERT_TRUE(WaitForText(log, "page event FullCheck.OnComplete", kStepMs)) << Diagnosis();
    ASSERT_TRUE(driver.WaitForClickable("repairRun", kStepMs)) << Diagnosis();
    ASSERT_TRUE(driver.Click("repairRun")) << Diagnosis();
    ASSERT_TRUE(WaitForText(log, "page event Repair.OnSuccess", kDownloadMs)) << Diagnosis();
    EXPECT_EQ(ReadAll(tree / "bin/README"), intact);
    Photograph("elevated-repaired");

    // Play: the game runs as the player, with the player's display.
    if (driver.IsShown("gamePassword")) {
        EXPECT_TRUE(driver.Fill("gamePassword", "secret")) << Diagnosis();
    }
    ASSERT_TRUE(driver.Click("gamePlay")) << Diagnosis();
    ASSERT_TRUE(WaitForText(log, "page event Game.OnRun", kStepMs)) << Diagnosis();
    int gameX = 0, gameY = 0;
    EXPECT_TRUE(WaitForWindowOfWidth(display, kSampleGameWidth, 0, gameX, gameY, kStepMs));
    const std::vector<pid_t> games = ProcessesOf(gameName);
    ASSERT_FALSE(games.empty());
    const std::string player = std::to_string(kAnotherUid);
    for (pid_t game : games) {
        EXPECT_EQ(StatusLine(game, "Uid"), player + "\t" + player + "\t" + player + "\t" + player);
        EXPECT_EQ(StatusLine(game, "Gid"), player + "\t" + player + "\t" + player + "\t" + player);
        EXPECT_EQ(StatusLine(game, "Groups"), player);
    }
    Photograph("elevated-game-started");

    // The module loaded into the player's own launcher (its session's choice), and into
    // no process of root's; no process of root's but the test's own met the display.
    EXPECT_NE(ReadAll(module + ".log").find("euid=" + player), std::string::npos) << ReadAll(module + ".log");
    EXPECT_EQ(RootsOnTheDisplay(), std::vector<std::string>{});

    // The window's exit ends the player's launcher and the root instance with it.
    ExitTheLauncher();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ProcessesOf(tree / "bin/Launcher.exe").empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(ProcessesOf(tree / "bin/Launcher.exe").empty());
    EXPECT_EQ(Log().find("script error"), std::string::npos) << Log();
    // Root kept to its own folders: nothing of root's in the player's session.
    for (const char* folder : {"run", "home"}) EXPECT_EQ(NotThePlayers(session / folder), std::vector<std::string>{});
    // Both launchers, and the programs of root's, write their stderr where the test reads it.
    EXPECT_EQ(ReadAll(session / "stderr").find("Sanitizer"), std::string::npos) << ReadAll(session / "stderr");
}

TEST_F(ElevatedRoad, NoElevatedInstanceIsToldWithTryAgainAndExitInThePlayersLanguage) {
    if (!problem.empty()) SKIP_UNLESS_REQUIRED(problem);
    ASSERT_TRUE(Publish({"--current", "1.0.0", "--tree", "1.0.0=" + Snapshot("1.0.0")}));

    // The password prompt dismissed, in Russian: Try again asks pkexec once more, and the
    // window comes.
    std::ofstream(tree / "Personal/Global.cfg") << "launcherLogin = \"player\"\nlocalization = \"ru\"\n";
    std::ofstream(work / "pkexec/cancel").close();
    ASSERT_TRUE(StartAsThePlayer()) << problem;
    Placed question;
    ASSERT_TRUE(WaitForWindowTitled(display, "Бренник Онлайн", kPageMs, question)) << Diagnosis();
    EXPECT_TRUE(SaveScreenshot(display, "e2e-elevated-cancelled-ru.png"));
    fs::remove(work / "pkexec/cancel");
    // A click may come before the dialog takes input; it is given again until pkexec runs.
    for (int attempt = 0; attempt < 5 && PkexecStarts(PkexecRecord()).size() < 2; ++attempt) {
        ClickAnswer(display, question, true);
        WaitForText(PkexecRecord(), "-UAC", 3000, 2);
    }
    ASSERT_TRUE(WaitForText(LogPath(), "page event Launcher.OnFrameLoad", kPageMs)) << Diagnosis();
    EXPECT_EQ(PkexecStarts(PkexecRecord()).size(), 2u);
    ExitTheLauncher();

    // In English, without pkexec at all: Exit ends the launcher.
    std::ofstream(tree / "Personal/Global.cfg") << "launcherLogin = \"player\"\nlocalization = \"en\"\n";
    ASSERT_TRUE(StartAsThePlayer({}, false)) << problem;
    ASSERT_TRUE(WaitForWindowTitled(display, "Brennic Online", kPageMs, question)) << Diagnosis();
    EXPECT_TRUE(SaveScreenshot(display, "e2e-elevated-no-pkexec-en.png"));
    // A click may come before the dialog takes input; it is given again until it ends.
    int code = -1;
    for (int attempt = 0; attempt < 5 && launcher.WaitForExit(0, &code) != WaitResult::Exited; ++attempt) {
        ClickAnswer(display, question, false);
        if (launcher.WaitForExit(3000, &code) == WaitResult::Exited) break;
    }
    EXPECT_EQ(code, 0) << Diagnosis();
    EXPECT_EQ(PkexecStarts(PkexecRecord()).size(), 2u);
}

}  // namespace
