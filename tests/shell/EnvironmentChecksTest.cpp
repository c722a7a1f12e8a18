// The start-up checks in their order, against a fake machine: a network file system,
// unwritable folders (with and without the elevated relaunch), '#' in the folder, an
// old web engine, the firewall step's place; and the stale patch plan on a real disk.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "CapturingSink.h"
#include "base/config/GlobalVar.h"
#include "StartupFakes.h"
#include "shell/EnvironmentChecks.h"
#include "shell/LauncherApp.h"
#include "support/GameTree.h"

namespace {

// Expected for an unwritable folder with params->uac set when not run as root: no elevation is
// arranged, and this English text is shown instead.
const std::string kNeedsAdministrator = "This application requires administrator privileges";

class EnvironmentChecksTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests run from tree/bin, so the relative folders below point at bin (./), the game
        // root (../) and its Patches folder.
        ASSERT_EQ(chdir((tree / "bin").c_str()), 0);
        // Every message the checks show lands in sink.shown instead of a dialog; TearDown unhooks
        // it before the member sink is destroyed.
        SetMessageSink(&sink);
        params = new AppParams;
        params->binDir = WideString(u"./");
        params->gameRoot = WideString(u"../");
        params->patchesDir = WideString(u"../Patches/");
        params->firewallRule.exePath = StrUtil::ToWide(String((tree / "bin/Launcher.exe").c_str()));
    }
    void TearDown() override { SetMessageSink(nullptr); }

    // The shown texts alone, in the order they were shown, without their captions.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& [caption, text] : sink.shown) texts.push_back(text);
        return texts;
    }

    GameTree tree;
    CapturingSink sink;
    FakeEnvironment environment;
    ScriptedSteps steps;
    FixedProcesses processes;
    // Members are built in declaration order, so the fakes exist before app is constructed from
    // them.
    LauncherApp app{steps, processes, environment};
    RefPtr<AppParams> params;
};

TEST_F(EnvironmentChecksTest, AUsableInstallationPassesWithOrWithoutAFirewall) {
    // The default fake has an enabled firewall, and a passing check creates it exactly once.
    EXPECT_TRUE(app.CheckEnvironment(*params));
    EXPECT_EQ(environment.firewallsCreated, 1);
    RefPtr<FakeFirewall> off(new FakeFirewall);
    off->enabled = false;
    environment.firewall = off;
    EXPECT_TRUE(app.CheckEnvironment(*params));
    EXPECT_EQ(off->queries, 0);  // a firewall that filters nothing is not asked
    EXPECT_TRUE(sink.shown.empty());
}

TEST_F(EnvironmentChecksTest, ANetworkFileSystemIsRefusedBeforeAnythingElse) {
    // The whole game root is on an nfs4 mount while ./ is also unwritable: only the network
    // refusal is shown and no firewall is made, so this check comes before the others.
    environment.mounts += "40 22 0:50 / " + std::filesystem::canonical(tree.Root()).string() + " rw - nfs4 nas:/g rw\n";
    environment.unwritable = {"./"};
    EXPECT_FALSE(app.CheckEnvironment(*params));
    EXPECT_EQ(Texts(), std::vector<std::string>{"Приложение не может быть запущено с сетевого диска"});
    EXPECT_EQ(environment.firewallsCreated, 0);
}

TEST_F(EnvironmentChecksTest, IsLocalFolderFollowsLinksToTheMountThatHoldsTheFile) {
    const std::string table = "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n40 22 0:50 / " +
                              std::filesystem::canonical(tree / "bin").string() + " rw - fuse.sshfs host:/g rw\n";
    // The link's own path is under no sshfs mount, but the folder it leads to is, so the answer
    // must come from the resolved path.
    std::filesystem::create_symlink(tree / "bin", tree / "link");
    EXPECT_FALSE(IsLocalFolder(StrUtil::ToWide(String((tree / "link/Launcher.exe").c_str())), table));
    EXPECT_TRUE(IsLocalFolder(StrUtil::ToWide(String((tree / "Profiles/x").c_str())), table));
    // A mount table that cannot be read leaves a path counted as local.
    EXPECT_TRUE(IsLocalFolder(WideString(u"/not/in/any/mount"), "garbage\n"));
    for (const char* type : {"nfs", "cifs", "smb3", "9p", "fuse.sshfs", "fuse.glusterfs", "ceph"})
        EXPECT_TRUE(IsNetworkFileSystem(type)) << type;
    // Plain fuse, fuseblk, fuse.portal and nfsd are not network file systems, though their names
    // resemble ones that are.
    for (const char* type : {"ext4", "btrfs", "tmpfs", "overlay", "fuse", "fuseblk", "fuse.portal", "nfsd"})
        EXPECT_FALSE(IsNetworkFileSystem(type)) << type;
}

TEST_F(EnvironmentChecksTest, OnlyAPlayerWithoutTheRightIsElevatedAndEveryOtherRefusalNamesTheFolderAndWhy) {
    const std::string bin = std::filesystem::canonical(tree / "bin").string();
    const std::string root = std::filesystem::canonical(tree.Root()).string();
    // Elevation is chosen only for EACCES or EPERM with params->uac unset and not running as root;
    // EROFS never elevates; as root the cause is the system's error text, and with uac set and not
    // root it is kNeedsAdministrator.
    struct Case {
        const char* folder;
        int error;
        bool uac, asRoot;
        bool elevates;
        std::string message;  // what the player is told instead, in English
    } cases[] = {
        {"./", EACCES, false, false, true, ""},
        {"../", EPERM, false, false, true, ""},
        {"../", EROFS, false, false, false,
         "The game folder " + root + " is on a read-only file system: the launcher cannot update the game there. "
         "Mount it writable, or install the game in another folder."},
        {"./", EROFS, true, true, false,
         "The game folder " + bin + " is on a read-only file system: the launcher cannot update the game there. "
         "Mount it writable, or install the game in another folder."},
        {"../", EACCES, false, true, false, "The launcher cannot write into the folder " + root + ": Permission denied."},
        {"./", EPERM, true, true, false,
         "The launcher cannot write into the folder " + bin + ": Operation not permitted."},
        {"../", ENOSPC, false, false, false,
         "The launcher cannot write into the folder " + root + ": No space left on device."},
        {"./", EACCES, true, false, false, kNeedsAdministrator},
    };
    // In the page's language: the player chose English.
    Global::WString localization("localization");
    // Messages follow the localization setting, here English; it is reset to empty after the loop,
    // so later tests see the default texts again.
    localization.SetWString(WideString(u"en"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " errno " + std::to_string(c.error) + (c.uac ? " -UAC" : "") +
                     (c.asRoot ? " as root" : ""));
        sink.shown.clear();
        environment.unwritable = {c.folder};
        environment.unwritableError = c.error;
        environment.root = c.asRoot;
        params->uac = c.uac;
        // The count before this case: an elevating case must still create one firewall, a refused
        // one none.
        const int firewalls = environment.firewallsCreated;
        EXPECT_EQ(app.CheckEnvironment(*params), c.elevates);
        EXPECT_EQ(app.NeedsElevation(), c.elevates);
        // The player's own instance goes on with the checks of its window: the firewall too.
        EXPECT_EQ(environment.firewallsCreated, firewalls + (c.elevates ? 1 : 0));
        EXPECT_EQ(Texts(), c.elevates ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    }
    localization.SetWString(WideString());
}

TEST_F(EnvironmentChecksTest, AHashInTheFolderIsRefused) {
    std::filesystem::create_directories(tree / "Games #2/bin");
    ASSERT_EQ(chdir((tree / "Games #2/bin").c_str()), 0);
    // PathHasNoHash looks at the working folder, which now holds '#'.
    EXPECT_FALSE(app.PathHasNoHash());
    EXPECT_FALSE(app.CheckEnvironment(*params));
    EXPECT_EQ(Texts(), std::vector<std::string>{"Рабочий путь содержит недопустимый символ '#'"});
}

TEST_F(EnvironmentChecksTest, AnOldWebEngineIsReportedAndTheFirewallStillAsked) {
    struct Case {
        WebKitVersionNumber version;
        bool enough;
    } cases[] = {{{2, 38}, false}, {{2, 39}, false}, {{2, 40}, true}, {{2, 44}, true}, {{3, 0}, true}, {{1, 99}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsBrowserRecentEnough(c.version), c.enough) << c.version.major << "." << c.version.minor;

    RefPtr<FakeFirewall> firewall(new FakeFirewall);
    firewall->authorized = true;
    environment.firewall = firewall;
    environment.browser = {2, 36};
    // With 2.36 the check fails, names WebKitGTK and the 2.40 it needs in its one message, and
    // still queries the authorized firewall once.
    EXPECT_FALSE(app.CheckEnvironment(*params));
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_NE(sink.shown[0].second.find("WebKitGTK"), std::string::npos);
    EXPECT_NE(sink.shown[0].second.find("2.40"), std::string::npos);
    EXPECT_EQ(firewall->queries, 1);
}

TEST_F(EnvironmentChecksTest, TheSystemProbeCreatesAndRemovesItsProbeFile) {
    SystemEnvironmentProbe probe;
    // CreateFileErrorIn returns 0 or the errno of creating its probe file, and leaves the folder
    // as it found it.
    EXPECT_EQ(probe.CreateFileErrorIn(tree / "Profiles"), 0);
    EXPECT_TRUE(std::filesystem::is_empty(tree / "Profiles"));
    EXPECT_EQ(probe.CreateFileErrorIn(tree / "missing"), ENOENT);
}

TEST_F(EnvironmentChecksTest, AStalePatchPlanIsRemovedUnlessItCannotBe) {
    const std::string plan = tree / "Patches/patching.cmd";
    // A missing plan counts as removed.
    EXPECT_TRUE(app.RemoveStalePatchScript(*params));  // no plan, not even a Patches folder

    ASSERT_TRUE(WriteWholeFile(plan, "<plan/>"));
    EXPECT_TRUE(app.RemoveStalePatchScript(*params));
    EXPECT_FALSE(std::filesystem::exists(plan));

    // A link is removed itself, whether or not it leads anywhere.
    std::filesystem::create_symlink(tree / "nowhere", plan);
    EXPECT_TRUE(app.RemoveStalePatchScript(*params));
    EXPECT_FALSE(std::filesystem::is_symlink(plan));
    EXPECT_TRUE(sink.shown.empty());

    // A folder in the plan's place cannot be unlinked, not even by root.
    ASSERT_TRUE(WriteWholeFile(plan + "/inside", "x"));
    // A folder with content in the plan's path makes the removal fail, and the message shows the
    // plan's path relative to bin, as patchesDir gives it.
    EXPECT_FALSE(app.RemoveStalePatchScript(*params));
    EXPECT_EQ(Texts(), std::vector<std::string>{
                           "Файл ../Patches/patching.cmd заблокирован. Удалите его вручную и возобновите процесс."});
    EXPECT_TRUE(std::filesystem::exists(plan + "/inside"));
}

}  // namespace
