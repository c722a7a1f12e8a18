#include "workflow/patches/VersionUpdateState.h"

#include "base/io/Path.h"
#include "base/runtime/StrUtil.h"
#include "shell/AppParams.h"
#include "shell/html/PageCommands.h"
#include "workflow/checks/CheckAttributesFunctor.h"
#include "workflow/checks/InitialCheckFunctor.h"
#include "workflow/checks/InitialCheckState.h"
#include "workflow/patches/ManualPatchPlan.h"
#include "workflow/patches/PatchesApplyFunctor.h"
#include "workflow/patches/PatchesApplyState.h"
#include "workflow/patches/PatchesDownloadFunctor.h"
#include "workflow/patches/PatchesRequestFunctor.h"

VersionUpdateSteps VersionUpdateSteps::Default() {
    VersionUpdateSteps steps;
    steps.initialCheck = InitialCheckFunctor::DefaultFactory();
    steps.attributeCheck = CheckAttributesFunctor::DefaultFactory();
    steps.patchesRequest = [](IMainWindow* window) -> RefPtr<IPatchesRequestFunctor> {
        AppParams* params = GetAppParams();
        RefPtr<Game::IGameVersion> version = params ? params->GetGameVersion() : nullptr;
        RefPtr<PatchesRequestView> view(new PatchesRequestView(window));
        return PatchesRequestFunctor::Create(view.Get(), params, version.Get());
    };
    steps.patchesDownload = [](IMainWindow* window, PatchInfos* patches) -> RefPtr<IPatchesDownloadFunctor> {
        RefPtr<PatchesDownloadView> view(new PatchesDownloadView(window));
        return PatchesDownloadFunctor::Create(view.Get(), GetAppParams(), patches,
                                              PatchesDownloadFunctor::EarlierFullVersion::Remove);
    };
    steps.manualPatch = [](IMainWindow* window) -> RefPtr<CumulativePatch> {
        IUserPrompt* prompt = window ? window->Prompt() : nullptr;
        AppParams* params = GetAppParams();
        if (!prompt || !params) return nullptr;
        RefPtr<Game::IGameVersion> version = params->GetGameVersion();
        ManualPatchPlaces places;
        places.patchesFolder = params->patchesDir;
        places.installedVersionFile = Path::JoinGeneric(String(params->gameRoot), String(params->versionFile));
        return ChooseManualPatchPlan(*prompt, version ? version->GetVersion() : WideString(), places);
    };
    steps.patchesApply = [](IMainWindow* window, CumulativePatch* plan) -> RefPtr<IPatchesApplyFunctor> {
        RefPtr<PatchesApplyView> view(new PatchesApplyView(window));
        return PatchesApplyFunctor::Create(view.Get(), GetAppParams(), plan);
    };
    return steps;
}

VersionUpdateState::VersionUpdateState(IMainWindow* window, VersionUpdateSteps steps)
    : window_(window), steps_(std::move(steps)) {}

bool VersionUpdateState::OnCommand(int code, const WideString& argument) {
    if (SingleState::OnCommand(code, argument)) return true;
    using namespace PageCommand;
    switch (code) {
    case VersionUpdate:
        return StartStep<InitialCheckState>(steps_.initialCheck);
    case CheckAttributesRun:
        return StartStep<CheckAttributesState>(steps_.attributeCheck);
    case PatchesRequest:
        return StartStep<PatchesRequestState>(steps_.patchesRequest);
    case PatchesDownload:
        return StartPatchDownload();
    case PatchesApply:
        return ApplyDownloadedPatches();
    case PatchesApplyManually:
        return ApplyPatchesManually();
    default:
        return false;
    }
}

bool VersionUpdateState::StartsStep(int code) const {
    using namespace PageCommand;
    switch (code) {
    case VersionUpdate:
    case CheckAttributesRun:
    case PatchesRequest:
    case PatchesDownload:
    case PatchesApply:
    case PatchesApplyManually:
        return true;
    default:
        return false;
    }
}

template <class State, class Factory>
bool VersionUpdateState::StartStep(const Factory& factory) {
    return ReplaceStep<State>([&] { return factory ? factory(window_) : nullptr; });
}

bool VersionUpdateState::StartPatchDownload() {
    RefPtr<PatchInfos> patches;
    if (auto* request = FindStep<PatchesRequestState>(*this)) patches = request->Functor()->GetResult();
    const std::function<RefPtr<IPatchesDownloadFunctor>(IMainWindow*)> factory =
        [this, patches](IMainWindow* window) -> RefPtr<IPatchesDownloadFunctor> {
        return patches && steps_.patchesDownload ? steps_.patchesDownload(window, patches.Get()) : nullptr;
    };
    return StartStep<PatchesDownloadState>(factory);
}

bool VersionUpdateState::ApplyDownloadedPatches() {
    RefPtr<CumulativePatch> plan;
    if (auto* download = FindStep<PatchesDownloadState>(*this)) plan = download->Functor()->GetResult();
    return StartPatchApply(plan.Get());
}

bool VersionUpdateState::ApplyPatchesManually() {
    // The dialogue runs with the current step in place: a cancelled one changes nothing.
    RefPtr<CumulativePatch> plan = steps_.manualPatch ? steps_.manualPatch(window_) : nullptr;
    if (!plan) return false;
    return StartPatchApply(plan.Get());
}

bool VersionUpdateState::StartPatchApply(CumulativePatch* plan) {
    auto functor = plan && steps_.patchesApply ? steps_.patchesApply(window_, plan) : nullptr;
    if (!functor) {
        SetStep(nullptr);
        return true;
    }
    // The step in place (the download that holds the plan) stays until the plan has been
    // handed over: an apply that could not put the applier or the plan in place (a full
    // disk, a folder in the applier's place) is told to the page, and Install again
    // finds the plan where it was.
    // A hand-over that goes on after the call keeps that step with it, until it has
    // succeeded; Install again after one that failed keeps the same step, not the apply.
    // Work in progress is not kept: the command ends it (the player has said yes).
    if (!functor->Run()) return false;
    IState* replaced = GetStep();
    if (auto* apply = dynamic_cast<PatchesApplyState*>(replaced)) replaced = apply->Replaced();
    if (replaced && replaced->Work() != StepWork::None) replaced = nullptr;
    SetStep(new PatchesApplyState(functor.Get(), replaced));
    return true;
}
