/*
 * Checks the argument lists, working folders and environment of the programs the launcher starts:
 * the patch applier, a restarted launcher and an elevated launcher under pkexec. The pure builders
 * are checked directly; the real start copies an argv-recording program into a game tree under the
 * expected names, and each recording lands in the file named by ARGV_RECORDER_OUT. Both the PATH
 * test and the real start change process-wide state (environment variables, the current folder),
 * so each sets what it needs before it calls the code under test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "CapturingSink.h"
#include "base/runtime/StrUtil.h"
#include "shell/LauncherApp.h"
#include "shell/ProgramStarts.h"
#include "shell/resources/MessageSink.h"
#include "support/ArgvRecord.h"
#include "support/FileBytes.h"
#include "support/GameTree.h"
#include "support/ScopedTempFolder.h"

namespace {

using Args = std::vector<std::string>;

// Puts a copy of the recorder at path, creating its parent folders first;
// std::filesystem::copy_file with default options throws if the target already exists.
void InstallRecorder(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::copy_file(ARGV_RECORDER_PATH, path);
}

TEST(BuildApplierStart, KeepsTheFollowUpAndTheKeyAsArgumentsOfTheirOwn) {
    // An empty patch path yields no start even when a key is given.
    EXPECT_FALSE(BuildApplierStart(WideString(), WideString(u"key")));
    auto plain = BuildApplierStart(WideString(u"../Patches/patching.cmd"), WideString());
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->program, "./VaraRurezod.exe");
    EXPECT_EQ(plain->argv, (Args{"./VaraRurezod.exe", "../Patches/patching.cmd"}));
    // The key goes in as one argument after "-authkey", with its spaces and quotes untouched, and
    // a folder name with a space stays one argument too.
    auto keyed = BuildApplierStart(WideString(u"../My Patches/patching.cmd"), WideString(u"k -x \"y\""));
    EXPECT_EQ(keyed->argv, (Args{"./VaraRurezod.exe", "../My Patches/patching.cmd", "-authkey", "k -x \"y\""}));
}

TEST(BuildRestartStart, RestartsInPlaceOrTheGamesLauncherWithDashSwitches) {
    RefPtr<AppParams> params(new AppParams);
    params->cmdPath = WideString(u"/games/Game");
    params->uac = true;
    // The launcher download's folder, as mkdtemp names it, with the launcher's torrent.
    ScopedTempFolder temp;
    const std::string download = temp / "LAUabc123";
    WriteWholeFile(download + "/Launcher.torrent", "d4:infoe");
    // The own path sits in download/Upd, and the folder holding Launcher.torrent one level above
    // it is the one named after "-droptemp"; uac adds "-UAC", and the start runs from cmdPath's
    // bin folder.
    auto other = BuildRestartStart(*params, download + "/Upd/Launcher.exe", false, WideString());
    ASSERT_TRUE(other);
    EXPECT_EQ(other->argv, (Args{"/games/Game/bin/Launcher.exe", "-droptemp", download, "-UAC"}));
    EXPECT_EQ(other->workingDir, "/games/Game/bin");
    // Run from anywhere but a launcher download, no folder is named for deletion: not
    // the folder around it, and not a folder that merely holds a launcher torrent.
    WriteWholeFile(temp / "Launcher.torrent", "d4:infoe");
    // None of these three counts as a launcher download: temp/Upd and temp/Upd/bin hold no torrent
    // of their own, and temp/Launcher.exe is beside the torrent rather than one level below it.
    for (const std::string& own : {temp / "Upd/Launcher.exe", temp / "Launcher.exe", temp / "Upd/bin/Launcher.exe"}) {
        auto plain = BuildRestartStart(*params, own, false, WideString());
        ASSERT_TRUE(plain);
        EXPECT_EQ(plain->argv, (Args{"/games/Game/bin/Launcher.exe", "-UAC"})) << own;
    }

    params->uac = false;
    auto inPlace = BuildRestartStart(*params, "/games/Game/bin/Launcher.exe", true, WideString(u"abc"));
    EXPECT_EQ(inPlace->argv, (Args{"/games/Game/bin/Launcher.exe", "-authkey", "abc"}));
    EXPECT_EQ(inPlace->workingDir, "/games/Game/bin");
    // An empty own path yields no start.
    EXPECT_FALSE(BuildRestartStart(*params, "", true, WideString()));
}

TEST(ProgramStarts, TheApplierAndARestartedLauncherStartWithTheirArgvAndFolder) {
    GameTree tree;
    InstallRecorder(tree / "bin/VaraRurezod.exe");
    InstallRecorder(tree / "Game/bin/Launcher.exe");
    // The applier is started as the relative "./VaraRurezod.exe", so the current folder must be
    // the tree's bin for it to be found.
    ASSERT_EQ(chdir((tree / "bin").c_str()), 0);

    // The recorder writes the argv and working folder it was given into the file this variable
    // names.
    setenv("ARGV_RECORDER_OUT", (tree / "applier.rec").c_str(), 1);
    AuthKey() = WideString(u"the key");
    HeadlessStartupSteps steps;
    SystemProcessQuery processes;
    LauncherApp app(steps, processes);
    app.RunVaraRurezod(WideString(u"../Patches/patching.cmd"));
    ArgvRecord record;
    ASSERT_TRUE(WaitForArgvRecord(tree / "applier.rec", 10000, record));
    EXPECT_EQ(record.workingDir, std::filesystem::canonical(tree / "bin").string());
    EXPECT_EQ(record.argv, (Args{"./VaraRurezod.exe", "../Patches/patching.cmd", "-authkey", "the key"}));

    setenv("ARGV_RECORDER_OUT", (tree / "restart.rec").c_str(), 1);
    RefPtr<AppParams> params(new AppParams);
    params->cmdPath = StrUtil::ToWide(String((tree / "Game").c_str()));
    WriteWholeFile(tree / "LAUupd001/Launcher.torrent", "d4:infoe");
    // LAUupd001 holds the torrent and is the parent of bin, so the restart asks for it to be
    // dropped and carries the key set through AuthKey().
    EXPECT_TRUE(StartDetached(BuildRestartStart(*params, tree / "LAUupd001/bin/Launcher.exe", false, AuthKey())));
    ASSERT_TRUE(WaitForArgvRecord(tree / "restart.rec", 10000, record));
    EXPECT_EQ(record.workingDir, std::filesystem::canonical(tree / "Game/bin").string());
    EXPECT_EQ(record.argv, (Args{tree / "Game/bin/Launcher.exe", "-droptemp", tree / "LAUupd001", "-authkey", "the key"}));
    unsetenv("ARGV_RECORDER_OUT");
}

TEST(RunElevated, WithoutAWindowToRelayToItSaysAdministratorRightsAreNeeded) {
    CapturingSink sink;
    SetMessageSink(&sink);
    HeadlessStartupSteps steps;
    SystemProcessQuery processes;
    RefPtr<AppParams> params(new AppParams);
    LauncherApp(steps, processes).RunElevated(*params);
    SetMessageSink(nullptr);
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_EQ(sink.shown[0].first, "Launcher.exe");
    EXPECT_EQ(sink.shown[0].second, "This application requires administrator privileges");
}

TEST(BuildElevatedStart, PkexecRunsTheLauncherItselfWithNothingInBetween) {
    ScopedTempFolder temp;
    const char* saved = std::getenv("PATH");
    const std::string path = saved ? saved : "";
    setenv("PATH", temp.Path().c_str(), 1);
    // PATH now holds only the empty temp folder, so pkexec is not found and no start is built.
    EXPECT_FALSE(BuildElevatedStart("/g/bin/Launcher.exe", true));  // no pkexec installed
    InstallRecorder(temp / "pkexec");
    // Whatever the player's session holds, the prompt names the launcher and pkexec
    // hands root none of it.
    setenv("DISPLAY", ":99", 1);
    setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
    auto request = BuildElevatedStart("/g/bin/Launcher.exe", true);
    ASSERT_TRUE(request);
    // pkexec is named by its full path as found on PATH, and the launcher follows it directly;
    // true adds "-rip" after "-UAC".
    EXPECT_EQ(request->argv, (Args{temp / "pkexec", "/g/bin/Launcher.exe", "-UAC", "-rip"}));
    request = BuildElevatedStart("/g/bin/Launcher.exe", false);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->argv, (Args{temp / "pkexec", "/g/bin/Launcher.exe", "-UAC"}));
    EXPECT_FALSE(BuildElevatedStart("", false));
    unsetenv("DISPLAY");
    unsetenv("XDG_RUNTIME_DIR");
    // Restores the saved PATH so later tests can find their programs.
    setenv("PATH", path.c_str(), 1);
}

}  // namespace
