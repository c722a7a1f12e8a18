/*
 * Starts helper racer processes, each of which writes its outcome word into a file named on its
 * command line. Each test gets a private `XDG_RUNTIME_DIR`, so lock and socket stay inside the
 * test. The tests check that of two racing starts one raises the other and one hands over, that a
 * start finding the mutex held by a process with no listener just ends, and that a lock or lock
 * folder owned by another user refuses the start. The refusal shows one message naming the path to
 * remove, including under the fallback folder used when no runtime folder is set.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "platform/ipc/RuntimePath.h"
#include "platform/process/ProcessHandle.h"
#include "platform/process/ProcessSpawn.h"
#include "shell/CapturingSink.h"
#include "shell/SingleInstance.h"
#include "support/AnotherUser.h"
#include "support/GameTree.h"
#include "support/RequiredEnvironment.h"

namespace {

// Children inherit this runtime folder, so their lock and socket are the test's own.
struct PrivateRuntimeFolder {
    ScopedTempFolder folder;
    PrivateRuntimeFolder() { setenv("XDG_RUNTIME_DIR", folder.Path().c_str(), 1); }
    ~PrivateRuntimeFolder() { unsetenv("XDG_RUNTIME_DIR"); }
};

// Gives the word the racer wrote into `path`.
std::string Outcome(const std::string& path) {
    std::string text;
    ReadWholeFile(path, text);
    return text;
}

// True only when the child exits within the timeout; its exit status goes into `exitCode`.
bool RunToEnd(pid_t pid, int timeoutMs, int* exitCode) {
    ProcessHandle child = ProcessHandle::Open(pid);
    return child.WaitForExit(timeoutMs, exitCode) == WaitResult::Exited;
}

TEST(SingleInstance, OfTwoRacingLaunchersTheLoserRaisesTheWinnerAndEnds) {
    PrivateRuntimeFolder runtime;
    const std::string a = runtime.folder / "a", b = runtime.folder / "b";
    const pid_t first = SpawnProcess({INSTANCE_RACER_PATH, {"racer", a, "20000"}, ""});
    const pid_t second = SpawnProcess({INSTANCE_RACER_PATH, {"racer", b, "20000"}, ""});
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    int codeA = -1, codeB = -1;
    ASSERT_TRUE(RunToEnd(first, 30000, &codeA));
    ASSERT_TRUE(RunToEnd(second, 30000, &codeB));
    EXPECT_EQ(codeA, 0);
    EXPECT_EQ(codeB, 0);
    // Which racer wins is not fixed, so only the pair of outcomes is compared.
    EXPECT_EQ((std::multiset<std::string>{Outcome(a), Outcome(b)}),
              (std::multiset<std::string>{"raised", "handed over"}));
}

TEST(SingleInstance, ALaterStartFindingNoWindowJustEnds) {
    PrivateRuntimeFolder runtime;
    // This process holds the mutex but never listens: its window does not exist yet.
    NamedMutex holder(kInstanceMutexName, 0, 0);
    ASSERT_TRUE(holder.IsOwned());
    const std::string out = runtime.folder / "late";
    const pid_t late = SpawnProcess({INSTANCE_RACER_PATH, {"racer", out, "20000"}, ""});
    int code = -1;
    ASSERT_TRUE(RunToEnd(late, 30000, &code));
    EXPECT_EQ(Outcome(out), "no one to raise");
}

TEST(SingleInstance, ALockAnotherUserControlsEndsTheStartWithAMessageNamingWhatToRemove) {
    if (!CanActAsAnotherUser()) SKIP_UNLESS_REQUIRED("only root can leave files of another user");
    CapturingSink sink;
    SetMessageSink(&sink);
    {
        PrivateRuntimeFolder runtime;
        // The socket lives directly in the runtime folder.
        EXPECT_EQ(InstanceSocketPath(), runtime.folder / "LauncherMapFile.sock");
        const std::string lockFile = runtime.folder / "Global_Launcher.lock";
        const int fd = open(lockFile.c_str(), O_CREAT | O_RDWR, 0644);
        ASSERT_TRUE(fd >= 0 && GiveToAnotherUser(fd));
        close(fd);
        // A lock file owned by another user makes the take fail with exactly one message, which
        // names the file.
        EXPECT_EQ(TakeSingleInstance(), nullptr);
        ASSERT_EQ(sink.shown.size(), 1u);
        EXPECT_EQ(sink.shown[0].first, "Launcher.exe");
        EXPECT_NE(sink.shown[0].second.find(lockFile), std::string::npos) << sink.shown[0].second;
        // A second launcher neither races nor hands over.
        const std::string out = runtime.folder / "outcome";
        const pid_t later = SpawnProcess({INSTANCE_RACER_PATH, {"racer", out, "20000"}, ""});
        int code = -1;
        ASSERT_TRUE(RunToEnd(later, 30000, &code));
        EXPECT_EQ(Outcome(out), "refused");
    }
    // Without a runtime folder, a lock folder that another user holds.
    sink.shown.clear();
    const std::string lockFolder = FallbackRuntimeFolder();
    // The child's return code tells which check failed; -1 means the private `/tmp` and `/run`
    // could not be set up.
    const int failed = RunWithPrivateTmpAndRun([&] {
        unsetenv("XDG_RUNTIME_DIR");
        if (mkdir(lockFolder.c_str(), 0700) != 0 || !GiveToAnotherUser(lockFolder)) return 1;
        if (TakeSingleInstance() != nullptr) return 2;
        if (sink.shown.size() != 1 || sink.shown[0].second.find(lockFolder) == std::string::npos) return 3;
        // Once the lock folder is refused, there is no socket path either.
        if (!InstanceSocketPath().empty()) return 4;
        return 0;
    });
    SetMessageSink(nullptr);
    ASSERT_NE(failed, -1) << "no private /tmp and /run";
    EXPECT_EQ(failed, 0) << "check " << failed << " failed";
}

}  // namespace
