/*
 * Runs the launcher's files download on a DownloadEngine and relays its events. Progress, peer and
 * checking events go to the page through DownloaderEvents. Torrent, disk-space, file and timeout
 * failures mark the functor failed and tell the page; Fail then schedules the end on a timer,
 * whose tick releases the engine and calls the failure listener. Completion sets finished_ and
 * tells the view. The destructor stops a pending timer and releases the engine.
 */
#include "workflow/launcherupdate/LauncherDownloadFilesFunctor.h"

#include "base/io/Path.h"
#include "workflow/download/DownloaderEvents.h"

RefPtr<LauncherDownloadFilesFunctor> LauncherDownloadFilesFunctor::Create(LauncherDownloadView* view,
                                                                          const WideString& torrentPath) {
    // The production options already point at the torrent's folder, and the other Create sets that
    // folder again.
    return Create(view, torrentPath, DownloadEngineOptions::Production(WideString(Path::FolderOf(String(torrentPath)))));
}

RefPtr<LauncherDownloadFilesFunctor> LauncherDownloadFilesFunctor::Create(LauncherDownloadView* view,
                                                                          const WideString& torrentPath,
                                                                          DownloadEngineOptions options) {
    if (!view || torrentPath.IsEmpty()) return nullptr;
    RefPtr<LauncherDownloadFilesFunctor> functor(new LauncherDownloadFilesFunctor(view, torrentPath));
    // The new launcher downloads at full speed and every byte of it counts.
    options.folder = WideString(Path::FolderOf(String(torrentPath)));
    options.speedRule = DownloadSpeedRule::None;
    functor->engine_ = DownloadEngine::Create(options, functor.Get());
    // When the engine cannot be made, the new functor is dropped and the result is null.
    return functor->engine_ ? functor : nullptr;
}

LauncherDownloadFilesFunctor::~LauncherDownloadFilesFunctor() {
    if (endTimer_) endTimer_->Stop();
    if (engine_) engine_->Release();
}

void LauncherDownloadFilesFunctor::Fail() {
    // A failure while an end is already pending schedules nothing. Without a listener, the failure
    // is only reported to the page.
    if (endTimer_ || !failureListener_) return;
    endTimer_ = view_->CreateEndTimer();
    if (!endTimer_) return;
    endTimer_->OnTick.Connect<&LauncherDownloadFilesFunctor::OnEndTick>(this);
    // If the timer cannot start, endTimer_ is cleared, so a later failure may try again.
    if (!endTimer_->Start(1)) endTimer_ = nullptr;
}

bool LauncherDownloadFilesFunctor::OnEndTick(std::int64_t) {
    // Holds a reference because the listener lets the owner drop the download, possibly the last
    // outside reference.
    RefPtr<LauncherDownloadFilesFunctor> self(this);
    // Stopped first so that the end runs only once.
    endTimer_->Stop();
    // No write goes into the folder once its session has ended.
    if (engine_) engine_->Release();
    if (failureListener_) failureListener_();
    return true;
}

bool LauncherDownloadFilesFunctor::Run() {
    // Runs at most once: not after the engine has started or the download has finished, and never
    // without an engine.
    if (!engine_ || engine_->Started() || finished_) return false;
    // The torrent is added by file name, since the engine's folder is the torrent's folder. When
    // adding fails, the engine is dropped and the page is told of the torrent error.
    if (engine_->TorrentCount() == 0 && !engine_->AddTorrent(WideString(Path::LastComponent(String(torrentPath_))))) {
        engine_->Release();
        engine_ = nullptr;
        view_->OnTorrentError();
        return false;
    }
    // When Start fails, the page is not told that the download started.
    if (!engine_->Start(view_->CreateTimer())) return false;
    view_->OnStartFilesDownload();
    return true;
}

void LauncherDownloadFilesFunctor::OnChecking() { DownloaderEvents::OnChecking(view_->Window()); }
void LauncherDownloadFilesFunctor::OnConnecting() { DownloaderEvents::OnConnecting(view_->Window()); }

void LauncherDownloadFilesFunctor::OnProgress(const TorrentProgress& sum, std::int64_t total) {
    DownloaderEvents::OnProgress(view_->Window(), sum, total);
}

void LauncherDownloadFilesFunctor::OnPeersInfo(const Vector<TorrentPeerInfo>& peers) {
    DownloaderEvents::OnPeersInfo(view_->Window(), peers);
}

void LauncherDownloadFilesFunctor::OnPeersLost() { DownloaderEvents::OnPeersLost(view_->Window()); }
void LauncherDownloadFilesFunctor::OnTorrentError() {
    // Also reached from OnSourcesFailed.
    failed_ = true;
    view_->OnTorrentError();
    Fail();
}

void LauncherDownloadFilesFunctor::OnDiskSpaceError() {
    // Told once: the download ends with it, and its folder goes.
    if (endTimer_) return;
    failed_ = true;
    DownloaderEvents::OnDiskSpaceError(view_->Window());
    Fail();
}

void LauncherDownloadFilesFunctor::OnFileError(const String& folder, int code) {
    // Like the disk-space error, this is reported only until the end has been scheduled.
    if (endTimer_) return;
    failed_ = true;
    DownloaderEvents::OnFileError(view_->Window(), folder, code);
    Fail();
}

void LauncherDownloadFilesFunctor::OnDamagedData() { DownloaderEvents::OnDamagedData(view_->Window()); }

void LauncherDownloadFilesFunctor::OnSourcesFailed(bool damaged) {
    // The launcher panel's failure, which offers to start again, then the reason.
    OnTorrentError();
    DownloaderEvents::OnSourcesFailed(view_->Window(), damaged);
}

void LauncherDownloadFilesFunctor::OnComplete() {
    // finished_ makes Run refuse and Working return false. The state reads it to allow the new
    // launcher's start.
    finished_ = true;
    view_->OnFinishFilesDownload();
}

void LauncherDownloadFilesFunctor::OnCompleteTimeout() {
    // Like the other failures, this ends the download on the end timer's tick when a listener is
    // set.
    failed_ = true;
    view_->OnDownloadCompleteTimeout();
    Fail();
}
