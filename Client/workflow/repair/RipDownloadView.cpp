/*
 * Sends the repair download's page events: its own go through the local Send under the Repair
 * module, while progress, peers, damaged data, lost sources, disk and file errors go to the shared
 * downloader events on the same window.
 */
#include "workflow/repair/RipDownloadView.h"

#include "workflow/StateIds.h"
#include "workflow/download/DownloaderEvents.h"

RefPtr<ITimer> RipDownloadView::CreateTimer() { return CreateWindowTimer(TimerId::RipDownload); }

void RipDownloadView::OnDownloadStart() { Send(u"Repair.OnDownloadStart"); }

void RipDownloadView::OnLauncherRepair() { Send(u"Repair.OnLauncherRepair"); }

void RipDownloadView::SetDemoState() {
    // Goes straight to the window under the App module instead of through Send; without a window
    // nothing is sent.
    if (!window_) return;
    WideStringVector arguments;
    // Demo state 0 is the only value sent here, after the demo's full version has been fetched.
    arguments.PushBack(WideString(u"0"));
    window_->SendEventArgs(WideString(u"App.SetDemoState"), arguments);
}

void RipDownloadView::OnProgress(const TorrentProgress& progress, std::int64_t total) {
    DownloaderEvents::OnProgress(window_, progress, total);
}

void RipDownloadView::OnPeersInfo(const Vector<TorrentPeerInfo>& peers) { DownloaderEvents::OnPeersInfo(window_, peers); }

void RipDownloadView::OnPeersLost() { DownloaderEvents::OnPeersLost(window_); }

void RipDownloadView::OnDamagedData() { DownloaderEvents::OnDamagedData(window_); }

void RipDownloadView::OnSourcesFailed(bool damaged) { DownloaderEvents::OnSourcesFailed(window_, damaged); }

void RipDownloadView::OnDownloadComplete() { Send(u"Repair.OnDownloadComplete"); }

void RipDownloadView::OnError() { Send(u"Repair.OnError"); }

void RipDownloadView::OnDiskSpaceError() { DownloaderEvents::OnDiskSpaceError(window_); }

void RipDownloadView::OnFileError(const String& folder, int code) { DownloaderEvents::OnFileError(window_, folder, code); }

// Sends only the event name, with no arguments; a null window drops the event.
void RipDownloadView::Send(const char16_t* name) {
    if (window_) window_->SendEvent(WideString(name));
}
