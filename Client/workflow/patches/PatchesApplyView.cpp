#include "workflow/patches/PatchesApplyView.h"

#include "workflow/StateIds.h"

RefPtr<ITimer> PatchesApplyView::CreateTimer() { return CreateWindowTimer(TimerId::InstallWait); }

void PatchesApplyView::Finish(const WideString& planPath) {
    if (window_) window_->FinishWithResult(planPath);
}

void PatchesApplyView::OnFailed() {
    if (window_) window_->SendEvent(WideString(u"Patching.OnApplyFailed"));
}

void PatchesApplyView::OnWaitForGame() {
    if (window_) window_->SendEvent(WideString(u"Patching.OnWaitForGame"));
}
