/*
 * Runs the game step: OnCommand hands commands to the functor or to the feature factories. The
 * factories build either the side step (the future-patch request, then its download) or the
 * current step (the full-version request, then its download). InstallFullVersion moves the staged
 * files into the game. Work and WorkEndedBy report which of the two steps is busy. Each download
 * reads the answer its request step left, so the request must have run and must stay referenced
 * until the download's factory has taken it.
 */
#include "workflow/game/GameState.h"

#include "base/io/Path.h"
#include "base/runtime/StrUtil.h"
#include "platform/posix/FileQueries.h"
#include "shell/AppParams.h"
#include "shell/DemoMarker.h"
#include "shell/html/PageCommands.h"
#include "workflow/StateIds.h"
#include "workflow/WorkflowValues.h"
#include "workflow/game/FullVersion.h"

GameState::GameState(IGameFunctor* functor, IMainWindow* window, FuturePatchFactories futurePatches,
                     FullVersionFactories fullVersion)
    : functor_(functor),
      window_(window),
      futurePatches_(std::move(futurePatches)),
      fullVersion_(std::move(fullVersion)),
      stagingSubfolder_(WideString(kFullVersionFolder) + WideString(u"/")) {}

GameState::~GameState() {
    fullVersionList_ = nullptr;
    sideStep_ = nullptr;
    functor_ = nullptr;
    SetStep(nullptr);
}

bool GameState::OnCommand(int code, const WideString& argument) {
    // Its own switch: the current step is not offered the commands.
    RefPtr<GameState> self(this);
    using namespace PageCommand;
    switch (code) {
    case PatchesRequestFuture:
        return StartFuturePatchRequest();
    case PatchesDownload:
        return StartFuturePatchDownload();
    case GameRun:
        return RunGame(argument);
    case GameStartHubLink:
        // The argument is parsed as a boolean and passed as hiresOptional; StartHub's result is
        // ignored and the command always counts as handled.
        functor_->StartHub(StrUtil::ParseBool(StrUtil::ToNarrow(argument).CStr()));
        return true;
    case GameStartEpayAutoupdate:
        functor_->StartPaymentUpdater();
        return true;
    case FullDownload:
        return StartFullVersionRequest();
    case RipDownload:
        return StartFullVersionDownload();
    case FullDownloaded:
        return InstallFullVersion();
    case NewLauncher:
        // MainState goes on to start the launcher download in this state's place.
        functor_->SetLauncherUpdateFlag();
        // Answering false leaves the command unhandled here, so it passes on.
        return false;
    default:
        return false;
    }
}

StepWork GameState::Work() const {
    // The current step comes first: when both steps are busy, FullVersion is reported.
    if (IState* step = GetStep(); step && step->Work() != StepWork::None) return StepWork::FullVersion;
    if (sideStep_ && sideStep_->Work() != StepWork::None) return StepWork::UpdateInAdvance;
    return StepWork::None;
}

std::optional<StepWork> GameState::WorkEndedBy(int code) const {
    using namespace PageCommand;
    switch (code) {
    case PatchesRequestFuture:
    case PatchesDownload:
        // This reports the work still going after the command, so a side step that is still busy
        // keeps the update in advance.
        return sideStep_ && sideStep_->Work() != StepWork::None ? StepWork::UpdateInAdvance : StepWork::None;
    case FullDownload:
    case RipDownload:
    case FullDownloaded:
        return GetStep() && GetStep()->Work() != StepWork::None ? StepWork::FullVersion : StepWork::None;
    case GameRun:
    case GameStartHubLink:
    case GameStartEpayAutoupdate:
        return StepWork::None;
    default:
        // 2700 only sets a flag here: the root puts the launcher download in this
        // state's place.
        return std::nullopt;
    }
}

bool GameState::RunGame(const WideString& argument) {
    RemoveFullVersionLeftovers();
    WideString login, password;
    // "user<=>pw" gives mark 4, login "user" and password Substr(7), "pw"; without "<=>" both stay
    // empty.
    const std::ptrdiff_t mark = argument.Find(u"<=>");
    if (mark >= 0) {
        login = argument.Substr(0, static_cast<std::size_t>(mark));
        password = argument.Substr(static_cast<std::size_t>(mark) + 3);
    }
    return functor_->Run(login, password, AuthKey());
}

void GameState::RemoveFullVersionLeftovers() {
    const AppParams* params = GetAppParams();
    // The current step is only ever the full-version request or download.
    if (!params || params->demo.IsDemo() || GetStep()) return;
    RemoveDownloadFolder(params->patchesDir, WideString(kFullVersionFolder));
}

bool GameState::StartFuturePatchRequest() {
    if (!futurePatches_.request) return false;
    // The flag is set and the page is told before the step is built, even when building it fails
    // afterwards.
    Workflow::FutureUpdate() = true;
    if (window_) window_->SendEvent(WideString(u"Global.OnFutureUpdateState"));
    // The old side step is released before the factory runs, so a failed start leaves no side
    // step.
    sideStep_ = nullptr;
    FeatureStart request = futurePatches_.request(window_);
    if (!request.state) return false;
    sideStep_ = request.state;
    // The start gets an empty argument; a feature without a start counts as started.
    return request.start ? request.start(WideString()) : true;
}

bool GameState::StartFuturePatchDownload() {
    // The request keeps its result until the download has taken it.
    RefPtr<IState> previous = std::move(sideStep_);
    if (!futurePatches_.download) return false;
    FeatureStart download = futurePatches_.download(window_, previous.Get());
    previous = nullptr;
    if (!download.state) return false;
    sideStep_ = download.state;
    return download.start ? download.start(WideString()) : true;
}

bool GameState::StartFullVersionRequest() {
    // The download that follows keeps to the background speed limits.
    Workflow::FullVersionDownload() = true;
    SetStep(nullptr);
    if (!fullVersion_.request) return false;
    FeatureStart request = fullVersion_.request(window_);
    if (!request.state) return false;
    SetStep(request.state.Get());
    return request.start ? request.start(WideString()) : true;
}

bool GameState::StartFullVersionDownload() {
    // The request step holds its answer until the download has taken it.
    RefPtr<IState> request(FindState(StateId::RipRequest));
    const AppParams* params = GetAppParams();
    // Without AppParams, or with an empty list, the command answers false after the current step
    // has been cleared.
    fullVersionList_ = params ? FullVersion::BuildList(*params) : nullptr;
    // Clearing the current step does not destroy the request, because the local reference still
    // holds it for the factory.
    SetStep(nullptr);
    if (!fullVersion_.download || !fullVersionList_ || fullVersionList_->entries.Empty()) return false;
    FullVersionDownloadStart download =
        fullVersion_.download(window_, request.Get(), fullVersionList_.Get(), stagingSubfolder_);
    request = nullptr;
    if (!download.state) return false;
    SetStep(download.state.Get());
    WideString torrentPath;
    const bool started = download.start ? download.start(torrentPath) : true;
    // This folder comes from the torrent's path; InstallFullVersion replaces it with the
    // download's own folder when it has one.
    stagingFolder_ = FullVersion::StagingFolder(torrentPath);
    return started;
}

bool GameState::InstallFullVersion() {
    // The files are where the finished download put them; the torrent's name tells the
    // same folder only when the torrent's top folder is named after it.
    IState* download = FindState(StateId::RipDownload);
    if (download && fullVersion_.downloadedFolder) {
        const WideString downloaded = fullVersion_.downloadedFolder(*download);
        if (!downloaded.IsEmpty()) stagingFolder_ = downloaded;
    }
    // The download's engine lets go of the files before they move and their folder goes.
    if (fullVersionList_ && !stagingFolder_.IsEmpty()) SetStep(nullptr);
    const AppParams* params = GetAppParams();
    const WideString gameRoot = params ? params->gameRoot : WideString();
    // The move log is written as kMoveLog under the game root.
    const std::string log = Path::JoinGeneric(String(gameRoot), String(WideString(FullVersion::kMoveLog))).Std();
    // Missing params or a failed Move only tell the page; the command still counts as handled.
    if (!params || !FullVersion::Move(fullVersionList_.Get(), stagingFolder_, gameRoot, log)) {
        if (window_) window_->SendEvent(WideString(u"Game.FullInstallationFailed"));
        return true;
    }
    // The demo marker changes before Full/ is removed and before the page is told to exit.
    params->demo.FullVersionInstalled();
    RemoveDownloadFolder(params->patchesDir, WideString(kFullVersionFolder));
    if (window_) window_->SendEvent(WideString(u"Game.ExitGame"));
    return true;
}
