#pragma once
// The second step of the launcher download: the shared download engine on the saved
// "Launcher.torrent", with its folder as the session's folder, no speed limit and no
// selection of files. Its progress goes to the page as the shared "Downloader."
// events; its end as "LauncherDownload.OnFinishFilesDownload".
#include <functional>

#include "shell/html/IState.h"
#include "workflow/StateIds.h"
#include "workflow/download/DownloadEngine.h"
#include "workflow/launcherupdate/LauncherDownloadView.h"

class LauncherDownloadFilesFunctor final : public RefCounter, private IDownloadSink {
public:
    // The player's torrent settings on the torrent's folder; null without a view or a
    // path, or when no session can be made.
    static RefPtr<LauncherDownloadFilesFunctor> Create(LauncherDownloadView* view, const WideString& torrentPath);
    // With the given engine settings (their folder is replaced by the torrent's).
    static RefPtr<LauncherDownloadFilesFunctor> Create(LauncherDownloadView* view, const WideString& torrentPath,
                                                       DownloadEngineOptions options);

    bool Run();
    WideString GetResult() const { return torrentPath_; }
    // Every file of the new launcher is on disk.
    bool Finished() const { return finished_; }
    // Started, not finished and not failed.
    bool Working() const { return engine_ && engine_->Working() && !finished_ && !failed_; }
    // Called once a failure has been reported (a torrent error, no room, a file that
    // cannot be written, a download that does not finish), on a later turn of the
    // window's loop, with the session already ended: the owner removes the download.
    void SetFailureListener(std::function<void()> listener) { failureListener_ = std::move(listener); }

private:
    LauncherDownloadFilesFunctor(LauncherDownloadView* view, const WideString& torrentPath)
        : view_(view), torrentPath_(torrentPath) {}
    ~LauncherDownloadFilesFunctor() override;

    void OnChecking() override;
    void OnConnecting() override;
    void OnProgress(const TorrentProgress& sum, std::int64_t total) override;
    void OnPeersInfo(const Vector<TorrentPeerInfo>& peers) override;
    void OnPeersLost() override;
    void OnTorrentError() override;
    void OnDamagedData() override;
    void OnSourcesFailed(bool damaged) override;
    void OnDiskSpaceError() override;
    void OnFileError(const String& folder, int code) override;
    bool OnAllFinished() override { return true; }
    void OnComplete() override;
    void OnCompleteTimeout() override;

    // The engine reports failures from inside its own work: the download ends on the
    // next turn of the window's loop, never under the engine's feet.
    void Fail();
    bool OnEndTick(std::int64_t);

    RefPtr<LauncherDownloadView> view_;
    WideString torrentPath_;
    RefPtr<DownloadEngine> engine_;
    bool finished_ = false;
    // The page was told that the download cannot go on.
    bool failed_ = false;
    std::function<void()> failureListener_;
    RefPtr<ITimer> endTimer_;
};

class LauncherDownloadFilesState final : public IState {
public:
    explicit LauncherDownloadFilesState(LauncherDownloadFilesFunctor* functor) : functor_(functor) {}

    bool OnCommand(int, const WideString&) override { return false; }
    int GetId() const override { return StateId::LauncherDownloadFiles; }
    StepWork Work() const override { return functor_->Working() ? StepWork::LauncherDownload : StepWork::None; }
    LauncherDownloadFilesFunctor* Functor() const { return functor_.Get(); }

private:
    ~LauncherDownloadFilesState() override = default;

    RefPtr<LauncherDownloadFilesFunctor> functor_;
};
