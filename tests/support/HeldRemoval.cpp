/*
 * Runs work in a traced child and stops, at syscall entry, the first thread about to remove the
 * given path, resuming it after holdMs while the other threads go on. One wait loop over every
 * traced thread drives it all: each syscall stop is checked by RemovesPath and either held or
 * resumed, and new threads are followed through PTRACE_O_TRACECLONE. The result tells whether a
 * hold happened and the child's exit code.
 */
#include "support/HeldRemoval.h"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "support/TracedChild.h"

namespace {

// Whether thread tid stands at the entry of a call that removes path.
bool RemovesPath(pid_t tid, const std::string& path) {
    // Only entry stops count, since the removal has not yet taken effect there.
    __ptrace_syscall_info call{};
    if (::ptrace(PTRACE_GET_SYSCALL_INFO, tid, sizeof call, &call) <= 0 || call.op != PTRACE_SYSCALL_INFO_ENTRY)
        return false;
    unsigned long long name = 0;
    // unlink takes the path first, unlinkat after the folder fd; some architectures have only
    // unlinkat, hence the ifdef.
    switch (call.entry.nr) {
#ifdef SYS_unlink
    case SYS_unlink:
        name = call.entry.args[0];
        break;
#endif
    case SYS_unlinkat:
        name = call.entry.args[1];
        break;
    default:
        return false;
    }
    // Reads path.size() + 1 bytes so the closing NUL is compared too: a call removing "a.txt.bak"
    // does not match "a.txt". A relative or differently spelled path does not match either.
    std::vector<char> spelled(path.size() + 1);
    iovec local{spelled.data(), spelled.size()};
    iovec remote{reinterpret_cast<void*>(name), spelled.size()};
    return ::process_vm_readv(tid, &local, 1, &remote, 1, 0) == static_cast<ssize_t>(spelled.size()) &&
           std::memcmp(spelled.data(), path.c_str(), spelled.size()) == 0;
}

}  // namespace

HeldRun RunHoldingRemoval(const std::string& path, int holdMs, const std::function<int()>& work) {
    HeldRun run;
    const pid_t child = StartTracedChild(work, PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE);
    // PTRACE_SYSCALL resumes the child until its next syscall entry or exit.
    if (child < 0 || ::ptrace(PTRACE_SYSCALL, child, nullptr, 0) != 0) {
        run.failed = true;
        return run;
    }
    pid_t held = 0;
    std::chrono::steady_clock::time_point release;
    for (;;) {
        // Checked before waiting, so a held thread is resumed even when no other thread stops
        // meanwhile.
        if (held && std::chrono::steady_clock::now() >= release) {
            ::ptrace(PTRACE_SYSCALL, held, nullptr, 0);
            held = 0;
        }
        int status = 0;
        // While a thread is held the wait polls every millisecond, so the release deadline is met;
        // otherwise it blocks.
        const pid_t tid = WaitForTraced(-1, status, held ? WNOHANG : 0);
        if (tid == 0) {
            ::usleep(1000);
            continue;
        }
        if (tid < 0) break;
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            // A thread's exit does not end the run; only the child's own exit gives the work's
            // answer, and its death by a signal counts as failure.
            if (tid != child) continue;  // one of its threads
            if (WIFEXITED(status)) {
                run.exitCode = WEXITSTATUS(status);
                return run;
            }
            break;
        }
        int passOn = 0;  // a signal of the child's own, delivered as it would have been
        const int stop = WSTOPSIG(status);
        // PTRACE_O_TRACESYSGOOD marks syscall stops as SIGTRAP | 0x80, apart from other traps.
        if (stop == (SIGTRAP | 0x80)) {
            // Only the first removal is held; that thread is not resumed here and stays stopped
            // until the deadline.
            if (!run.held && RemovesPath(tid, path)) {
                held = tid;
                run.held = true;
                release = std::chrono::steady_clock::now() + std::chrono::milliseconds(holdMs);
                continue;
            }
        } else if (stop != SIGTRAP && stop != SIGSTOP) {
            passOn = stop;  // SIGTRAP: a new thread's event; SIGSTOP: a new thread's first stop
        }
        ::ptrace(PTRACE_SYSCALL, tid, nullptr, passOn);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    WaitForTraced(child, status);
    run.failed = true;
    return run;
}
