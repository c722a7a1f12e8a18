// The installation's lock between the launcher and the patch applier, with real
// processes in a temporary game tree: the applier holds the lock it is handed until it
// ends, a launcher started meanwhile finds it held and leaves the applier's plan alone,
// a hold inherited from whoever started the launcher is not taken for an applier's, and
// an applier that does not start is told rather than taken for started.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "CapturingSink.h"
#include "StartupFakes.h"
#include "base/runtime/NamedMutex.h"
#include "base/runtime/StrUtil.h"
#include "shell/InstallationLock.h"
#include "shell/LauncherApp.h"
#include "support/FileBytes.h"
#include "support/GameTree.h"

namespace {

bool Within(int boundMs, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class InstallationLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_RUNTIME_DIR", (tree / "run").c_str(), 1);
        std::filesystem::create_directories(tree / "run");
        ::chmod((tree / "run").c_str(), 0700);
        ASSERT_EQ(::chdir((tree / "bin").c_str()), 0);
        SetMessageSink(&sink);
        params = new AppParams;
        params->binDir = WideString(u"./");
        params->gameRoot = WideString(u"../");
        params->patchesDir = WideString(u"../Patches/");
    }
    void TearDown() override {
        ReleaseInstallationLock();
        SetMessageSink(nullptr);
        unsetenv("XDG_RUNTIME_DIR");
    }

    GameTree tree;
    CapturingSink sink;
    FakeEnvironment environment;
    ScriptedSteps steps;
    FixedProcesses processes;
    LauncherApp app{steps, processes, environment};
    RefPtr<AppParams> params;
};

TEST_F(InstallationLockTest, TheApplierHoldsTheHandedLockUntilItEndsAndALauncherMeanwhileLeavesItsPlan) {
    // The applier waits until the test lets it end.
    ASSERT_EQ(::mkfifo((tree / "go").c_str(), 0600), 0);
    ASSERT_TRUE(WriteWholeFile(tree / "bin/VaraRurezod.exe", "#!/bin/sh\nread line < ../go\n"));
    ASSERT_EQ(::chmod((tree / "bin/VaraRurezod.exe").c_str(), 0755), 0);
    ASSERT_TRUE(WriteWholeFile(tree / "Patches/patching.cmd", "the applier's plan"));

    ASSERT_TRUE(app.LockInstallation(*params));
    ASSERT_EQ(CurrentInstallationLock(), InstallationLockState::Ours);
    app.RunVaraRurezod(WideString(u"../Patches/patching.cmd"));
    EXPECT_TRUE(sink.shown.empty());
    // This launcher ends; the next one finds the lock held.
    ReleaseInstallationLock();
    ASSERT_TRUE(app.LockInstallation(*params));
    EXPECT_EQ(CurrentInstallationLock(), InstallationLockState::HeldByApplier);
    EXPECT_EQ(InstallationLockDescriptor(), -1);
    EXPECT_TRUE(app.RemoveStalePatchScript(*params));
    EXPECT_EQ(ReadWholeFile(tree / "Patches/patching.cmd"), "the applier's plan");
    EXPECT_FALSE(RetakeInstallationLock());

    // The applier ends: the lock is free, and the plan it left is taken out of the way
    // with its bytes kept for the page.
    {
        const int go = ::open((tree / "go").c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(go, 0);
        ASSERT_EQ(::write(go, "\n", 1), 1);
        ::close(go);
    }
    EXPECT_TRUE(Within(10000, [] { return RetakeInstallationLock(); }));
    EXPECT_GE(InstallationLockDescriptor(), 0);
    EXPECT_TRUE(app.RemoveStalePatchScript(*params));
    EXPECT_FALSE(std::filesystem::exists(tree / "Patches/patching.cmd"));
    EXPECT_EQ(params->leftPlan, "the applier's plan");
}

// An applier that hands its descriptors on to the launcher it starts again: that hold is
// the launcher's own, which it must not wait on.
TEST_F(InstallationLockTest, AHoldInheritedFromWhoeverStartedTheLauncherIsDropped) {
    const std::string name = InstallationLockName(WideString(u"../"));
    ASSERT_FALSE(name.empty());
    // The descriptor as the applier's exec would leave it: ours, open on the lock file, locked.
    int inherited = -1;
    {
        NamedMutex applier(name.c_str(), 0, 0);
        ASSERT_TRUE(applier.IsOwned());
        inherited = ::fcntl(applier.Handle(), F_DUPFD, 20);
        ASSERT_GE(inherited, 20);
    }
    ASSERT_EQ(::flock(inherited, LOCK_EX | LOCK_NB), 0);  // still ours through the copy

    ASSERT_TRUE(app.LockInstallation(*params));
    EXPECT_EQ(CurrentInstallationLock(), InstallationLockState::Ours);
    EXPECT_EQ(::fcntl(inherited, F_GETFD), -1) << "the inherited descriptor stays open";
}

TEST_F(InstallationLockTest, TheSameGameReachedThroughALinkHasOneLock) {
    std::filesystem::create_directory_symlink(tree.Root(), tree / "run/link-to-game");
    EXPECT_EQ(InstallationLockName(WideString(u"../")),
              InstallationLockName(StrUtil::ToWide(String((tree / "run/link-to-game").c_str()))));
    EXPECT_NE(InstallationLockName(WideString(u"../")), InstallationLockName(WideString(u"../Patches")));
    EXPECT_EQ(InstallationLockName(WideString(u"../missing")), "");
}

// The window has closed as if the update were under way: a failed start says otherwise.
TEST_F(InstallationLockTest, AnApplierThatCannotStartIsToldWithItsReason) {
    ASSERT_TRUE(app.LockInstallation(*params));
    // A folder in the applier's place.
    std::filesystem::create_directories(tree / "bin/VaraRurezod.exe");
    app.RunVaraRurezod(WideString(u"../Patches/patching.cmd"));
    ASSERT_EQ(sink.shown.size(), 1u);
    const std::string& text = sink.shown[0].second;
    EXPECT_NE(text.find("./VaraRurezod.exe"), std::string::npos) << text;
    EXPECT_NE(text.find("Permission denied"), std::string::npos) << text;
    // Nothing to start, nothing to tell.
    sink.shown.clear();
    app.RunVaraRurezod(WideString());
    EXPECT_TRUE(sink.shown.empty());
}

}  // namespace
