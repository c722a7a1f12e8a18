/*
 * Turns the initial check's outcomes into page messages, and carries its two window actions:
 * closing the dialog with 2, or finishing with the plan's path as result.
 */
#include "workflow/checks/InitialCheckView.h"

#include "workflow/StateIds.h"

// The functor's one-second wait for the applier and its server poll both take their timer from
// here.
RefPtr<ITimer> InitialCheckView::CreateTimer() { return CreateWindowTimer(TimerId::HttpRequest); }

void InitialCheckView::OnNeedRepair() { Send(u"InitialCheck.OnNeedRepair"); }

void InitialCheckView::OnReadyToUpdate() { Send(u"InitialCheck.OnReadyToUpdate"); }

void InitialCheckView::OnCheckRequest() { Send(u"InitialCheck.OnCheckRequest"); }

void InitialCheckView::Finish(const WideString& planPath) {
    if (window_) window_->FinishWithResult(planPath);
}

void InitialCheckView::OnInstallInProgress() { Send(u"InitialCheck.OnInstallInProgress"); }

// The page receives the installed version, then the applier's log path; either may be empty.
void InitialCheckView::OnUnfinishedInstall(const WideString& installed, const WideString& applierLog) {
    WideStringVector arguments;
    arguments.PushBack(installed);
    arguments.PushBack(applierLog);
    Send(u"InitialCheck.OnUnfinishedInstall", arguments);
}

void InitialCheckView::OnReinstalled() { Send(u"InitialCheck.OnReinstalled"); }

void InitialCheckView::OnReinstallUnfinished() { Send(u"InitialCheck.OnReinstallUnfinished"); }

void InitialCheckView::EndWindow() {
    if (window_) window_->EndDialog(2);
}

void InitialCheckView::OnSlowAnswer() { Send(u"InitialCheck.OnSlowAnswer"); }
