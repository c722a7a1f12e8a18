/*
 * Starts and watches the full check. Run starts the shared report's timer and the worker thread.
 * The worker writes progress and its outcome into the report, and each tick hands the latest
 * snapshot to Tell. Tell updates the page and, once there is an outcome, stops the report and
 * sends success, a system-file failure or damage that can be repaired. GetResult reads the same
 * snapshot to offer the damaged files for repair.
 */
#include "workflow/repair/FullCheckFunctor.h"

#include "base/runtime/StrUtil.h"
#include "workflow/WorkflowValues.h"
#include "workflow/launcherupdate/ReinstallMark.h"

RefPtr<FullCheckFunctor> FullCheckFunctor::Create(FullCheckView* view, AppParams* params) {
    // Without params the version is null, so the view hears OnFailGameVersion; params->gameRoot is
    // read only after that check.
    if (!view) return nullptr;
    RefPtr<Game::IGameVersion> version = params ? params->GetGameVersion() : nullptr;
    if (!version) {
        view->OnFailGameVersion();
        return nullptr;
    }
    return RefPtr<FullCheckFunctor>(new FullCheckFunctor(view, version.Get(), params->gameRoot));
}

FullCheckFunctor::FullCheckFunctor(FullCheckView* view, Game::IGameVersion* version, const WideString& gameFolder)
    : view_(view), version_(version), gameFolder_(gameFolder) {}

FullCheckFunctor::~FullCheckFunctor() {
    // The worker may report while it stops, so it goes before the report.
    report_.Stop();
    if (worker_) {
        // The worker is paused, then destroyed by releasing the unique pointer.
        worker_->SetPaused(true);
        worker_ = nullptr;
    }
}

bool FullCheckFunctor::Run() {
    // The page hears OnStart even when the call then returns false because a check is already
    // under way.
    view_->OnStart();
    if (worker_ || report_.IsRunning()) return false;
    if (!report_.Start(this, view_->CreateTimer(), kTickMs, [this](const Progress& progress) { Tell(progress); }))
        return false;
    // Progressive installations may check only the files the game needs to start.
    const bool minimalSetOnly = Workflow::ProgressiveDownload() && Workflow::MinimumCheck();
    IChecker* listener = this;
    auto worker = std::make_unique<FullCheckThread>(version_.Get(), listener, minimalSetOnly);
    // If the worker cannot start, the report is stopped, so Working() is false again and a later
    // Run may try anew.
    if (!worker->Start(gameFolder_)) {
        report_.Stop();
        return false;
    }
    // everyFile_ is set only after a successful start, so a minimal check never ends a reinstall.
    everyFile_ = !minimalSetOnly;
    worker_ = std::move(worker);
    return true;
}

RefPtr<Rip> FullCheckFunctor::GetResult() {
    // The page may ask for the repair while the check still runs: then there is none.
    const Progress progress = report_.Current();
    // A system-file failure gives no repair result either; that case goes to OnSystemCrash
    // instead.
    if (progress.result == Result::Running || !progress.rip || progress.rip->systemFile) return nullptr;
    return progress.rip;
}

void FullCheckFunctor::SetProgress(std::uint8_t percent) {
    // Progress is written without WorkerNews::Now, so it reaches the page on the next tick, at
    // most 500 ms later.
    report_.Write([percent](Progress& progress) { progress.percent = percent; });
}

void FullCheckFunctor::SetSuccess() {
    report_.Write([](Progress& progress) { progress.result = Result::AllValid; }, WorkerNews::Now);
}

void FullCheckFunctor::SetFailed(Rip* rip) {
    report_.Write(
        [rip](Progress& progress) {
            // The rip is kept in the snapshot so that both GetResult and Tell can read it.
            progress.rip = rip;
            progress.result = Result::Damaged;
        },
        WorkerNews::Now);
}

void FullCheckFunctor::EndReinstall() {
    if (everyFile_) RemoveReinstallMark(StrUtil::ToNarrow(gameFolder_).Std());
}

void FullCheckFunctor::Tell(const Progress& progress) {
    view_->OnProgress(progress.percent);
    if (progress.result == Result::Running) return;
    // Stopping the report ends the ticks, so the outcome is told only once and Working() turns
    // false.
    report_.Stop();
    if (progress.result == Result::AllValid) {
        EndReinstall();
        view_->OnSuccess();
    } else if (progress.rip->systemFile) {
        view_->OnSystemCrash(*progress.rip);
    } else {
        view_->OnComplete(*progress.rip);
    }
}
