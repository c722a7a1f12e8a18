/*
 * Turns the apply step's events into page messages, and ends the window with the plan's path.
 */
#include "workflow/patches/PatchesApplyView.h"

#include "workflow/StateIds.h"

RefPtr<ITimer> PatchesApplyView::CreateTimer() { return CreateWindowTimer(TimerId::InstallWait); }

void PatchesApplyView::Finish(const WideString& planPath) {
    // Without a window, Finish does nothing.
    if (window_) window_->FinishWithResult(planPath);
}

void PatchesApplyView::OnFailed(const char16_t* what) {
    WideStringVector arguments;
    // A null what sends the message with no arguments.
    if (what) arguments.PushBack(WideString(what));
    Send(u"Patching.OnApplyFailed", arguments);
}

void PatchesApplyView::OnWaitForGame() { Send(u"Patching.OnWaitForGame"); }
