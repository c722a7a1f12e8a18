#pragma once
// A removal that takes as long as a test wants, as on a slow or busy disk: the work runs
// in a traced child (TracedChild.h), and the first of its threads that is about to
// remove path (unlink or unlinkat, the path spelled as given) is held there for holdMs
// while the child's other threads run on. What the work did meanwhile is its answer.
//
//   const HeldRun run = RunHoldingRemoval(file, 3000, [&] { ...; return ticksWentOn ? 0 : 1; });
//   ASSERT_FALSE(run.failed);
//   EXPECT_TRUE(run.held);
//   EXPECT_EQ(run.exitCode, 0);
#include <functional>
#include <string>

struct HeldRun {
    bool failed = false;  // the child could not be started or traced
    bool held = false;    // a thread came to the removal and was held
    int exitCode = -1;    // the work's answer
};

HeldRun RunHoldingRemoval(const std::string& path, int holdMs, const std::function<int()>& work);
