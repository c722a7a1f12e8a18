#pragma once
// A crash, a kill or a power cut at any instant of a piece of work on files. The work
// runs in a child process (a fork of the test) that the test traces, and the child is
// killed with SIGKILL on entry to its n-th call that changes a file or a folder
// (creating, opening for writing, writing, truncating, renaming, linking, deleting,
// changing a mode), so the files stand as that instant left them. Counting n up from 1
// until a run ends by itself visits every instant between two changes.
//
//   for (int n = 1;; ++n) {
//       TempDir dir;  // the files as the work finds them
//       const ChangeRun run = RunKilledAtChange(n, [&] { return DoTheWork(dir) ? 0 : 1; });
//       ASSERT_FALSE(run.failed);
//       ... check what the kill left ...
//       if (!run.killed) break;
//   }
#include <functional>

struct ChangeRun {
    bool failed = false;  // the child could not be started or traced
    bool killed = false;  // killed at the change asked for
    int exitCode = -1;    // the work's answer, when it ran to its end
    int changes = 0;      // the changes made before the run ended
};

// n = 0 kills nothing. The work runs in the child only, so it must not use the test's
// assertions: its answer becomes the child's exit code.
ChangeRun RunKilledAtChange(int n, const std::function<int()>& work);
