/*
 * Forks a child that asks to be traced and stops itself; the parent waits for that stop and sets
 * the options, and on any failure kills and reaps the child so nothing is left.
 */
#include "support/TracedChild.h"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

pid_t WaitForTraced(pid_t pid, int& status, int flags) {
    pid_t result;
    do result = ::waitpid(pid, &status, __WALL | flags);
    while (result < 0 && errno == EINTR);
    return result;
}

pid_t StartTracedChild(const std::function<int()>& work, int options) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        // Stopped until the test traces it; _exit, since the test's own exit handlers
        // belong to the test.
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(126);
        ::raise(SIGSTOP);
        ::_exit(work());
    }
    int status = 0;
    // PTRACE_SETOPTIONS works only on a stopped tracee, hence the wait for the child's SIGSTOP
    // first.
    if (WaitForTraced(child, status) != child || !WIFSTOPPED(status) ||
        ::ptrace(PTRACE_SETOPTIONS, child, nullptr, options | PTRACE_O_EXITKILL) != 0) {
        ::kill(child, SIGKILL);
        WaitForTraced(child, status);
        return -1;
    }
    return child;
}
