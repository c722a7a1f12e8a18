/*
 * Runs work in a ptrace-traced child and kills it with SIGKILL on entry to its n-th file-changing
 * system call, reporting how the run ended. The child is resumed one system call at a time. Each
 * syscall-entry stop is checked against the list of changing calls, entry stops are counted, and
 * exit stops are ignored. Any other stop is the child's own signal, which is handed back on the
 * next resume. Every path that does not end with a normal exit or the planned kill kills and reaps
 * the child and marks the run failed.
 */
#include "support/KillAtChange.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TracedChild.h"

namespace {

// O_RDONLY is 0 and cannot be tested, so only these bits mark a change. O_CREAT alone also counts.
bool OpensForWriting(unsigned long long flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0; }

// Whether the call about to run changes a file or a folder.
bool ChangesFiles(const __ptrace_syscall_info& call) {
    const auto& args = call.entry.args;
    switch (call.entry.nr) {
#ifdef SYS_open
    case SYS_open:
        return OpensForWriting(args[1]);
#endif
    case SYS_openat:
        return OpensForWriting(args[2]);
#ifdef SYS_openat2
    case SYS_openat2:  // its flags lie in the child's memory: every such open counts
#endif
#ifdef SYS_creat
    case SYS_creat:
#endif
#ifdef SYS_rename
    case SYS_rename:
#endif
#ifdef SYS_unlink
    case SYS_unlink:
#endif
#ifdef SYS_rmdir
    case SYS_rmdir:
#endif
#ifdef SYS_mkdir
    case SYS_mkdir:
#endif
#ifdef SYS_link
    case SYS_link:
#endif
#ifdef SYS_symlink
    case SYS_symlink:
#endif
#ifdef SYS_chmod
    case SYS_chmod:
#endif
#ifdef SYS_renameat
    case SYS_renameat:
#endif
    case SYS_renameat2:
    case SYS_unlinkat:
    case SYS_mkdirat:
    case SYS_linkat:
    case SYS_symlinkat:
    case SYS_fchmod:
    case SYS_fchmodat:
    // Writes count on any descriptor, including pipes and the standard streams.
    case SYS_write:
    case SYS_writev:
    case SYS_pwrite64:
    case SYS_pwritev:
    case SYS_pwritev2:
    case SYS_truncate:
    case SYS_ftruncate:
    case SYS_fallocate:
    case SYS_copy_file_range:
    case SYS_sendfile:
        return true;
    default:
        return false;
    }
}

}  // namespace

ChangeRun RunKilledAtChange(int n, const std::function<int()>& work) {
    ChangeRun run;
    // TRACESYSGOOD makes syscall stops report SIGTRAP | 0x80, which the loop uses to tell them
    // apart from a real SIGTRAP.
    const pid_t child = StartTracedChild(work, PTRACE_O_TRACESYSGOOD);
    if (child < 0) {
        run.failed = true;
        return run;
    }
    int status = 0;
    int passOn = 0;  // a signal of the child's own, delivered as it would have been
    // A failing resume, for example when the child is already gone, ends the loop as a failed run.
    while (::ptrace(PTRACE_SYSCALL, child, nullptr, passOn) == 0) {
        passOn = 0;
        if (WaitForTraced(child, status) != child) break;
        if (WIFEXITED(status)) {
            run.exitCode = WEXITSTATUS(status);
            return run;
        }
        // Death by a signal other than the planned kill counts as a failed run.
        if (WIFSIGNALED(status)) break;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            passOn = WSTOPSIG(status);
            continue;
        }
        // Only entry stops are counted, so each call counts once, before it runs.
        __ptrace_syscall_info call{};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof call, &call) <= 0 || call.op != PTRACE_SYSCALL_INFO_ENTRY ||
            !ChangesFiles(call))
            continue;
        // changes counts calls that were let through. With n = 3 the first two change entries
        // bring changes to 2 and the third is killed, so changes stays 2. With n = 0, changes + 1
        // never equals n and nothing is killed.
        if (run.changes + 1 == n) {
            // SIGKILL ends a traced child at once, before the call runs.
            ::kill(child, SIGKILL);
            WaitForTraced(child, status);
            run.killed = true;
            return run;
        }
        ++run.changes;
    }
    ::kill(child, SIGKILL);
    WaitForTraced(child, status);
    run.failed = true;
    return run;
}
