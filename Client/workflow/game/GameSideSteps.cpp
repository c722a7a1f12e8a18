// The steps the game state runs on other features: the future patch (31, 300) on the
// patch request and download, the full version (4001, 600) on the repair request and
// download.
#include "shell/AppParams.h"
#include "workflow/game/GameState.h"
#include "workflow/patches/PatchesDownloadFunctor.h"
#include "workflow/patches/PatchesDownloadView.h"
#include "workflow/patches/PatchesRequestFunctor.h"
#include "workflow/patches/PatchesRequestView.h"
#include "workflow/repair/RipDownloadFunctor.h"
#include "workflow/repair/RipDownloadView.h"
#include "workflow/repair/RipRequestFunctor.h"
#include "workflow/repair/RipRequestView.h"

FuturePatchFactories FuturePatchFactories::Installed() {
    FuturePatchFactories factories;
    factories.request = [](IMainWindow* window) {
        AppParams* params = GetAppParams();
        // Without AppParams the request is still created, with null params and a null version.
        RefPtr<Game::IGameVersion> version = params ? params->GetGameVersion() : nullptr;
        RefPtr<PatchesRequestView> view(new PatchesRequestView(window));
        return StepFeature<PatchesRequestState>(PatchesRequestFunctor::Create(view.Get(), params, version.Get()));
    };
    // In the future mode (set by 31), so it keeps to the background rules.
    factories.download = [](IMainWindow* window, IState* previous) {
        RefPtr<PatchInfos> patches;
        // With no request step in previous, or no result from it, the empty FeatureStart makes
        // GameState answer the command false.
        if (auto* request = FindStep<PatchesRequestState>(previous)) patches = request->Functor()->GetResult();
        if (!patches) return FeatureStart();
        RefPtr<PatchesDownloadView> view(new PatchesDownloadView(window));
        return StepFeature<PatchesDownloadState>(
            PatchesDownloadFunctor::Create(view.Get(), GetAppParams(), patches.Get()));
    };
    return factories;
}

FullVersionFactories FullVersionFactories::Installed() {
    FullVersionFactories factories;
    // The whole repair set, not the version file alone.
    factories.request = [](IMainWindow* window) {
        RefPtr<RipRequestView> view(new RipRequestView(window));
        return StepFeature<RipRequestState>(
            RipRequestFunctor::Create(view.Get(), GetAppParams(), RipRequestMode::ServerFiles));
    };
    factories.download = [](IMainWindow* window, IState* request, Rip* list, const WideString& subfolder) {
        FullVersionDownloadStart step;
        RefPtr<RipPatchInfo> info;
        // When request is not a RipRequestState, info stays null and the functor is created
        // without an answer.
        if (auto* answered = FindStep<RipRequestState>(request)) info = answered->Functor()->GetResult();
        RefPtr<RipDownloadView> view(new RipDownloadView(window));
        RefPtr<RipDownloadFunctor> functor =
            RipDownloadFunctor::Create(view.Get(), GetAppParams(), list, info.Get(), subfolder);
        // A null functor leaves state empty, which StartFullVersionDownload turns into false.
        if (!functor) return step;
        step.state = new RipDownloadState(functor.Get());
        // The lambda holds its own reference to the functor, so it can run after this factory's
        // locals are gone; Run gets the path's address and fills in the torrent it added.
        step.start = [functor](WideString& torrentPath) { return functor->Run(&torrentPath); };
        return step;
    };
    factories.downloadedFolder = [](IState& download) {
        // The result is empty when the state is not a RipDownloadState or has no result yet;
        // InstallFullVersion then keeps the folder it derived from the torrent.
        auto* step = FindStep<RipDownloadState>(download);
        RefPtr<RipPatch> downloaded = step ? step->Functor()->GetResult() : nullptr;
        return downloaded ? downloaded->Folder() : WideString();
    };
    return factories;
}
