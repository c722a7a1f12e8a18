#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>
#include <unistd.h>

#include "base/runtime/NamedMutex.h"
#include "base/runtime/StrUtil.h"
#include "platform/process/ProcessHandle.h"
#include "platform/process/ProcessSpawn.h"
#include "shell/LauncherOnDisplay.h"
#include "support/AnotherUser.h"
#include "support/ArgvRecord.h"
#include "support/GameTree.h"
#include "support/OwnedTree.h"
#include "shell/InstallationLock.h"
#include "support/PrivateXvfb.h"
#include "support/RequiredEnvironment.h"

namespace {

void InstallLauncher(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::copy_file(LAUNCHER_EXE_PATH, path, std::filesystem::copy_options::overwrite_existing);
}

// Runs the program at path with its stderr in a file; as that user, when not 0.
int RunInstalledLauncher(const std::string& path, const std::vector<std::string>& args, const std::string& errFile,
                         uid_t user = 0) {
    std::vector<std::string> argv = {path};
    if (user != 0) {
        const std::string id = std::to_string(user);
        argv = {FindExecutableInPath("setpriv"), "--reuid=" + id, "--regid=" + id, "--clear-groups", "--", path};
    }
    argv.insert(argv.end(), args.begin(), args.end());
    // The child's stderr goes to the file for the duration of the spawn.
    const int saved = dup(2);
    const int err = open(errFile.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
    dup2(err, 2);
    const pid_t pid = SpawnProcess({argv[0], argv, "/"});
    dup2(saved, 2);
    close(saved);
    close(err);
    ProcessHandle child = ProcessHandle::Open(pid);
    int code = -1;
    if (child.WaitForExit(30000, &code) != WaitResult::Exited) {
        child.Kill();
        child.WaitForExit(10000);
        return -1;
    }
    return code;
}

// Runs a copy of the real program at path with its stderr in a file.
int RunLauncher(const std::string& path, const std::vector<std::string>& args, const std::string& errFile) {
    InstallLauncher(path);
    return RunInstalledLauncher(path, args, errFile);
}

struct LauncherRun : ::testing::Test {
    GameTree tree;
    void SetUp() override {
        setenv("XDG_RUNTIME_DIR", tree.Root().c_str(), 1);
        // These runs check the start-up itself: no window, even on a desktop.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        // Nor the machine's own firewall service.
        setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (tree / "no-system-bus")).c_str(), 1);
    }
    void TearDown() override { unsetenv("XDG_RUNTIME_DIR"); }
    std::string Stderr() const {
        std::string text;
        ReadWholeFile(tree / "stderr", text);
        return text;
    }
};

TEST_F(LauncherRun, FromItsBinFolderRunsThroughAndEndsWithZero) {
    WriteWholeFile(tree / "Profiles/Launcher.cfg", "hostIP = \"127.0.0.1\"\nhostPort = 8090\n");
    EXPECT_EQ(RunLauncher(tree / "BIN/Launcher.exe", {"-authkey", "k"}, tree / "stderr"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(tree / "Patches"));
    EXPECT_NE(Stderr().find("127.0.0.1:8090"), std::string::npos) << Stderr();
}

TEST_F(LauncherRun, OutsideABinFolderItEndsQuietlyUnlessUpdating) {
    EXPECT_EQ(RunLauncher(tree / "Other/Launcher.exe", {}, tree / "stderr"), 0);
    EXPECT_EQ(Stderr(), "");
    EXPECT_EQ(RunLauncher(tree / "Other/Launcher.exe", {"-update", tree.Root()}, tree / "stderr"), 0);
    EXPECT_NE(Stderr().find("Launcher.exe"), std::string::npos);
}

// The launcher's paths travel as text: a folder whose name holds a byte that is no part
// of a UTF-8 character led the update elsewhere (a second folder, U+FFFD in its name,
// was made beside the game's). Such a folder is refused at once, named so that the
// player can find it, and nothing is made beside it.
TEST_F(LauncherRun, AGameFolderWhoseNameIsNotUtf8IsRefusedByNameAndNothingIsMadeBesideIt) {
    const std::string parent = tree / "Games";
    const std::string game = parent + "/Jeux-\xE9t\xE9";  // Latin-1, as an old archive unpacks it
    WriteWholeFile(game + "/Profiles/Launcher.cfg", "hostIP = \"127.0.0.1\"\nhostPort = 9\n");
    EXPECT_EQ(RunLauncher(game + "/bin/Launcher.exe", {}, tree / "stderr"), 0);
    const std::string said = Stderr();
    EXPECT_NE(said.find(parent + "/Jeux-\\xE9t\\xE9:"), std::string::npos) << said;
    EXPECT_EQ(said.find("no display to open the window on"), std::string::npos) << said;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(parent)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Jeux-\xE9t\xE9"});
}

// A plan that an applier still works on is its own: a launcher started meanwhile leaves
// it, and what the applier's replacements have under way, alone. Once the applier has
// ended, the plan is taken out of the way, and so are the temporary files that cut-short
// replacements left in the folders the launcher writes.
TEST_F(LauncherRun, WhileAnApplierHoldsTheLockThePlanAndTemporaryFilesStayAndAfterItTheyGo) {
    WriteWholeFile(tree / "Profiles/Launcher.cfg", "hostIP = \"127.0.0.1\"\nhostPort = 9\n");
    InstallLauncher(tree / "bin/Launcher.exe");
    const std::vector<std::string> left = {
        "bin/.Launcher.exe.launcher-Ab3dE6", "Profiles/.game.version.launcher-q1W2e3",
        "Personal/.Global.cfg.launcher-zzzzzz", "Personal/Logs/.Launcher.log.launcher-A1b2C3",
        "Patches/.Patches.torrent.launcher-000000"};
    // The player's own files of a similar name, and one where the launcher writes nothing.
    const std::vector<std::string> kept = {"bin/.Launcher.exe.launcher-Ab3dE", "bin/Launcher.exe.launcher-Ab3dE6",
                                           "Personal/.Global.cfg.backup", "Profiles/.game.version.q1W2e3",
                                           "data/.World.pak.launcher-Ab3dE6"};
    for (const std::string& name : left) WriteWholeFile(tree / name, "cut short");
    for (const std::string& name : kept) WriteWholeFile(tree / name, "the player's");
    WriteWholeFile(tree / "Patches/patching.cmd", "the applier's plan");
    {
        NamedMutex applier(InstallationLockName(StrUtil::ToWide(String(tree.Root().c_str()))).c_str(), 0, 0);
        ASSERT_TRUE(applier.IsOwned());
        EXPECT_EQ(RunInstalledLauncher(tree / "bin/Launcher.exe", {}, tree / "stderr"), 0);
        EXPECT_NE(Stderr().find("no display to open the window on"), std::string::npos) << Stderr();
        EXPECT_TRUE(std::filesystem::exists(tree / "Patches/patching.cmd"));
        for (const std::string& name : left) EXPECT_TRUE(std::filesystem::exists(tree / name)) << name;
    }
    EXPECT_EQ(RunInstalledLauncher(tree / "bin/Launcher.exe", {}, tree / "stderr"), 0);
    EXPECT_NE(Stderr().find("no display to open the window on"), std::string::npos) << Stderr();
    EXPECT_FALSE(std::filesystem::exists(tree / "Patches/patching.cmd"));
    for (const std::string& name : left) EXPECT_FALSE(std::filesystem::exists(tree / name)) << name;
    for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::exists(tree / name)) << name;
}

// A game as an administrator installs it for several players: every folder root's,
// 0755, below a sticky folder of root's (as /tmp). Its base holds what lies outside the
// game: other users' folders, and the files an attack aims at.
struct InstalledGame {
    ScopedTempFolder temp;
    std::string base = std::filesystem::canonical(temp.Path()).string();
    std::string game;

    explicit InstalledGame(const std::string& at = "game") : game(base + "/" + at) {}
    bool Install() const {
        // Open to players as a system's folders are.
        if (chmod(base.c_str(), 0755) != 0) return false;
        for (const char* folder : {"bin", "Profiles", "Personal/Logs", "Patches/Patch_1-2", "data/Packs",
                                   "data/maps/north"})
            if (!MakeOwnedFolder(game + "/" + folder, 0755)) return false;
        InstallLauncher(game + "/bin/Launcher.exe");
        return WriteWholeFile(game + "/Profiles/Launcher.cfg", "hostIP = \"127.0.0.1\"\nhostPort = 9\n") &&
               MakeOwnedFolder(base + "/outside", 0755) &&
               MakeOwnedFile(base + "/outside/victim.pak", "another user's", 0644, kAnotherUid);
    }
    std::string Launcher() const { return game + "/bin/Launcher.exe"; }
};

// Each row: what another user can change, and the attack of that user laid out in it.
// The root launcher refuses before it writes anything: it names the folder and its
// owner, and nothing in the game or outside it changes (no log, no lock, no patches
// folder, nothing deleted or written through a link).
struct RefusedTree {
    const char* name;
    const char* gameAt;
    std::function<bool(const InstalledGame&)> layOut;
    const char* faultAt;  // below the base
    const char* owner;
    const char* alsoSaid = "";  // what else the message must say
};

const RefusedTree kRefusedTrees[] = {
    {"Patches/ is another user's", "game",
     [](const InstalledGame& g) {
         const std::string patches = g.game + "/Patches";
         return MakeOwnedFolder(patches, 0755, kAnotherUid) &&
                MakeOwnedFolder(patches + "/Patch_1-2", 0755, kAnotherUid) &&
                MakeOwnedLink(g.base + "/outside/victim.pak", patches + "/Patch_1-2/World.pak", kAnotherUid) &&
                MakeOwnedLink(g.base + "/outside", patches + "/BrennicRepair", kAnotherUid) &&
                MakeOwnedLink(g.base + "/outside/victim.pak", patches + "/patching.cmd", kAnotherUid);
     },
     "game/Patches", "nobody (uid 65534)"},
    {"Personal/Logs is another user's", "game",
     [](const InstalledGame& g) {
         return MakeOwnedFolder(g.game + "/Personal/Logs", 0755, kAnotherUid) &&
                MakeOwnedLink(g.base + "/outside/victim.pak", g.game + "/Personal/Logs/Launcher.log", kAnotherUid);
     },
     "game/Personal/Logs", "nobody (uid 65534)"},
    {"Personal/ is another user's, and its Logs a link into their folder", "game",
     [](const InstalledGame& g) {
         std::filesystem::remove_all(g.game + "/Personal");
         return MakeOwnedFolder(g.game + "/Personal", 0755, kAnotherUid) &&
                MakeOwnedFolder(g.base + "/outside/theirs", 0755, kAnotherUid) &&
                MakeOwnedFile(g.base + "/outside/theirs/Launcher.log", "their log", 0644, kAnotherUid) &&
                MakeOwnedLink(g.base + "/outside/theirs", g.game + "/Personal/Logs", kAnotherUid);
     },
     "game/Personal", "nobody (uid 65534)"},
    {"a deep data/ folder is open to others", "game",
     [](const InstalledGame& g) {
         return MakeOwnedFolder(g.game + "/data/maps/north", 0777) &&
                MakeOwnedLink(g.base + "/outside/victim.pak", g.game + "/data/maps/north/north.map", kAnotherUid);
     },
     "game/data/maps/north", "root (uid 0)"},
    {"a folder is open to its group, which has another member", "game",
     [](const InstalledGame& g) {
         return MakeOwnedFolder(g.game + "/data/Packs", 0775, 0, kAnotherUid) &&
                MakeOwnedLink(g.base + "/outside/victim.pak", g.game + "/data/Packs/World.pak", kAnotherUid);
     },
     "game/data/Packs", "root (uid 0)"},
    {"the game root's parent is another user's, who put in a tree of links", "home/game",
     [](const InstalledGame& g) {
         // Patches stands for a link to "/", and the demo marker names a folder there.
         std::filesystem::remove_all(g.game + "/Patches");
         return MakeOwnedFolder(g.base + "/outside/slash/opt", 0755) &&
                MakeOwnedFile(g.base + "/outside/slash/opt/program", "keep", 0644) &&
                MakeOwnedLink(g.base + "/outside/slash", g.game + "/Patches") &&
                MakeOwnedFile(g.game + "/bin/demo.old", "opt", 0644) &&
                ::lchown((g.base + "/home").c_str(), kAnotherUid, kAnotherUid) == 0;
     },
     "home", "nobody (uid 65534)"},
    {"root's link data/Packs leads into another user's folder", "game",
     [](const InstalledGame& g) {
         std::filesystem::remove_all(g.game + "/data/Packs");
         return MakeOwnedFolder(g.base + "/outside/theirs", 0755, kAnotherUid) &&
                MakeOwnedLink(g.base + "/outside/victim.pak", g.base + "/outside/theirs/World.pak", kAnotherUid) &&
                MakeOwnedLink(g.base + "/outside/theirs", g.game + "/data/Packs");
     },
     "outside/theirs", "nobody (uid 65534)"},
    {"Profiles/Launcher.cfg is another user's, who names an update server of their own", "game",
     [](const InstalledGame& g) {
         return MakeOwnedFile(g.game + "/Profiles/Launcher.cfg", "hostIP = \"203.0.113.9\"\nhostPort = 80\n", 0644,
                              kAnotherUid);
     },
     "game/Profiles/Launcher.cfg", "nobody (uid 65534)"},
    {"Personal/Global.cfg is open to its group, which has another member", "game",
     [](const InstalledGame& g) {
         const std::string settings = g.game + "/Personal/Global.cfg";
         return MakeOwnedFile(settings, "launcherLogin = \"theirs\"\n", 0664) &&
                ::chown(settings.c_str(), 0, kAnotherUid) == 0;
     },
     "game/Personal/Global.cfg", "root (uid 0)", "-rw-rw-r--"},
    {"Profiles/Launcher.cfg has a second name in another user's folder", "game",
     [](const InstalledGame& g) {
         return MakeOwnedFolder(g.base + "/outside/theirs", 0755, kAnotherUid) &&
                ::link((g.game + "/Profiles/Launcher.cfg").c_str(), (g.base + "/outside/theirs/server.cfg").c_str()) == 0;
     },
     "game/Profiles/Launcher.cfg", "root (uid 0)", " 2 "},
    {"the game root hands another user write access to what is made in it (default ACL)", "game",
     [](const InstalledGame& g) {
         std::filesystem::remove_all(g.game + "/Patches");
         return SetAcl(g.game, "u::rwx,u:65534:rwx,g::r-x,m::rwx,o::r-x", AclKind::Default);
     },
     "game", "root (uid 0)", "default:user:nobody:rwx"},
    {"an ACL lets another user write Patches/", "game",
     [](const InstalledGame& g) {
         return SetAcl(g.game + "/Patches", "u::rwx,u:65534:rwx,g::r-x,m::rwx,o::r-x") &&
                MakeOwnedLink(g.base + "/outside/victim.pak", g.game + "/Patches/patching.cmd", kAnotherUid);
     },
     "game/Patches", "root (uid 0)", "user:nobody:rwx"},
};

TEST_F(LauncherRun, AsRootRefusesATreeAnotherUserCanChangeBeforeItWritesAnything) {
    if (!CanActAsAnotherUser()) SKIP_UNLESS_REQUIRED("only root can lay out other users' trees");
    for (const RefusedTree& row : kRefusedTrees) {
        SCOPED_TRACE(row.name);
        const InstalledGame installed(row.gameAt);
        ASSERT_TRUE(installed.Install());
        ASSERT_TRUE(row.layOut(installed));
        const std::map<std::string, std::string> before = SnapshotTree(installed.base);

        EXPECT_EQ(RunInstalledLauncher(installed.Launcher(), {"-authkey", "k"}, tree / "stderr"), 0);
        const std::string said = Stderr();
        EXPECT_NE(said.find(installed.base + "/" + row.faultAt + " ("), std::string::npos) << said;
        EXPECT_NE(said.find(row.owner), std::string::npos) << said;
        EXPECT_NE(said.find(row.alsoSaid), std::string::npos) << said;
        EXPECT_EQ(said.find("no display to open the window on"), std::string::npos) << said;
        EXPECT_EQ(SnapshotChanges(before, SnapshotTree(installed.base)), "");
    }
}

TEST_F(LauncherRun, AsRootRunsOnItsOwnTreeBelowAStickyFolderWithPacksLinkedToARootFolderElsewhereAndMakesNothingOpen) {
    if (!CanActAsAnotherUser()) SKIP_UNLESS_REQUIRED("only root stands for the administrator's launcher");
    const InstalledGame installed("sticky/game");
    ASSERT_TRUE(MakeOwnedFolder(installed.base + "/sticky", 01777));
    ASSERT_TRUE(installed.Install());
    std::filesystem::remove_all(installed.game + "/data/Packs");
    ASSERT_TRUE(MakeOwnedFolder(installed.base + "/disk/packs", 0755));
    ASSERT_TRUE(MakeOwnedLink(installed.base + "/disk/packs", installed.game + "/data/Packs"));
    // What root makes stays closed to others, even when it was started with no umask.
    std::filesystem::remove_all(installed.game + "/Patches");
    const mode_t umaskBefore = umask(0);
    const int code = RunInstalledLauncher(installed.Launcher(), {}, tree / "stderr");
    umask(umaskBefore);

    EXPECT_EQ(code, 0);
    EXPECT_NE(Stderr().find("no display to open the window on"), std::string::npos) << Stderr();
    struct stat patches {};
    ASSERT_EQ(stat((installed.game + "/Patches").c_str(), &patches), 0);
    EXPECT_EQ(patches.st_mode & 0777, 0755u);
}

TEST_F(LauncherRun, AsThePlayerDoesNotCheckAndRunsOnItsOwnTreeWithPacksLinkedElsewhere) {
    if (!CanActAsAnotherUser()) SKIP_UNLESS_REQUIRED("only root can run the launcher as a player");
    const InstalledGame installed;
    ASSERT_TRUE(installed.Install());
    std::filesystem::remove_all(installed.game + "/data/Packs");
    // The player's packs on another disk, and a folder root would refuse: the tree is the player's.
    ASSERT_TRUE(MakeOwnedFolder(installed.base + "/disk/packs", 0755, kAnotherUid));
    ASSERT_TRUE(MakeOwnedLink(installed.base + "/disk/packs", installed.game + "/data/Packs", kAnotherUid));
    ASSERT_TRUE(MakeOwnedFolder(installed.game + "/Patches", 0777));
    ASSERT_TRUE(MakeOwnedFolder(installed.base + "/run", 0700, kAnotherUid));
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(installed.game, error))
        ASSERT_EQ(lchown(entry.path().c_str(), kAnotherUid, kAnotherUid), 0);
    ASSERT_EQ(lchown(installed.game.c_str(), kAnotherUid, kAnotherUid), 0);
    setenv("XDG_RUNTIME_DIR", (installed.base + "/run").c_str(), 1);

    EXPECT_EQ(RunInstalledLauncher(installed.Launcher(), {}, tree / "stderr", kAnotherUid), 0);
    EXPECT_NE(Stderr().find("no display to open the window on"), std::string::npos) << Stderr();
    // Its locks, the single instance's and the installation's, are the player's.
    std::vector<uid_t> owners;
    struct stat info {};
    for (const auto& entry : std::filesystem::directory_iterator(installed.base + "/run"))
        if (lstat(entry.path().c_str(), &info) == 0) owners.push_back(info.st_uid);
    EXPECT_EQ(owners, (std::vector<uid_t>{kAnotherUid, kAnotherUid}));
}

// Each row: what root would run, as the administrator installed it, but for one thing
// another user can change. pkexec would have root run the launcher, and root then starts
// the programs beside it: the player's launcher names that thing as a root launcher
// would, and asks pkexec nothing. The last row changes nothing, and pkexec is asked.
struct ProgramsRootWouldRun {
    const char* name;
    std::function<bool(const InstalledGame&)> layOut;
    const char* faultAt;  // below the base; "" when nothing is at fault
    const char* owner = "";
};

const ProgramsRootWouldRun kProgramsRootWouldRun[] = {
    {"bin/ is open to its group, the player's",
     [](const InstalledGame& g) { return MakeOwnedFolder(g.game + "/bin", 0775, 0, kAnotherUid); }, "home/game/bin",
     "root (uid 0)"},
    {"a folder above bin/ is another user's",
     [](const InstalledGame& g) { return ::lchown((g.base + "/home").c_str(), kAnotherUid, kAnotherUid) == 0; },
     "home", "nobody (uid 65534)"},
    {"Launcher.exe is another user's",
     [](const InstalledGame& g) { return ::lchown(g.Launcher().c_str(), kAnotherUid, kAnotherUid) == 0; },
     "home/game/bin/Launcher.exe", "nobody (uid 65534)"},
    {"the patch applier beside it is another user's",
     [](const InstalledGame& g) {
         return MakeOwnedFile(g.game + "/bin/VaraRurezod.exe", "#!/bin/sh\n", 0755, kAnotherUid);
     },
     "home/game/bin/VaraRurezod.exe", "nobody (uid 65534)"},
    {"all is root's", [](const InstalledGame&) { return true; }, ""},
};

// The first row's box is saved under the build folder, to be looked at in both languages.
void SaveRefusalBox(const std::string& displayName, const std::string& name) {
    Display* display = XOpenDisplay(displayName.c_str());
    ASSERT_NE(display, nullptr) << displayName;
    std::string title;
    EXPECT_TRUE(WaitForWindowTitle(display, 0, "Launcher.exe", 10000, title)) << title;
    EXPECT_TRUE(SaveScreenshot(display, name));
    XCloseDisplay(display);
}

TEST_F(LauncherRun, AsThePlayerAsksPkexecOnlyWhenNobodyButRootCanChangeWhatRootWouldRun) {
    if (!CanActAsAnotherUser()) SKIP_UNLESS_REQUIRED("only root can lay out a game of root's and run it as a player");
    // pkexec is asked only by a launcher with a window.
    PrivateXvfb xvfb;
    if (!xvfb.Start()) SKIP_UNLESS_REQUIRED("no Xvfb");
    for (const ProgramsRootWouldRun& row : kProgramsRootWouldRun) {
        SCOPED_TRACE(row.name);
        const InstalledGame installed("home/game");
        ASSERT_TRUE(installed.Install());
        ASSERT_TRUE(row.layOut(installed));
        // pkexec is a recorder; the player's session folder takes its record.
        const std::string session = installed.base + "/session";
        ASSERT_TRUE(MakeOwnedFolder(session, 0700, kAnotherUid, kAnotherUid));
        std::filesystem::create_directories(installed.base + "/tools");
        std::filesystem::copy_file(ARGV_RECORDER_PATH, installed.base + "/tools/pkexec");
        const std::string record = session + "/pkexec.rec";
        const char* path = std::getenv("PATH");
        ProcessHandle launcher = StartLauncherAt(
            tree, installed.Launcher(), xvfb.Display(), {}, "",
            {"PATH=" + installed.base + "/tools:" + (path ? path : "/usr/bin:/bin"), "ARGV_RECORDER_OUT=" + record,
             "XDG_RUNTIME_DIR=" + session, "HOME=" + session, "XDG_CACHE_HOME=" + session,
             "XDG_CONFIG_HOME=" + session, "XDG_DATA_HOME=" + session},
            true, kAnotherUid);
        ASSERT_TRUE(launcher.IsValid());

        if (*row.faultAt == '\0') {
            ArgvRecord started;
            EXPECT_TRUE(WaitForArgvRecord(record, 20000, started)) << Stderr();
            EXPECT_EQ(started.argv, (std::vector<std::string>{installed.base + "/tools/pkexec", installed.Launcher(),
                                                              "-UAC"}));
        } else {
            // Whichever comes first: the refusal, or pkexec's start.
            const std::string fault = installed.base + "/" + row.faultAt + " (";
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (Stderr().find(fault) == std::string::npos && !std::filesystem::exists(record) &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_FALSE(std::filesystem::exists(record)) << "pkexec was started";
            EXPECT_NE(Stderr().find(fault), std::string::npos) << Stderr();
            EXPECT_NE(Stderr().find(row.owner), std::string::npos) << Stderr();
            // The player is told why root was not asked for, not that the launcher runs as root.
            EXPECT_NE(Stderr().find("the launcher does not ask for them"), std::string::npos) << Stderr();
            if (&row == &kProgramsRootWouldRun[0]) SaveRefusalBox(xvfb.Display(), "root-not-asked.png");
        }
        // The refusal's message box, or pkexec's question to try again, waits for a player.
        WaitForLauncherExit(launcher, 0);
    }
}

}  // namespace
