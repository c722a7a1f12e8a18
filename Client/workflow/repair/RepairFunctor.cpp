#include "workflow/repair/RepairFunctor.h"

#include "base/io/Path.h"
#include "base/runtime/StrUtil.h"
#include "platform/posix/FileQueries.h"
#include "workflow/WorkflowValues.h"

namespace {

// Stale after a full repair in the progressive edition: the hub rebuilds them.
void RemoveHubCaches(const WideString& gameFolder) {
    Posix::RemoveFile(Path::Join(StrUtil::ToNarrow(gameFolder), String("data/Packs/main.xml")).Std());
    Posix::RemoveFile("VantryLight/VantryHub.ini");
}

}  // namespace

RefPtr<RepairFunctor> RepairFunctor::Create(RepairView* view, AppParams* params, RipPatch* job,
                                            DiskSpaceChecker::FreeBytes free) {
    if (!view || !params || !job || !job->GetRip()) return nullptr;
    return RefPtr<RepairFunctor>(new RepairFunctor(view, params->gameRoot, job, std::move(free)));
}

RepairFunctor::RepairFunctor(RepairView* view, const WideString& gameFolder, RipPatch* job,
                             DiskSpaceChecker::FreeBytes free)
    : view_(view), gameFolder_(gameFolder), job_(job), free_(std::move(free)) {}

RepairFunctor::~RepairFunctor() {
    // A question asked before or after this point is answered "give up"; then the
    // worker stops at its next gate and is joined, still reporting.
    {
        std::lock_guard<std::mutex> guard(questionLock_);
        stopping_ = true;
    }
    answered_.notify_all();
    report_.Stop();
    if (worker_) {
        worker_->SetPaused(true);
        worker_ = nullptr;
    }
}

int RepairFunctor::PageCode(int workerCode) {
    switch (workerCode) {
    case RepairThread::kNoDiskSpace:
        return 1;
    case RepairThread::kGivenUp:
        return 2;
    default:
        return 0;
    }
}

bool RepairFunctor::Run() {
    if (worker_ || report_.IsRunning() || wait_.IsWaiting()) return false;
    RefPtr<ITimer> timer = view_->CreateTimer();
    if (!timer) return false;
    switch (wait_.Start(this, timer, [this, timer] { StartMoves(timer); })) {
    case GameEndWait::NoGame:
        return StartMoves(timer);
    case GameEndWait::Waiting:
        view_->OnWaitForGame();
        return true;
    case GameEndWait::NoTimer:
        break;
    }
    return false;
}

bool RepairFunctor::StartMoves(const RefPtr<ITimer>& timer) {
    // The wait for the game shares the timer, and has let go of it. Without its report
    // nothing of the moves would reach the page: they do not start then.
    if (!report_.Start(this, timer, kTickMs, [this](const Progress& progress) { Tell(progress); })) {
        view_->OnApply();
        view_->OnFail(*job_->GetRip(), PageCode(0));
        return false;
    }
    IRepairer* listener = this;
    worker_ = std::make_unique<RepairThread>(listener, job_.Get(), free_);
    const bool started = worker_->Start();
    // The page hears of it at once instead of waiting for ever.
    if (!started) {
        report_.Write(
            [](Progress& progress) {
                progress.phase = Phase::Failed;
                progress.failureCode = 0;
            },
            WorkerNews::Now);
    }
    view_->OnApply();
    return started;
}

void RepairFunctor::SetProgress(std::uint8_t percent) {
    report_.Write([percent](Progress& progress) { progress.percent = percent; });
}

void RepairFunctor::SetSuccess() {
    // Gone before the page hears of the success, and removed outside the report's lock:
    // the UI thread reads the report on every tick, and a slow disk must not stall it.
    if (Workflow::ProgressiveDownload() && !Workflow::MinimumCheck()) RemoveHubCaches(gameFolder_);
    report_.Write([](Progress& progress) { progress.phase = Phase::Succeeded; }, WorkerNews::Now);
}

void RepairFunctor::SetFailed(int code) {
    report_.Write(
        [code](Progress& progress) {
            progress.phase = Phase::Failed;
            progress.failureCode = code;
        },
        WorkerNews::Now);
}

bool RepairFunctor::AskLockedFile(const WideString& source, const WideString& target) {
    std::unique_lock<std::mutex> guard(questionLock_);
    if (stopping_ || questionPending_) return false;
    questionPending_ = true;
    answerGiven_ = false;
    // The page asks the player now.
    report_.Write(
        [&](Progress& progress) {
            progress.phase = Phase::Asking;
            progress.questionSource = source;
            progress.questionTarget = target;
        },
        WorkerNews::Now);
    answered_.wait(guard, [this] { return answerGiven_ || stopping_; });
    const bool retry = answerGiven_ && answer_ && !stopping_;
    questionPending_ = false;
    answerGiven_ = false;
    // Back at work: the next progress tells it.
    report_.Write([](Progress& progress) { progress.phase = Phase::Running; }, WorkerNews::None);
    return retry;
}

void RepairFunctor::Answer(bool retry) {
    {
        std::lock_guard<std::mutex> guard(questionLock_);
        if (!questionPending_ || answerGiven_) return;
        answer_ = retry;
        answerGiven_ = true;
    }
    answered_.notify_all();
}

void RepairFunctor::Tell(const Progress& progress) {
    if (progress.phase == Phase::Asking) {
        if (!progress.questionSource.IsEmpty() && !progress.questionTarget.IsEmpty())
            view_->OnLockedFile(progress.questionSource, progress.questionTarget);
        return;
    }
    view_->OnProgress(progress.percent);
    if (progress.phase == Phase::Running) return;
    report_.Stop();
    // The worker has ended: the entries' codes are final.
    const Rip& rip = *job_->GetRip();
    if (progress.phase == Phase::Succeeded) {
        view_->OnSuccess(rip);
    } else {
        view_->OnFail(rip, PageCode(progress.failureCode));
    }
}
