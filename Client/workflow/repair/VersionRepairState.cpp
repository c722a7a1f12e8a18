/*
 * Builds the repair steps and routes page commands to them. Default makes factories that put a
 * fresh view on the window and pass the run's parameters. OnCommand maps each command to a Start
 * method, which swaps the current step through ReplaceStep. Each Start method takes its input from
 * the step before it while that step is still found as current: the damaged files from a full
 * check, the repair set from the request, the downloaded job from the download.
 */
#include "workflow/repair/VersionRepairState.h"

#include "shell/AppParams.h"
#include "shell/html/PageCommands.h"
#include "workflow/WorkflowValues.h"
#include "workflow/repair/FullCheckFunctor.h"
#include "workflow/repair/RepairFunctor.h"
#include "workflow/repair/RepairState.h"
#include "workflow/repair/RipDownloadFunctor.h"
#include "workflow/repair/RipRequestFunctor.h"

VersionRepairSteps VersionRepairSteps::Default() {
    VersionRepairSteps steps;
    steps.fullCheck = [](IMainWindow* window) -> RefPtr<IFullCheckFunctor> {
        RefPtr<FullCheckView> view(new FullCheckView(window));
        return FullCheckFunctor::Create(view.Get(), GetAppParams());
    };
    // The flag picks the mode: true (from RepairGameVersion) asks only for the version file, false
    // asks for the repair of the installed version.
    steps.ripRequest = [](IMainWindow* window, bool versionFileOnly) -> RefPtr<IRipRequestFunctor> {
        RefPtr<RipRequestView> view(new RipRequestView(window));
        return RipRequestFunctor::Create(view.Get(), GetAppParams(),
                                         versionFileOnly ? RipRequestMode::VersionFile : RipRequestMode::Repair);
    };
    steps.ripDownload = [](IMainWindow* window, Rip* rip, RipPatchInfo* info) -> RefPtr<IRipDownloadFunctor> {
        RefPtr<RipDownloadView> view(new RipDownloadView(window));
        return RipDownloadFunctor::Create(view.Get(), GetAppParams(), rip, info);
    };
    steps.repair = [](IMainWindow* window, RipPatch* job) -> RefPtr<IRepairFunctor> {
        RefPtr<RepairView> view(new RepairView(window));
        return RepairFunctor::Create(view.Get(), GetAppParams(), job);
    };
    return steps;
}

VersionRepairState::VersionRepairState(IMainWindow* window, VersionRepairSteps steps)
    : window_(window), steps_(std::move(steps)) {}

bool VersionRepairState::OnCommand(int code, const WideString& argument) {
    // The base class sees every command first; only those it declines reach the switch.
    if (SingleState::OnCommand(code, argument)) return true;
    using namespace PageCommand;
    switch (code) {
    // Both progressive commands set the shared MinimumCheck flag before starting the check, while
    // plain FullCheckRun keeps whatever value was last set.
    case ProgressiveFullCheckRun:
        Workflow::MinimumCheck() = false;
        return StartFullCheck();
    case ProgressiveMinimumCheckRun:
        Workflow::MinimumCheck() = true;
        return StartFullCheck();
    case FullCheckRun:
        return StartFullCheck();
    case RipRequest:
        return StartRipRequest(false);
    case RepairGameVersion:
        return StartRipRequest(true);
    case RipDownload:
        return StartRipDownload();
    case RipApply:
        return StartRepair();
    default:
        return false;
    }
}

// The same seven codes that OnCommand turns into a new step.
bool VersionRepairState::StartsStep(int code) const {
    using namespace PageCommand;
    switch (code) {
    case FullCheckRun:
    case ProgressiveFullCheckRun:
    case ProgressiveMinimumCheckRun:
    case RipRequest:
    case RepairGameVersion:
    case RipDownload:
    case RipApply:
        return true;
    default:
        return false;
    }
}

bool VersionRepairState::StartFullCheck() {
    // Without a fullCheck factory the lambda yields null.
    return ReplaceStep<FullCheckState>([this] { return steps_.fullCheck ? steps_.fullCheck(window_) : nullptr; });
}

bool VersionRepairState::StartRipRequest(bool versionFileOnly) {
    // A finished check replaces the kept list (also by none); otherwise it stays.
    if (auto* check = FindStep<FullCheckState>(*this)) rip_ = check->Functor()->GetResult();
    return ReplaceStep<RipRequestState>(
        [&] { return steps_.ripRequest ? steps_.ripRequest(window_, versionFileOnly) : nullptr; });
}

bool VersionRepairState::StartRipDownload() {
    RefPtr<RipPatchInfo> info;
    // Stays null unless the current step is the request, so a download asked for after any other
    // step gets no repair set.
    if (auto* request = FindStep<RipRequestState>(*this)) info = request->Functor()->GetResult();
    return ReplaceStep<RipDownloadState>([&]() -> RefPtr<IRipDownloadFunctor> {
        // A check that found no damaged files leaves rip_ null or empty, so the download factory
        // is not called.
        if (!rip_ || rip_->entries.Empty() || !info || !steps_.ripDownload) return nullptr;
        return steps_.ripDownload(window_, rip_.Get(), info.Get());
    });
}

bool VersionRepairState::StartRepair() {
    RefPtr<RipPatch> job;
    // Stays null unless the current step is the download; the repair factory is then not called.
    if (auto* download = FindStep<RipDownloadState>(*this)) job = download->Functor()->GetResult();
    // The download's session ends before the repair is made, so that its files are
    // closed before they move.
    return ReplaceStep<RepairState>(
        [&] { return job && steps_.repair ? steps_.repair(window_, job.Get()) : nullptr; });
}
