#include "platform/process/ProcessSpawn.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>

extern char** environ;

namespace {

struct PreparedStart {
    std::vector<std::string> args;
    std::vector<char*> argv;
    std::vector<std::string> entries;
    std::vector<char*> envp;
    char* const* Environment() const { return envp.empty() ? environ : const_cast<char* const*>(envp.data()); }
};

void Prepare(const SpawnRequest& request, PreparedStart& start) {
    start.args = request.argv;
    if (start.args.empty()) start.args.push_back(request.program);
    start.argv.reserve(start.args.size() + 1);
    for (std::string& arg : start.args) start.argv.push_back(arg.data());
    start.argv.push_back(nullptr);
    // The child's own block, when given: what we hand over never enters our environment.
    if (request.environment) {
        start.entries = *request.environment;
        start.envp.reserve(start.entries.size() + 1);
        for (std::string& entry : start.entries) start.envp.push_back(entry.data());
        start.envp.push_back(nullptr);
    }
}

pid_t SpawnAsOurselves(const SpawnRequest& request, PreparedStart& start) {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return -1;
    int status = 0;
    if (!request.workingDir.empty())
        status = posix_spawn_file_actions_addchdir_np(&actions, request.workingDir.c_str());
    // The standard descriptors first: one of them may have the handed one's number.
    if (status == 0 && request.standardInput >= 0)
        status = posix_spawn_file_actions_adddup2(&actions, request.standardInput, 0);
    if (status == 0 && request.standardOutput >= 0)
        status = posix_spawn_file_actions_adddup2(&actions, request.standardOutput, 1);
    // dup2 clears the close-on-exec flag of the copy; a descriptor that is already number
    // kHandedDescriptor has the flag cleared all the same (glibc 2.29 and later).
    const bool handing = request.handedDescriptor >= 0;
    if (status == 0 && handing) {
        status = request.handedDescriptor > STDERR_FILENO
                     ? posix_spawn_file_actions_adddup2(&actions, request.handedDescriptor, kHandedDescriptor)
                     : EBADF;
    }
    // Descriptors are opened O_CLOEXEC, but a library may not be as careful: close
    // everything past stderr (and the handed one) so that no lock or socket outlives us
    // in the child.
    if (status == 0) status = posix_spawn_file_actions_addclosefrom_np(&actions, handing ? kHandedDescriptor + 1 : 3);

    pid_t pid = -1;
    if (status == 0)
        status = posix_spawn(&pid, request.program.c_str(), &actions, nullptr, start.argv.data(),
                             start.Environment());
    posix_spawn_file_actions_destroy(&actions);
    if (status != 0) {
        errno = status;
        return -1;
    }
    return pid;
}

// Puts fd at number for the exec. dup2 onto itself changes nothing, its close-on-exec
// flag included, so a descriptor already at its number has the flag cleared by hand.
bool PlaceForExec(int fd, int number) {
    return fd == number ? fcntl(fd, F_SETFD, 0) == 0 : dup2(fd, number) >= 0;
}

// The child's half of a start as another user: only system calls from here on, as
// after a fork of a process with threads nothing else is safe. Raw calls, because
// glibc's setuid family would try to reach the threads the child no longer has.
// report is past every number the child sets up (see OpenReport).
[[noreturn]] void BecomeAndExec(const SpawnRequest& request, const PreparedStart& start, int report) {
    const SpawnUser& user = *request.user;
    int failed = 0;
    if (syscall(SYS_setgroups, user.groups.size(), user.groups.data()) != 0 ||
        syscall(SYS_setresgid, user.gid, user.gid, user.gid) != 0 ||
        syscall(SYS_setresuid, user.uid, user.uid, user.uid) != 0)
        failed = errno;
    if (!failed && !request.workingDir.empty() && chdir(request.workingDir.c_str()) != 0) failed = errno;
    if (!failed && request.standardInput >= 0 && !PlaceForExec(request.standardInput, 0)) failed = errno;
    if (!failed && request.standardOutput >= 0 && !PlaceForExec(request.standardOutput, 1)) failed = errno;
    if (!failed && request.handedDescriptor >= 0 && !PlaceForExec(request.handedDescriptor, kHandedDescriptor))
        failed = errno;
    // The program runs as the other user: a descriptor of ours left open would hand it
    // what only root may hold, so a close that fails ends the start.
    const int keptFrom = request.handedDescriptor >= 0 ? kHandedDescriptor + 1 : 3;
    if (!failed && report > keptFrom &&
        syscall(SYS_close_range, static_cast<unsigned>(keptFrom), static_cast<unsigned>(report - 1), 0u) != 0)
        failed = errno;
    if (!failed && syscall(SYS_close_range, static_cast<unsigned>(report + 1), UINT_MAX, 0u) != 0) failed = errno;
    if (!failed) {
        execve(request.program.c_str(), start.argv.data(), start.Environment());
        failed = errno;
    }
    while (write(report, &failed, sizeof failed) < 0 && errno == EINTR) {
    }
    _exit(127);
}

// The pipe on which the child reports why it could not run the program, both ends past
// the numbers the child sets up: with our standard input or output closed, a new pipe
// takes 0 or 1, and the child's own standard descriptors would replace it.
bool OpenReport(int report[2]) {
    int fresh[2];
    if (pipe2(fresh, O_CLOEXEC) != 0) return false;
    report[0] = fcntl(fresh[0], F_DUPFD_CLOEXEC, kHandedDescriptor + 1);
    report[1] = report[0] < 0 ? -1 : fcntl(fresh[1], F_DUPFD_CLOEXEC, kHandedDescriptor + 1);
    const int error = errno;
    close(fresh[0]);
    close(fresh[1]);
    if (report[1] >= 0) return true;
    if (report[0] >= 0) close(report[0]);
    errno = error;
    return false;
}

pid_t SpawnAsAnotherUser(const SpawnRequest& request, PreparedStart& start) {
    // A report pipe that closes empty at the exec means the program runs.
    int report[2];
    if (!OpenReport(report)) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        BecomeAndExec(request, start, report[1]);
    }
    const int forkError = errno;
    close(report[1]);
    if (pid < 0) {
        close(report[0]);
        errno = forkError;
        return -1;
    }
    int failed = 0;
    ssize_t got;
    while ((got = read(report[0], &failed, sizeof failed)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (got <= 0) return pid;
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    errno = failed ? failed : EIO;
    return -1;
}

}  // namespace

pid_t SpawnProcess(const SpawnRequest& request) {
    if (request.program.empty()) {
        errno = EINVAL;
        return -1;
    }
    PreparedStart start;
    Prepare(request, start);
    return request.user ? SpawnAsAnotherUser(request, start) : SpawnAsOurselves(request, start);
}

ProcessHandle SpawnChild(const SpawnRequest& request) {
    const pid_t pid = SpawnProcess(request);
    if (pid < 0) return {};
    ProcessHandle child = ProcessHandle::Open(pid);
    if (!child.IsValid()) {
        // Out of descriptors: a child we cannot follow is ended and reaped here. Its id
        // cannot have been reused, since nothing has reaped it yet.
        const int error = errno;
        kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        errno = error;
    }
    return child;
}

std::string FindExecutableInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path || name.empty() || name.find('/') != std::string::npos) return std::string();
    std::string folders = path;
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty()) {
            const std::string candidate = folder + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return std::string();
}
