#pragma once
// Runs the repair: the worker puts the downloaded files in place on its own thread and
// reports its progress, outcome and questions (WorkerReport.h); a 500 ms window timer
// turns the last report into page events on the UI thread. The worker's question about
// a locked file waits, on the worker's thread, for the page's 800 or 8000; the question
// is answered "give up" once the functor is going, even when it is asked after that, so
// that the worker always ends. While a game this launcher started runs, the moves wait
// for its end. The worker's outcome and its question wake the UI loop: the page hears
// them at once rather than on the next tick.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "engine/checks/RepairThread.h"
#include "shell/AppParams.h"
#include "workflow/WorkerReport.h"
#include "workflow/game/GameEndWait.h"
#include "workflow/repair/IRepairFunctor.h"
#include "workflow/repair/RepairView.h"

class RepairFunctor final : public IRepairFunctor, private IRepairer {
public:
    static constexpr int kTickMs = 500;

    // Null without a view, the run's parameters or a job. free measures the game's file
    // system when a file cannot be placed.
    static RefPtr<RepairFunctor> Create(RepairView* view, AppParams* params, RipPatch* job,
                                        DiskSpaceChecker::FreeBytes free = DiskSpaceChecker::MeasureFreeBytes);

    bool Run() override;
    void Abort() override { Answer(false); }
    void Retry() override { Answer(true); }
    // From the wait for the game to the last report.
    bool Working() const override { return report_.IsRunning() || wait_.IsWaiting(); }

    // The page's code of a failure from the worker's code.
    static int PageCode(int workerCode);

private:
    enum class Phase { Running, Asking, Succeeded, Failed };
    struct Progress {
        Phase phase = Phase::Running;
        std::uint8_t percent = 0;
        int failureCode = 0;
        WideString questionSource;
        WideString questionTarget;
    };

    RepairFunctor(RepairView* view, const WideString& gameFolder, RipPatch* job, DiskSpaceChecker::FreeBytes free);
    ~RepairFunctor() override;

    // IRepairer, on the worker's thread.
    WideString GetGameFolder() override { return gameFolder_; }
    void SetProgress(std::uint8_t percent) override;
    void SetSuccess() override;
    void SetFailed(int code) override;
    bool AskLockedFile(const WideString& source, const WideString& target) override;

    // The worker and its report ticks on timer.
    bool StartMoves(const RefPtr<ITimer>& timer);
    void Answer(bool retry);
    void Tell(const Progress& progress);

    RefPtr<RepairView> view_;
    const WideString gameFolder_;
    RefPtr<RipPatch> job_;
    DiskSpaceChecker::FreeBytes free_;
    GameEndWait wait_;
    WorkerReport<Progress> report_;
    std::unique_ptr<RepairThread> worker_;

    std::mutex questionLock_;  // guards everything below; taken before the report's
    std::condition_variable answered_;
    bool questionPending_ = false;
    bool answerGiven_ = false;
    bool answer_ = false;
    bool stopping_ = false;
};
