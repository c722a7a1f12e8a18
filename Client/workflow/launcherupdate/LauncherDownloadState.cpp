/*
 * Drives the launcher download as a state with one current step. Page commands start the torrent
 * fetch, then the files download that uses the fetch's torrent path, then the checked start of the
 * new launcher. EndDownload is the common exit: it drops any running check, ends the step, and
 * deletes the download folder unless the new launcher was started. Each step comes from
 * LauncherDownloadSteps, so the functors and the executable path can be replaced.
 */
#include "workflow/launcherupdate/LauncherDownloadState.h"

#include "base/io/Path.h"
#include "base/runtime/StrUtil.h"
#include "platform/process/ProcessInfo.h"
#include "shell/AppParams.h"
#include "shell/html/PageCommands.h"
#include "workflow/launcherupdate/DownloadedLauncher.h"
#include "workflow/launcherupdate/DownloadedLauncherCheck.h"
#include "workflow/launcherupdate/UpdateFolders.h"

// The production steps.
LauncherDownloadSteps LauncherDownloadSteps::Default() {
    LauncherDownloadSteps steps;
    steps.torrentFetch = [](LauncherDownloadView* view) {
        return LauncherDownloadTorrentFunctor::Create(view, GetAppParams());
    };
    steps.filesDownload = [](LauncherDownloadView* view, const WideString& torrentPath) {
        return LauncherDownloadFilesFunctor::Create(view, torrentPath);
    };
    steps.ownPath = [] { return GetOwnExecutablePath(); };
    return steps;
}

LauncherDownloadState::LauncherDownloadState(IMainWindow* window, LauncherDownloadSteps steps)
    : window_(window), steps_(std::move(steps)), view_(new LauncherDownloadView(window)) {}

// The folder also goes when the state itself ends, unless the new launcher runs from it.
LauncherDownloadState::~LauncherDownloadState() { EndDownload(); }

bool LauncherDownloadState::OnCommand(int code, const WideString& argument) {
    // The base state's commands come first.
    if (SingleState::OnCommand(code, argument)) return true;
    switch (code) {
    case PageCommand::NewLauncher:
        return StartTorrentFetch();
    case PageCommand::DownloadLauncher:
        return StartFilesDownload();
    case PageCommand::RunDownloadedLauncher:
        RunDownloadedLauncher(argument);
        return true;
    default:
        return false;
    }
}

bool LauncherDownloadState::StartsStep(int code) const {
    return code == PageCommand::NewLauncher || code == PageCommand::DownloadLauncher;
}

bool LauncherDownloadState::StartTorrentFetch() {
    // A new fetch first ends any earlier download and deletes that download's folder.
    EndDownload();
    RefPtr<LauncherDownloadTorrentFunctor> functor =
        steps_.torrentFetch ? steps_.torrentFetch(view_.Get()) : RefPtr<LauncherDownloadTorrentFunctor>();
    if (!functor) return false;
    // The step holds the functor before Run, so the fetch is the current step while it runs.
    SetStep(new LauncherDownloadTorrentState(functor.Get()));
    return functor->Run();
}

bool LauncherDownloadState::StartFilesDownload() {
    WideString torrentPath;
    if (auto* fetch = FindStep<LauncherDownloadTorrentState>(*this))
        torrentPath = fetch->Functor()->GetResult();
    // Without a finished fetch there is no torrent path, and the download ends.
    if (torrentPath.IsEmpty() || !steps_.filesDownload) {
        EndDownload();
        return false;
    }
    // Clearing the step directly rather than through EndDownload keeps the torrent's folder.
    SetStep(nullptr);  // the fetch hands its folder on to the files step
    RefPtr<LauncherDownloadFilesFunctor> functor = steps_.filesDownload(view_.Get(), torrentPath);
    if (!functor) {
        // No session on the download folder (it went away since the fetch): the page
        // hears of it instead of waiting for a download that never starts.
        view_->OnTorrentError();
        DeleteDownloadFolder(torrentPath);
        return false;
    }
    SetStep(new LauncherDownloadFilesState(functor.Get()));
    // Called from the functor's end tick, once its session has ended.
    functor->SetFailureListener([this] { OnFilesFailed(); });
    return functor->Run();
}

void LauncherDownloadState::OnFilesFailed() {
    // The page has heard of the failure; "Try again" starts a new download.
    RefPtr<LauncherDownloadState> self(this);
    EndDownload();
}

void LauncherDownloadState::RunDownloadedLauncher(const WideString& argument) {
    RefPtr<LauncherDownloadState> self(this);
    // While a check is running, repeated commands are ignored.
    if (launcherCheck_ && !launcherCheck_->Ended()) return;
    auto* files = FindStep<LauncherDownloadFilesState>(*this);
    std::optional<SpawnRequest> start;
    // An unreadable argument gives 0, which makes BuildDownloadedLauncherStart return nothing, so
    // the window ends at once.
    const int mode = ParseLauncherMode(argument);
    if (files && files->Functor()->Finished()) {
        const AppParams* params = GetAppParams();
        start = BuildDownloadedLauncherStart(mode, StrUtil::ToNarrow(files->Functor()->GetResult()).Std(),
                                             steps_.ownPath ? steps_.ownPath() : std::string(), params && params->uac,
                                             AuthKey());
    }
    if (start) {
        // launched_ records whether the start succeeded, so a later EndDownload (such as the
        // destructor's) keeps the folder the new launcher runs from. The window closes with 2
        // whether or not the start succeeded.
        launcherCheck_ = CheckedStart::Begin(
            window_, CheckOfDownloadedLauncherStart(*start, mode == 2),
            [this, start](const ProgramCheck::Verdict&) {
                launched_ = StartDownloadedLauncher(*start);
                if (window_) window_->EndDialog(2);
            },
            [this](const ProgramCheck::Verdict&) { OnRefused(); });
        // When no check could begin, control falls through and the window closes.
        if (launcherCheck_) return;
    }
    if (window_) window_->EndDialog(2);
}

void LauncherDownloadState::OnRefused() {
    RefPtr<LauncherDownloadState> self(this);
    view_->OnRefused();
    EndDownload();
}

void LauncherDownloadState::EndDownload() {
    // A check still reading the download stops first: nothing of it starts afterwards.
    launcherCheck_ = nullptr;
    WideString torrentPath;
    // Either kind of step yields the torrent path.
    if (auto* fetch = FindStep<LauncherDownloadTorrentState>(*this))
        torrentPath = fetch->Functor()->GetResult();
    else if (auto* files = FindStep<LauncherDownloadFilesState>(*this))
        torrentPath = files->Functor()->GetResult();
    // The step goes first: its torrent session, and with it every write into the
    // folder, has ended before the folder is deleted.
    SetStep(nullptr);
    if (!torrentPath.IsEmpty() && !launched_) DeleteDownloadFolder(torrentPath);
}

void LauncherDownloadState::DeleteDownloadFolder(const WideString& torrentPath) const {
    const std::string ownPath = steps_.ownPath ? steps_.ownPath() : std::string();
    // Passed the torrent's folder and the running executable's folder.
    DeleteLauncherDownload(Path::FolderOf(String(torrentPath)).Std(), Path::FolderOf(String(ownPath.c_str())).Std());
}
