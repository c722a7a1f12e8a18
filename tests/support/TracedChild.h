#pragma once
// A piece of work in a child process (a fork of the test) that the test traces with
// ptrace: the child stops before the work starts, the tracing options set, and dies
// with the test. The work runs in the child only, so it must not use the test's
// assertions: its answer becomes the child's exit code. The tracer resumes the child.
//
//   const pid_t child = StartTracedChild(work, PTRACE_O_TRACESYSGOOD);
//   if (child < 0) return failed;
//   while (::ptrace(PTRACE_SYSCALL, child, nullptr, 0) == 0 && WaitForTraced(child, status) == child) ...
#include <sys/types.h>

#include <functional>

// The child, stopped; -1 when it could not be started or traced (nothing is left).
// PTRACE_O_EXITKILL is always among the options.
pid_t StartTracedChild(const std::function<int()>& work, int options);

// waitpid with __WALL (the child's threads count), again after a signal.
pid_t WaitForTraced(pid_t pid, int& status, int flags = 0);
