#pragma once
// The launcher download's page events ("LauncherDownload." module; the files step's
// progress goes out as the shared "Downloader." events). Each timer it makes has the
// next identifier from 719 on, so the steps of one download never share one.
#include "workflow/IView.h"
#include "workflow/StateIds.h"

class LauncherDownloadView final : public IView {
public:
    explicit LauncherDownloadView(IMainWindow* window) : IView(window) {}

    RefPtr<ITimer> CreateTimer() override { return CreateWindowTimer(++timerCounter_); }

    void OnStartTorrentDownload();
    void OnFinishTorrentDownload();
    void OnStartFilesDownload();
    void OnFinishFilesDownload();
    // No answer yet after a while: the server answers slowly; the request goes on.
    void OnSlowAnswer();
    void OnServerError(int code);
    void OnLogicError(int code);
    void OnTorrentError();
    void OnDownloadCompleteTimeout();
    // The downloaded launcher is not what its signed version file vouches for.
    void OnRefused();
    // The one-shot timer on which a failed download is ended (its own identifier).
    RefPtr<ITimer> CreateEndTimer() { return CreateWindowTimer(TimerId::LauncherDownloadEnd); }

    IMainWindow* Window() const { return window_; }

private:
    ~LauncherDownloadView() override = default;

    int timerCounter_ = TimerId::LauncherDownloadBase;
};
