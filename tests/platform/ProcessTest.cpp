#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstddef>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <filesystem>
#include <iterator>
#include <optional>
#include <unistd.h>

#include "platform/process/ProcessHandle.h"
#include "platform/process/ProcessInfo.h"
#include "platform/process/ProcessSpawn.h"
#include "support/ArgvRecord.h"
#include "support/FileBytes.h"
#include "support/HoldingChild.h"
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

namespace {

// Moves fd to number, close-on-exec as all of ours are; a number < 0 is one out of
// everyone's way.
int MoveTo(int fd, int number) {
    const int moved = number >= 0 ? dup3(fd, number, O_CLOEXEC) : fcntl(fd, F_DUPFD_CLOEXEC, 20);
    close(fd);
    return moved;
}

// How a start went, as the exit code of the test's child that made it.
enum StartVerdict {
    kStartRight,
    kNotStarted,
    kChildSawOtherDescriptors,
    kFailedStartTakenForAStart,
    kOtherReason,
    kNoSetUp,
};

struct DescriptorLayout {
    const char* what;
    std::vector<int> oursClosed;
    int inputAt;   // where the child's input lies on our side; < 0: anywhere past stderr
    int handedAt;  // the same for the handed descriptor
};

// Starts a missing program and then one that checks what it got, each with an input, an
// output and a handed lock file laid out as told: the first must be told as not started,
// for its own reason, the second must see exactly its own descriptors.
StartVerdict StartWith(const DescriptorLayout& layout, const std::optional<SpawnUser>& user,
                       const std::string& lockFile, const std::string& missing) {
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return kNoSetUp;
    in[0] = MoveTo(in[0], -1);
    in[1] = MoveTo(in[1], -1);
    out[0] = MoveTo(out[0], -1);
    out[1] = MoveTo(out[1], -1);
    int lock = MoveTo(open(lockFile.c_str(), O_RDWR | O_CLOEXEC), -1);
    if (write(in[1], "hello\n", 6) != 6) return kNoSetUp;
    close(in[1]);
    for (int fd : layout.oursClosed) close(fd);
    if (layout.inputAt >= 0) in[0] = MoveTo(in[0], layout.inputAt);
    if (layout.handedAt >= 0) lock = MoveTo(lock, layout.handedAt);
    if (in[0] < 0 || lock < 0) return kNoSetUp;

    const std::string check = "read line && test \"$line\" = hello && test \"$(readlink /proc/self/fd/3)\" = '" +
                              lockFile + "' && echo right";
    SpawnRequest request{missing, {"sh", "-c", check}, ""};
    request.standardInput = in[0];
    request.standardOutput = out[1];
    request.handedDescriptor = lock;
    request.user = user;
    errno = 0;
    if (SpawnProcess(request) >= 0) return kFailedStartTakenForAStart;
    if (errno != ENOENT) return kOtherReason;

    request.program = "/bin/sh";
    if (SpawnProcess(request) < 0) return kNotStarted;
    close(out[1]);
    std::string seen;
    char chunk[64];
    for (ssize_t got; (got = read(out[0], chunk, sizeof chunk)) > 0;) seen.append(chunk, got);
    return seen == "right\n" ? kStartRight : kChildSawOtherDescriptors;
}

// What a container's filter that predates close_range does to it.
bool RefuseCloseRange() {
    // The test's process makes native calls only: no architecture check is needed.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_close_range, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

}  // namespace

// A launcher started with some of its standard descriptors closed: the pipes it makes
// take their numbers, both those it hands to a child and the one on which a start as
// another user reports.
TEST(SpawnProcess, WhicheverOfOurStandardDescriptorsAreClosedTheChildGetsItsOwnAndFailuresAreTold) {
    ScopedTempFolder temp;
    fs::permissions(temp.Path(), fs::perms::all);
    const std::string lockFile = temp / "installation.lock";
    ASSERT_TRUE(WriteWholeFile(lockFile, ""));
    const DescriptorLayout layouts[] = {
        {"our standard input closed", {0}, -1, -1},
        {"our standard input and output closed", {0, 1}, -1, -1},
        {"all three closed", {0, 1, 2}, -1, -1},
        {"the child's input already at its number", {0}, 0, -1},
        {"the handed descriptor already at its number", {}, -1, kHandedDescriptor},
    };
    std::vector<std::optional<SpawnUser>> users = {std::nullopt};
    if (geteuid() == 0) users.push_back(SpawnUser{65534, 65534, {65534}});
    for (const DescriptorLayout& layout : layouts) {
        for (const std::optional<SpawnUser>& user : users) {
            SCOPED_TRACE(std::string(layout.what) + (user ? ", as another user" : ", as ourselves"));
            const int verdict = RunInChild([&] { return StartWith(layout, user, lockFile, temp / "missing"); });
            EXPECT_EQ(verdict, kStartRight) << "1: not started, 2: the child saw other descriptors, 3: a missing "
                                               "program taken for started, 4: another reason, 5: no set-up";
        }
    }
    if (users.size() == 1) SKIP_UNLESS_REQUIRED("only root starts programs as another user");
}

// Root's descriptors that cannot be closed would reach the other user's program: it does
// not run, and the start tells why.
TEST(SpawnProcess, AsAnotherUserNothingRunsWhenOurDescriptorsCannotBeClosed) {
    if (geteuid() != 0) SKIP_UNLESS_REQUIRED("only root starts programs as another user");
    const int verdict = RunInChild([] {
        if (!RefuseCloseRange()) return kNoSetUp;
        SpawnRequest request{"/bin/true", {}, ""};
        request.user = SpawnUser{65534, 65534, {65534}};
        errno = 0;
        if (SpawnProcess(request) >= 0) return kFailedStartTakenForAStart;
        return errno == EPERM ? kStartRight : kOtherReason;
    });
    EXPECT_EQ(verdict, kStartRight) << "3: the program was started, 4: another reason, 5: no filter";
}
