// The hand-over from a worker thread to its step: what reaches the step on a look,
// and when.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/runtime/Timer.h"
#include "support/MainContextPump.h"
#include "support/ManualTimerHost.h"
#include "workflow/WorkerReport.h"

namespace {

struct Progress {
    int percent = 0;
    bool done = false;
};

// The step that holds the report, as the workers' functors do.
struct Step final : RefCounter {
    WorkerReport<Progress> report;
    std::vector<Progress> told;

    bool Start(ITimer* timer) {
        return report.Start(this, RefPtr<ITimer>(timer), 500, [this](const Progress& progress) {
            told.push_back(progress);
            if (progress.done) report.Stop();
        });
    }
};

class WorkerReportTest : public ::testing::Test {
protected:
    ManualTimerHost host;
    RefPtr<ITimer> timer{Timer::Create(1, &host)};
    RefPtr<Step> step{new Step()};
};

TEST_F(WorkerReportTest, ReportsBetweenTwoLooksReachTheStepAsTheLastOnTheNextTick) {
    ASSERT_TRUE(step->Start(timer.Get()));
    std::thread worker([report = &step->report] {
        for (int percent : {10, 20, 30}) report->Write([percent](Progress& p) { p.percent = percent; });
    });
    worker.join();
    EXPECT_TRUE(step->told.empty());
    host.Advance(500);
    ASSERT_EQ(step->told.size(), 1u);
    EXPECT_EQ(step->told[0].percent, 30);
    // Nothing new: the next tick tells nothing.
    host.Advance(500);
    EXPECT_EQ(step->told.size(), 1u);
    // A quiet change is told with the next change.
    step->report.Write([](Progress& p) { p.percent = 40; }, WorkerNews::None);
    host.Advance(500);
    EXPECT_EQ(step->told.size(), 1u);
    EXPECT_EQ(step->report.Current().percent, 40);
}

TEST_F(WorkerReportTest, AnOutcomeWakesTheLoopAndReachesTheStepOnceBeforeAnyTick) {
    ASSERT_TRUE(step->Start(timer.Get()));
    std::thread worker([report = &step->report] {
        report->Write([](Progress& p) {
            p.percent = 100;
            p.done = true;
        }, WorkerNews::Now);
    });
    worker.join();
    ASSERT_TRUE(PumpUntil([this] { return !step->told.empty(); }));
    EXPECT_TRUE(step->told[0].done);
    EXPECT_FALSE(step->report.IsRunning());
    EXPECT_TRUE(timer->IsStopped());
    // Once stopped, the step hears nothing more, whatever the worker still writes.
    step->report.Write([](Progress& p) { p.percent = 7; }, WorkerNews::Now);
    PumpPending();
    host.Advance(1000);
    EXPECT_EQ(step->told.size(), 1u);
}

TEST_F(WorkerReportTest, AStartWithoutATimerThatRunsLeavesNothingRunning) {
    host.FailNextArm();
    EXPECT_FALSE(step->Start(timer.Get()));
    EXPECT_FALSE(step->report.IsRunning());
    EXPECT_FALSE(step->Start(nullptr));
    // A start that works begins with a fresh report.
    step->report.Write([](Progress& p) { p.percent = 50; });
    ASSERT_TRUE(step->Start(timer.Get()));
    EXPECT_EQ(step->report.Current().percent, 0);
    host.Advance(500);
    EXPECT_TRUE(step->told.empty());
}

}  // namespace
