#include "workflow/patches/PatchesApplyView.h"

void PatchesApplyView::Finish(const WideString& planPath) {
    if (window_) window_->FinishWithResult(planPath);
}

void PatchesApplyView::OnFailed(const char16_t* what) {
    WideStringVector arguments;
    if (what) arguments.PushBack(WideString(what));
    if (window_) window_->SendEventArgs(WideString(u"Patching.OnApplyFailed"), arguments);
}
