// The repair step as the page sees it: a real worker over a temporary game tree and
// download folder, a recording window, a clock the test moves in 500 ms ticks, and the
// page's answers to the locked-file question as commands to the step.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "RecordingWindow.h"
#include "shell/AppParams.h"
#include "support/HeldRemoval.h"
#include "support/MainContextPump.h"
#include "support/ManualTimerHost.h"
#include "support/TempDir.h"
#include "support/versions/SignedVersions.h"
#include "game/RunningGame.h"
#include "shell/html/PageCommands.h"
#include "workflow/WorkflowValues.h"
#include "workflow/repair/RepairFunctor.h"
#include "workflow/repair/RepairState.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Each test builds files in a temporary tree with a game folder and a Patches folder, starts the
// step, and reads the page events from the recording window.
class RepairTest : public ::testing::Test {
protected:
    void SetUp() override {
        params = new AppParams();
        params->gameRoot = WideString(String((tree / "game/").c_str()));
    }
    // Several tests change these globals; restoring them keeps the later tests on the default
    // edition.
    void TearDown() override {
        Workflow::ProgressiveDownload() = false;
        Workflow::MinimumCheck() = true;
    }

    // The downloaded files under Patches/rip/, the list naming them with code 5 and their records.
    RefPtr<RipPatch> Job(const std::vector<std::pair<std::string, std::string>>& files) {
        // Each file is listed with its size, code 5 and the record of its bytes, and those bytes
        // are written under Patches/rip/; the final lists report each file as path, size, code and
        // index.
        RefPtr<Rip> rip(new Rip());
        for (const auto& [path, bytes] : files) {
            rip->Append(WideString(String(path.c_str())), static_cast<std::uint32_t>(bytes.size()), 5,
                        VersionRecord(bytes).Get());
            tree.WriteFile("Patches/rip/" + path, bytes);
        }
        return RefPtr<RipPatch>(new RipPatch(rip.Get(), WideString(String((tree / "Patches/rip/").c_str()))));
    }

    // The free-space function defaults to measuring the real disk; a test may pass its own. A
    // second Run is refused while the first is working.
    RefPtr<RepairState> Start(RipPatch* job, DiskSpaceChecker::FreeBytes free = DiskSpaceChecker::MeasureFreeBytes) {
        RefPtr<RepairView> view(new RepairView(&window));
        RefPtr<RepairFunctor> functor = RepairFunctor::Create(view.Get(), params.Get(), job, std::move(free));
        EXPECT_TRUE(functor);
        if (!functor) return nullptr;
        RefPtr<RepairState> state(new RepairState(functor.Get()));
        EXPECT_TRUE(functor->Run());
        EXPECT_FALSE(functor->Run());
        return state;
    }

    // Ticks until an event of that name arrives (bounded in real time).
    bool TickUntil(const std::u16string& name) {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        std::size_t seen = window.events.size();
        while (std::chrono::steady_clock::now() < deadline) {
            timers.Advance(RepairFunctor::kTickMs);
            for (; seen < window.events.size(); ++seen)
                if (window.events[seen][0] == name) return true;
            // The short sleep gives the worker time between ticks; the 30 s deadline ends a step
            // that never reports.
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }

    TempDir tree;
    RefPtr<AppParams> params;
    ManualTimerHost timers;
    RecordingWindow window{&timers};
};

TEST_F(RepairTest, TwoFilesArePlacedAndTheFinalListShowsThemRepaired) {
    const RefPtr<RipPatch> job = Job({{"bin/a.dll", "code"}, {"data/b.pak", std::string(5000, 'b')}});
    const RefPtr<RepairState> step = Start(job.Get());
    // Right after Run only OnApply has been sent; the worker's progress and result reach the page
    // on ticks.
    EXPECT_EQ(window.Names(), std::vector<std::u16string>{u"Repair.OnApply"});
    ASSERT_TRUE(TickUntil(u"Repair.OnSuccess"));

    // Each file shows as path, size, code, index: a.dll "4","0","0" and b.pak "5000","0","1", code
    // 0 for both once placed.
    EXPECT_EQ(window.events.back(), (EventRecord{u"Repair.OnSuccess", u"bin/a.dll", u"4", u"0", u"0", u"data/b.pak",
                                                 u"5000", u"0", u"1"}));
    EXPECT_EQ(window.events[window.events.size() - 2][0], u"Repair.OnProgress");
    EXPECT_EQ(tree.ReadFile("game/data/b.pak"), std::string(5000, 'b'));
    // Answers without a question are taken and change nothing.
    EXPECT_TRUE(step->OnCommand(PageCommand::RepairLockRetry, WideString()));
    EXPECT_TRUE(step->OnCommand(PageCommand::RepairLockAbort, WideString()));
    // A command the step does not handle returns false, unlike the two lock answers.
    EXPECT_FALSE(step->OnCommand(PageCommand::RipApply, WideString()));
    const std::size_t events = window.events.size();
    timers.Advance(5 * RepairFunctor::kTickMs);
    EXPECT_EQ(window.events.size(), events);
}

// The worker's result and its question wake the program's loop: the page hears them
// without a tick (the clock here never moves).
TEST_F(RepairTest, TheResultAndTheQuestionReachThePageWithoutATick) {
    auto arrived = [this](const std::u16string& name) {
        return LoopUntil([&] { return !window.events.empty() && window.events.back()[0] == name; }, 10000);
    };
    const RefPtr<RipPatch> placed = Job({{"bin/a.dll", "code"}});
    RefPtr<RepairState> step = Start(placed.Get());
    EXPECT_TRUE(arrived(u"Repair.OnSuccess"));

    // A folder where the file must go makes the move fail, which raises the locked-file question.
    tree.WriteFile("game/bin/locked.dll/keep", "a folder where the file goes");
    const RefPtr<RipPatch> locked = Job({{"bin/locked.dll", "fresh"}});
    // Reassigning step releases the first state before the second starts.
    step = Start(locked.Get());
    ASSERT_TRUE(arrived(u"Repair.OnLockedFile"));
    EXPECT_TRUE(step->OnCommand(PageCommand::RepairLockAbort, WideString()));
    EXPECT_TRUE(arrived(u"Repair.OnFail"));
}

// The repair torrent is not signed: a server can hand other bytes of the right size.
// The files are not moved under a game of this launcher that runs: the page hears that
// the repair waits, and the moves start once the game has ended.
TEST_F(RepairTest, TheMovesWaitForTheGameToEnd) {
    tree.WriteFile("game/data/b.pak", "damaged");
    const RefPtr<RipPatch> job = Job({{"data/b.pak", std::string(5000, 'b')}});
    RunningGame game;
    const RefPtr<RepairState> step = Start(job.Get());
    // While the game lives, ten ticks bring only OnWaitForGame and the damaged file is untouched.
    timers.Advance(10 * RepairFunctor::kTickMs);
    EXPECT_EQ(window.Names(), std::vector<std::u16string>{u"Repair.OnWaitForGame"});
    EXPECT_EQ(tree.ReadFile("game/data/b.pak"), "damaged");

    game.End();
    ASSERT_TRUE(TickUntil(u"Repair.OnSuccess"));
    // OnApply follows the wait, as the second event, once the game has ended.
    EXPECT_EQ(window.events[1][0], u"Repair.OnApply");
    EXPECT_EQ(tree.ReadFile("game/data/b.pak"), std::string(5000, 'b'));
}

TEST_F(RepairTest, ADownloadThatIsNotTheListedFileStaysOutAndThePageSeesItUnrepaired) {
    tree.WriteFile("game/data/b.pak", "the game's own");
    const RefPtr<RipPatch> job = Job({{"bin/a.dll", "code"}, {"data/b.pak", std::string(5000, 'b')}});
    // Same size, one byte different: 4999 'b' plus "!" is 5000 bytes, so only the record tells it
    // from the listed file.
    tree.WriteFile("Patches/rip/data/b.pak", std::string(4999, 'b') + "!");
    const RefPtr<RepairState> step = Start(job.Get());
    ASSERT_TRUE(TickUntil(u"Repair.OnFail"));

    // Page code "0" is the one for a bad download; a.dll is placed with code 0, and b.pak keeps
    // code 5.
    EXPECT_EQ(window.events.back(), (EventRecord{u"Repair.OnFail", u"0", u"bin/a.dll", u"4", u"0", u"0", u"data/b.pak",
                                                 u"5000", u"5", u"1"}));
    EXPECT_EQ(tree.ReadFile("game/bin/a.dll"), "code");
    EXPECT_EQ(tree.ReadFile("game/data/b.pak"), "the game's own");
    // The download folder is removed even when the repair fails.
    EXPECT_FALSE(tree.Exists("Patches/rip"));
}

TEST_F(RepairTest, TheLockedFileQuestionIsAnsweredRetryThenAbort) {
    tree.WriteFile("game/bin/locked.dll/keep", "a folder where the file goes");
    const RefPtr<RipPatch> job = Job({{"bin/locked.dll", "fresh"}});
    const RefPtr<RepairState> step = Start(job.Get());
    ASSERT_TRUE(TickUntil(u"Repair.OnLockedFile"));
    const EventRecord question = window.events.back();
    ASSERT_EQ(question.size(), 3u);
    // The question carries the downloaded path first, then the game path it should replace.
    EXPECT_EQ(String(WideString(question[1].c_str())).Std(), tree / "Patches/rip/bin/locked.dll");
    EXPECT_EQ(String(WideString(question[2].c_str())).Std(), tree / "game/bin/locked.dll");
    // The tick that shows the question sends nothing else.
    EXPECT_NE(window.events[window.events.size() - 2][0], u"Repair.OnProgress");

    // Retry asks the question again; abort ends with page code 2 and the file still at code 5.
    EXPECT_TRUE(step->OnCommand(PageCommand::RepairLockRetry, WideString()));
    ASSERT_TRUE(TickUntil(u"Repair.OnLockedFile"));
    EXPECT_TRUE(step->OnCommand(PageCommand::RepairLockAbort, WideString()));
    ASSERT_TRUE(TickUntil(u"Repair.OnFail"));
    EXPECT_EQ(window.events.back(), (EventRecord{u"Repair.OnFail", u"2", u"bin/locked.dll", u"5", u"5", u"0"}));
    EXPECT_TRUE(tree.Exists("game/bin/locked.dll/keep"));
}

TEST_F(RepairTest, AFullDiskIsPageCodeOne) {
    tree.WriteFile("game/bin/locked.dll/keep", "a folder where the file goes");
    const RefPtr<RipPatch> job = Job({{"bin/locked.dll", "fresh"}});
    // The function reports success with zero free bytes, so the step fails with page code 1.
    const RefPtr<RepairState> step = Start(job.Get(), [](const String&, std::uint64_t& bytes) { return bytes = 0, true; });
    ASSERT_TRUE(TickUntil(u"Repair.OnFail"));
    EXPECT_EQ(window.events.back()[1], u"1");
    EXPECT_EQ(RepairFunctor::PageCode(RepairThread::kBadDownload), 0);
}

// Nothing moves unwatched: without a timer for its reports the repair does not start,
// and the page hears that it failed.
TEST_F(RepairTest, WithoutATimerThatRunsNothingMovesAndThePageHearsTheFailure) {
    const RefPtr<RipPatch> job = Job({{"data/b.pak", "fresh"}});
    RefPtr<RepairView> view(new RepairView(&window));
    RefPtr<RepairFunctor> functor = RepairFunctor::Create(view.Get(), params.Get(), job.Get());
    ASSERT_TRUE(functor);
    // With no timer for its reports the worker is not started: OnApply, then OnFail with page code
    // 0, and the file is not placed.
    timers.FailNextArm();
    EXPECT_FALSE(functor->Run());
    EXPECT_FALSE(functor->Working());
    EXPECT_EQ(window.events, (std::vector<EventRecord>{{u"Repair.OnApply"},
                                                       {u"Repair.OnFail", u"0", u"data/b.pak", u"5", u"5", u"0"}}));
    EXPECT_FALSE(tree.Exists("game/data/b.pak"));
}

TEST_F(RepairTest, ReleasingTheStepDuringAQuestionEndsTheWorkerWithoutAnotherEvent) {
    tree.WriteFile("game/bin/locked.dll/keep", "a folder where the file goes");
    const RefPtr<RipPatch> job = Job({{"bin/locked.dll", "fresh"}, {"bin/after.dll", "after"}});
    RefPtr<RepairState> step = Start(job.Get());
    ASSERT_TRUE(TickUntil(u"Repair.OnLockedFile"));
    const std::size_t events = window.events.size();
    const auto before = std::chrono::steady_clock::now();
    step = nullptr;  // joins the worker, which gave up on the question
    // The worker must end within 5 s once the step is released mid-question.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
    timers.Advance(4 * RepairFunctor::kTickMs);
    // Neither the released step nor its worker sends anything after the release, and no timer
    // stays armed.
    EXPECT_EQ(window.events.size(), events);
    EXPECT_EQ(timers.ArmedCount(), 0u);
    EXPECT_FALSE(tree.Exists("game/bin/after.dll"));
    EXPECT_FALSE(tree.Exists("Patches/rip"));
    // The second entry was never handled, so it keeps the code 5 it was listed with.
    EXPECT_EQ(job->GetRip()->entries[1].code, 5);
}

TEST_F(RepairTest, TheProgressiveEditionDropsTheHubsCachesAfterAFullRepair) {
    // The caches are dropped only in the progressive edition without the minimum check.
    const struct {
        bool progressive;
        bool minimumCheck;
        bool dropped;
    } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
    // The step works from the current directory, which each case moves to game/bin; it is put back
    // before the asserts.
    const fs::path saved = fs::current_path();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.progressive) + std::to_string(c.minimumCheck));
        Workflow::ProgressiveDownload() = c.progressive;
        Workflow::MinimumCheck() = c.minimumCheck;
        // Written again each case, since a dropping case removes them.
        tree.WriteFile("game/data/Packs/main.xml", "<packs/>");
        tree.WriteFile("game/bin/VantryLight/VantryHub.ini", "hub");
        fs::current_path(tree / "game/bin");
        const RefPtr<RipPatch> job = Job({{"bin/a.dll", "code"}});
        {
            const RefPtr<RepairState> step = Start(job.Get());
            EXPECT_TRUE(TickUntil(u"Repair.OnSuccess"));
        }
        fs::current_path(saved);
        EXPECT_EQ(tree.Exists("game/data/Packs/main.xml"), !c.dropped);
        EXPECT_EQ(tree.Exists("game/bin/VantryLight/VantryHub.ini"), !c.dropped);
    }
}

// Dropping the hub's caches may wait on a slow disk. The page's ticks read the worker's
// report meanwhile, and must not wait with it: here the removal is held for three
// seconds, and no tick may take one.
TEST_F(RepairTest, ThePagesTicksGoOnWhileTheHubsCachesAreRemoved) {
    Workflow::ProgressiveDownload() = true;
    Workflow::MinimumCheck() = false;
    tree.WriteFile("game/data/Packs/main.xml", "<packs/>");
    const RefPtr<RipPatch> job = Job({{"bin/a.dll", "code"}});
    // The lambda's return becomes run.exitCode: 0, 1 and 2, as the message below reads them.
    enum Answer { TicksWentOn, ATickWaited, NoSuccess };
    tree.WriteFile("game/bin/VantryLight/VantryHub.ini", "hub");
    const HeldRun run = RunHoldingRemoval(tree / "game/data/Packs/main.xml", 3000, [&] {
        // The launcher works in its bin folder, where the hub's own cache lies.
        if (::chdir((tree / "game/bin").c_str()) != 0) return NoSuccess;
        RefPtr<RepairView> view(new RepairView(&window));
        RefPtr<RepairFunctor> functor = RepairFunctor::Create(view.Get(), params.Get(), job.Get());
        if (!functor || !functor->Run()) return NoSuccess;
        // The longest single tick must stay under 1 s while the removal is held for 3 s.
        std::chrono::steady_clock::duration longest{};
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto start = std::chrono::steady_clock::now();
            timers.Advance(RepairFunctor::kTickMs);
            longest = std::max(longest, std::chrono::steady_clock::now() - start);
            if (!window.events.empty() && window.events.back()[0] == u"Repair.OnSuccess")
                return longest < 1s ? TicksWentOn : ATickWaited;
            std::this_thread::sleep_for(2ms);
        }
        return NoSuccess;
    });
    // run.held confirms that the removal was really held, so a quick run proves that the ticks
    // went on.
    ASSERT_FALSE(run.failed);
    EXPECT_TRUE(run.held);
    EXPECT_EQ(run.exitCode, TicksWentOn) << "1: a tick waited for the removal; 2: no success";
    EXPECT_FALSE(tree.Exists("game/data/Packs/main.xml"));
    EXPECT_FALSE(tree.Exists("game/bin/VantryLight/VantryHub.ini"));
}

// Create refuses a null view, null parameters or a null job, and accepts the three together.
TEST(RepairFunctorCreate, NeedsAViewParametersAndAJob) {
    RecordingWindow window;
    RefPtr<RepairView> view(new RepairView(&window));
    RefPtr<AppParams> params(new AppParams());
    RefPtr<Rip> rip(new Rip());
    RefPtr<RipPatch> job(new RipPatch(rip.Get(), WideString(u"rip/")));
    EXPECT_FALSE(RepairFunctor::Create(nullptr, params.Get(), job.Get()));
    EXPECT_FALSE(RepairFunctor::Create(view.Get(), nullptr, job.Get()));
    EXPECT_FALSE(RepairFunctor::Create(view.Get(), params.Get(), nullptr));
    EXPECT_TRUE(RepairFunctor::Create(view.Get(), params.Get(), job.Get()));
}

}  // namespace
