/*
 * Turns the patch download's progress and outcome into page events on the main window. Events of
 * its own go out under the "Patching." module. Checking, connecting, progress, peer and error
 * reports are handed on to the shared download events, so they reach the page in the same form as
 * in the other download steps.
 */
#include "workflow/patches/PatchesDownloadView.h"

#include "shell/LauncherConfig.h"
#include "workflow/Settings.h"
#include "workflow/StateIds.h"
#include "workflow/WorkflowValues.h"
#include "workflow/download/DownloaderEvents.h"

RefPtr<ITimer> PatchesDownloadView::CreateTimer() { return CreateWindowTimer(TimerId::PatchesDownload); }

void PatchesDownloadView::OnDownloadStart() { Send(u"Patching.OnDownloadStart"); }

void PatchesDownloadView::OnChecking() { DownloaderEvents::OnChecking(window_); }

void PatchesDownloadView::OnConnecting() { DownloaderEvents::OnConnecting(window_); }

void PatchesDownloadView::OnProgress(const TorrentProgress& progress, std::int64_t total) {
    DownloaderEvents::OnProgress(window_, progress, total);
}

void PatchesDownloadView::OnPeersInfo(const Vector<TorrentPeerInfo>& peers) {
    DownloaderEvents::OnPeersInfo(window_, peers);
}

void PatchesDownloadView::OnPeersLost() { DownloaderEvents::OnPeersLost(window_); }

void PatchesDownloadView::OnDamagedData() { DownloaderEvents::OnDamagedData(window_); }

void PatchesDownloadView::OnSourcesFailed(bool damaged) { DownloaderEvents::OnSourcesFailed(window_, damaged); }

void PatchesDownloadView::OnDownloadComplete() {
    // The version stored here is what the request view's OnResponse later compares with the
    // offered future patch to decide whether one is still to fetch.
    if (Workflow::FutureUpdate()) {
        Settings::prepatch_ready.SetString(Workflow::PrepatchVersion());
        SettingsStore().Save();
    }
    Send(u"Patching.OnDownloadComplete");
}

void PatchesDownloadView::OnTorrentError() { Send(u"Patching.OnTorrentError"); }

// The event name is the same as OnTorrentError's; the two differ only in this one argument, the
// refused item.
void PatchesDownloadView::OnRefused(const char16_t* what) {
    WideStringVector arguments;
    arguments.PushBack(WideString(what));
    if (window_) window_->SendEventArgs(WideString(u"Patching.OnTorrentError"), arguments);
}

void PatchesDownloadView::OnDiskSpaceError() { DownloaderEvents::OnDiskSpaceError(window_); }

void PatchesDownloadView::OnFileError(const String& folder, int code) {
    DownloaderEvents::OnFileError(window_, folder, code);
}

void PatchesDownloadView::OnDownloadCompleteTimeout() { Send(u"Patching.OnDownloadCompleteTimeout"); }

// Sends an event without arguments; without a window nothing is sent and the call still returns
// normally.
void PatchesDownloadView::Send(const char16_t* name) {
    if (window_) window_->SendEventArgs(WideString(name), WideStringVector());
}
