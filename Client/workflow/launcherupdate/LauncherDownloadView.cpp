/*
 * Each handler sends one fixed "LauncherDownload." event to the page through Send. The two error
 * handlers add the code as a single argument, written as a wide decimal string.
 */
#include "workflow/launcherupdate/LauncherDownloadView.h"

#include "base/runtime/StrUtil.h"

void LauncherDownloadView::OnStartTorrentDownload() { Send(u"LauncherDownload.OnStartTorrentDownload"); }
void LauncherDownloadView::OnFinishTorrentDownload() { Send(u"LauncherDownload.OnFinishTorrentDownload"); }
void LauncherDownloadView::OnStartFilesDownload() { Send(u"LauncherDownload.OnStartFilesDownload"); }
void LauncherDownloadView::OnFinishFilesDownload() { Send(u"LauncherDownload.OnFinishFilesDownload"); }
void LauncherDownloadView::OnTorrentError() { Send(u"LauncherDownload.OnTorrentError"); }
void LauncherDownloadView::OnDownloadCompleteTimeout() { Send(u"LauncherDownload.OnDownloadCompleteTimeout"); }
void LauncherDownloadView::OnRefused() { Send(u"LauncherDownload.OnRefused"); }
void LauncherDownloadView::OnSlowAnswer() { Send(u"LauncherDownload.OnSlowAnswer"); }

void LauncherDownloadView::OnServerError(int code) {
    // For example, code -1 is sent as the text "-1".
    Send(u"LauncherDownload.OnServerError", StrUtil::Int64ToWide(code));
}

void LauncherDownloadView::OnLogicError(int code) {
    Send(u"LauncherDownload.OnLogicError", StrUtil::Int64ToWide(code));
}
