#pragma once
// Runs the full check: the worker checks every installed file on its own thread and
// reports its progress and outcome (WorkerReport.h); a 500 ms window timer turns the
// last report into page events on the UI thread, so several reports between two ticks
// reach the page as one. The worker's outcome wakes the UI loop, so that it reaches
// the page at once rather than on the next tick.
#include <cstdint>
#include <memory>

#include "engine/checks/FullCheckThread.h"
#include "shell/AppParams.h"
#include "workflow/WorkerReport.h"
#include "workflow/repair/FullCheckView.h"
#include "workflow/repair/IFullCheckFunctor.h"

class FullCheckFunctor final : public IFullCheckFunctor, private IChecker {
public:
    static constexpr int kTickMs = 500;

    // Null without a view. Without a readable version file, tells the view
    // (OnFailGameVersion) and answers null.
    static RefPtr<FullCheckFunctor> Create(FullCheckView* view, AppParams* params);

    bool Run() override;
    RefPtr<Rip> GetResult() override;
    // Until the tick that tells the outcome.
    bool Working() const override { return report_.IsRunning(); }

private:
    enum class Result { Running, AllValid, Damaged };
    struct Progress {
        Result result = Result::Running;
        std::uint8_t percent = 0;
        RefPtr<Rip> rip;
    };

    FullCheckFunctor(FullCheckView* view, Game::IGameVersion* version, const WideString& gameFolder);
    ~FullCheckFunctor() override;

    // IChecker, on the worker's thread.
    void SetProgress(std::uint8_t percent) override;
    void SetSuccess() override;
    void SetFailed(Rip* rip) override;

    void Tell(const Progress& progress);
    // A check of every file has passed: a reinstall that cleared the game is over.
    void EndReinstall();

    RefPtr<FullCheckView> view_;
    RefPtr<Game::IGameVersion> version_;
    WideString gameFolder_;
    bool everyFile_ = false;  // not only the files the game needs to start
    WorkerReport<Progress> report_;
    std::unique_ptr<FullCheckThread> worker_;
};
