#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <filesystem>
#include <optional>
#include <unistd.h>

#include "platform/process/ProcessHandle.h"
#include "platform/process/ProcessInfo.h"
#include "platform/process/ProcessSpawn.h"
#include "support/ArgvRecord.h"
#include "support/RequiredEnvironment.h"
#include "support/ScopedTempFolder.h"

namespace {

// The recorder's behaviour is set through the environment the child inherits.
struct RecorderEnvironment {
    RecorderEnvironment(const std::string& out, int lingerMs, int exitCode) {
        setenv("ARGV_RECORDER_OUT", out.c_str(), 1);
        setenv("ARGV_RECORDER_LINGER_MS", std::to_string(lingerMs).c_str(), 1);
        setenv("ARGV_RECORDER_EXIT", std::to_string(exitCode).c_str(), 1);
    }
    ~RecorderEnvironment() {
        unsetenv("ARGV_RECORDER_OUT");
        unsetenv("ARGV_RECORDER_LINGER_MS");
        unsetenv("ARGV_RECORDER_EXIT");
    }
};

TEST(SpawnProcess, PassesArgvUntouchedAndStartsInTheWorkingFolder) {
    ScopedTempFolder temp;
    const std::string work = temp / "work dir";
    std::filesystem::create_directories(work);
    RecorderEnvironment environment(temp / "record", 0, 7);
    // Blanks, quotes, a leading '/' and an empty argument stay single arguments.
    const std::vector<std::string> argv = {"recorder", "-authkey", "a b\"c", "/home/x/Game", "", "; rm -rf ~"};
    const pid_t pid = SpawnProcess({ARGV_RECORDER_PATH, argv, work});
    ASSERT_GT(pid, 0);
    ProcessHandle child = ProcessHandle::Open(pid);
    ASSERT_TRUE(child.IsValid());
    int exitCode = -1;
    ASSERT_EQ(child.WaitForExit(10000, &exitCode), WaitResult::Exited);
    EXPECT_EQ(exitCode, 7);
    ASSERT_NE(child.EndedStatus(), nullptr);
    EXPECT_FALSE(child.EndedStatus()->bySignal);

    ArgvRecord record;
    ASSERT_TRUE(WaitForArgvRecord(temp / "record", 1000, record));
    EXPECT_EQ(record.workingDir, std::filesystem::canonical(work).string());
    EXPECT_EQ(record.argv, argv);
}

TEST(SpawnProcess, ResolvesARelativeProgramInTheWorkingFolderAndReportsAMissingOne) {
    ScopedTempFolder temp;
    std::filesystem::copy_file(ARGV_RECORDER_PATH, temp / "VaraRurezod.exe");
    RecorderEnvironment environment(temp / "record", 0, 0);
    const pid_t pid = SpawnProcess({"./VaraRurezod.exe", {"./VaraRurezod.exe", "x"}, temp.Path()});
    ASSERT_GT(pid, 0);
    ProcessHandle child = ProcessHandle::Open(pid);
    ASSERT_EQ(child.WaitForExit(10000), WaitResult::Exited);
    ArgvRecord record;
    ASSERT_TRUE(WaitForArgvRecord(temp / "record", 1000, record));
    EXPECT_EQ(record.argv, (std::vector<std::string>{"./VaraRurezod.exe", "x"}));

    EXPECT_EQ(SpawnProcess({temp / "missing.exe", {}, ""}), -1);
    EXPECT_EQ(SpawnProcess({ARGV_RECORDER_PATH, {}, temp / "no such folder"}), -1);
}

TEST(SpawnProcess, ChildInheritsNoDescriptorOfOurs) {
    ScopedTempFolder temp;
    // A descriptor opened without O_CLOEXEC, as a careless library would.
    const int leaky = open((temp / "held").c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(leaky, 0);
    RecorderEnvironment environment(temp / "record", 0, 0);
    const std::string fdPath = "/proc/self/fd/" + std::to_string(leaky);
    const pid_t pid = SpawnProcess({"/bin/sh", {"sh", "-c", "test -e " + fdPath}, ""});
    ASSERT_GT(pid, 0);
    ProcessHandle child = ProcessHandle::Open(pid);
    int exitCode = -1;
    ASSERT_EQ(child.WaitForExit(10000, &exitCode), WaitResult::Exited);
    EXPECT_EQ(exitCode, 1);
    close(leaky);
}

// The patch applier is handed the launcher's held lock: it holds it, without knowing,
// until it ends, even once the launcher has closed its own descriptor; nothing else of
// ours goes with it.
TEST(SpawnProcess, AHandedDescriptorAndItsLockLastUntilTheChildEnds) {
    ScopedTempFolder temp;
    const std::string lockFile = temp / "installation.lock";
    // A number of its own, far from the child's kHandedDescriptor.
    const int opened = open(lockFile.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    const int lock = fcntl(opened, F_DUPFD_CLOEXEC, 50);
    close(opened);
    ASSERT_GE(lock, 50);
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
    const int leaky = open((temp / "other").c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(leaky, 0);
    const auto heldElsewhere = [&] {
        const int probe = open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
        const bool held = probe >= 0 && flock(probe, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        close(probe);
        return held;
    };
    // The child checks its descriptors (exit 9 when they are wrong) and lives on.
    const std::string check = "test -e /proc/self/fd/3 && ! test -e /proc/self/fd/4 && ! test -e /proc/self/fd/" +
                              std::to_string(leaky) + " || exit 9; exec sleep 30";
    SpawnRequest request{"/bin/sh", {"sh", "-c", check}, ""};
    request.handedDescriptor = lock;
    ProcessHandle child = SpawnChild(request);
    ASSERT_TRUE(child.IsValid());
    close(lock);
    close(leaky);
    EXPECT_TRUE(heldElsewhere());
    child.Kill();
    ASSERT_EQ(child.WaitForExit(10000), WaitResult::Exited);
    ASSERT_NE(child.EndedStatus(), nullptr);
    EXPECT_TRUE(child.EndedStatus()->bySignal) << "the child found other descriptors than the handed one";
    EXPECT_FALSE(heldElsewhere());

    // A descriptor that already has the child's number is handed on all the same.
    if (fcntl(kHandedDescriptor, F_GETFD) < 0) {
        const int again = open(lockFile.c_str(), O_RDWR | O_CLOEXEC);  // the lowest free number
        ASSERT_EQ(again, kHandedDescriptor);
        ASSERT_EQ(flock(kHandedDescriptor, LOCK_EX | LOCK_NB), 0);
        request.handedDescriptor = kHandedDescriptor;
        ProcessHandle second = SpawnChild(request);
        ASSERT_TRUE(second.IsValid());
        close(kHandedDescriptor);
        EXPECT_TRUE(heldElsewhere());
        second.Kill();
        ASSERT_EQ(second.WaitForExit(10000), WaitResult::Exited);
        EXPECT_TRUE(second.EndedStatus() && second.EndedStatus()->bySignal);
        EXPECT_FALSE(heldElsewhere());
    }

    // Only a descriptor past stderr can be handed on.
    SpawnRequest stdinHanded{"/bin/true", {}, ""};
    stdinHanded.handedDescriptor = 0;
    EXPECT_EQ(SpawnProcess(stdinHanded), -1);
}

// The elevated instance hands the applier both its link (as standard input and output)
// and the installation's lock. A link whose own number is the handed one's must still
// arrive as the child's standard input, whoever the child runs as.
TEST(SpawnProcess, AStandardInputWithTheHandedNumberStillArrivesBesideTheHandedDescriptor) {
    ScopedTempFolder temp;
    const std::string lockFile = temp / "installation.lock";
    const int lock = fcntl(open(lockFile.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644), F_DUPFD_CLOEXEC, 50);
    ASSERT_GE(lock, 50);
    std::vector<std::optional<SpawnUser>> users = {std::nullopt};
    if (geteuid() == 0) users.push_back(SpawnUser{65534, 65534, {65534}});
    for (const std::optional<SpawnUser>& user : users) {
        SCOPED_TRACE(user ? "as another user" : "as ourselves");
        int link[2];
        ASSERT_EQ(pipe2(link, O_CLOEXEC), 0);
        // The link's reading end takes the handed descriptor's number; whatever had it
        // is kept aside and put back.
        const int aside = fcntl(kHandedDescriptor, F_DUPFD_CLOEXEC, 100);
        ASSERT_EQ(dup3(link[0], kHandedDescriptor, O_CLOEXEC), kHandedDescriptor);
        close(link[0]);
        link[0] = kHandedDescriptor;
        ASSERT_EQ(write(link[1], "hello\n", 6), 6);
        close(link[1]);
        // Exit 0 only when standard input is the link and descriptor 3 is the lock file.
        const std::string check = "read line && test \"$line\" = hello && test \"$(readlink /proc/self/fd/3)\" = '" +
                                  lockFile + "'";
        SpawnRequest request{"/bin/sh", {"sh", "-c", check}, ""};
        request.standardInput = link[0];
        request.handedDescriptor = lock;
        request.user = user;
        ProcessHandle child = SpawnChild(request);
        close(link[0]);
        if (aside >= 0) {
            dup3(aside, kHandedDescriptor, O_CLOEXEC);
            close(aside);
        }
        ASSERT_TRUE(child.IsValid());
        int exitCode = -1;
        ASSERT_EQ(child.WaitForExit(10000, &exitCode), WaitResult::Exited);
        EXPECT_EQ(exitCode, 0);
    }
    close(lock);
}

TEST(ProcessHandle, TimesOutOnALivingProcessAndEndsIt) {
    ScopedTempFolder temp;
    RecorderEnvironment environment(temp / "record", 60000, 0);
    const pid_t pid = SpawnProcess({ARGV_RECORDER_PATH, {}, ""});
    ASSERT_GT(pid, 0);
    ProcessHandle child = ProcessHandle::Open(pid);
    ASSERT_TRUE(child.IsValid());
    EXPECT_EQ(child.WaitForExit(50), WaitResult::TimedOut);
    ASSERT_TRUE(child.Kill());
    int exitCode = -1;
    ASSERT_EQ(child.WaitForExit(10000, &exitCode), WaitResult::Exited);
    EXPECT_EQ(exitCode, 128 + SIGKILL);
    ASSERT_NE(child.EndedStatus(), nullptr);
    EXPECT_TRUE(child.EndedStatus()->bySignal);
}

TEST(ProcessHandle, RefusesProcessesThatDoNotExist) {
    EXPECT_FALSE(ProcessHandle::Open(0).IsValid());
    EXPECT_FALSE(ProcessHandle::Open(-1).IsValid());
    ProcessHandle none;
    EXPECT_EQ(none.WaitForExit(0), WaitResult::Failed);
    EXPECT_FALSE(none.Kill());
}

TEST(ProcessInfo, ReadsOwnAndParentImagesAndStripsTheDeletedSuffix) {
    EXPECT_EQ(GetOwnExecutablePath(), std::filesystem::canonical("/proc/self/exe").string());
    EXPECT_EQ(GetParentProcessId(), getppid());
    std::string path;
    EXPECT_FALSE(GetProcessImagePath(-1, path));

    // A running program whose file was removed still names its old path.
    ScopedTempFolder temp;
    const std::string copy = temp / "Launcher.exe";
    std::filesystem::copy_file(ARGV_RECORDER_PATH, copy);
    RecorderEnvironment environment(temp / "record", 60000, 0);
    const pid_t pid = SpawnProcess({copy, {}, ""});
    ASSERT_GT(pid, 0);
    ProcessHandle child = ProcessHandle::Open(pid);
    ArgvRecord record;
    ASSERT_TRUE(WaitForArgvRecord(temp / "record", 10000, record));  // it has exec'd by now
    std::filesystem::remove(copy);
    ASSERT_TRUE(GetProcessImagePath(pid, path));
    EXPECT_EQ(path, copy);
    child.Kill();
    child.WaitForExit(10000);
}

}  // namespace

namespace fs = std::filesystem;

TEST(SpawnProcess, AsAnotherUserTheChildHasItsIdsAndGroupsOrDoesNotRunAtAll) {
    if (geteuid() != 0) SKIP_UNLESS_REQUIRED("only root starts programs as another user");
    ScopedTempFolder folder;
    fs::permissions(folder.Path(), fs::perms::all);
    const std::string out = folder / "ids";
    SpawnRequest request{"/bin/sh", {"sh", "-c", "id -u; id -g; id -G; pwd"}, folder.Path()};
    request.user = SpawnUser{65534, 65534, {65534, 100}};
    int pair[2];
    ASSERT_EQ(pipe2(pair, O_CLOEXEC), 0);
    request.standardOutput = pair[1];
    ProcessHandle child = SpawnChild(request);
    close(pair[1]);
    ASSERT_TRUE(child.IsValid());
    std::string text;
    char chunk[256];
    for (ssize_t got; (got = read(pair[0], chunk, sizeof chunk)) > 0;) text.append(chunk, got);
    close(pair[0]);
    int code = -1;
    EXPECT_EQ(child.WaitForExit(5000, &code), WaitResult::Exited);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(text, "65534\n65534\n65534 100\n" + fs::canonical(folder.Path()).string() + "\n");

    // A program that cannot run as that user is not run at all, and the reason is told.
    request.program = folder / "missing";
    request.standardOutput = -1;
    errno = 0;
    EXPECT_EQ(SpawnProcess(request), -1);
    EXPECT_EQ(errno, ENOENT);
    request.program = "/bin/sh";
    request.workingDir = folder / "roots";  // the other user may not enter it
    fs::create_directory(request.workingDir);
    fs::permissions(request.workingDir, fs::perms::owner_all);
    errno = 0;
    EXPECT_EQ(SpawnProcess(request), -1);
    EXPECT_EQ(errno, EACCES);
}
