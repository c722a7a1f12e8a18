#include "workflow/repair/RipDownloadView.h"

#include "workflow/StateIds.h"
#include "workflow/download/DownloaderEvents.h"

RefPtr<ITimer> RipDownloadView::CreateTimer() { return CreateWindowTimer(TimerId::RipDownload); }

void RipDownloadView::OnDownloadStart() { Send(u"Repair.OnDownloadStart"); }

void RipDownloadView::OnLauncherRepair() { Send(u"Repair.OnLauncherRepair"); }

void RipDownloadView::SetDemoState() { Send(u"App.SetDemoState", WideString(u"0")); }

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
