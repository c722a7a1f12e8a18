/*
 * Each handler sends one fixed "LauncherUpdate." event to the page; OnLockedFiles adds one
 * argument per locked path.
 */
#include "workflow/launcherupdate/LauncherUpdateView.h"

void LauncherUpdateView::OnNoNeedUpdate() { Send(u"LauncherUpdate.OnNoNeedUpdate"); }
void LauncherUpdateView::OnDeleteTempDir() { Send(u"LauncherUpdate.OnDeleteTempDir"); }
void LauncherUpdateView::OnNeedUpdate() { Send(u"LauncherUpdate.OnNeedUpdate"); }
void LauncherUpdateView::OnUpdated() { Send(u"LauncherUpdate.OnUpdated"); }
void LauncherUpdateView::OnNotUpdated() { Send(u"LauncherUpdate.OnNotUpdated"); }

void LauncherUpdateView::OnLockedFiles(const WideStringVector& paths) {
    Send(u"LauncherUpdate.OnLockedFiles", paths);
}
