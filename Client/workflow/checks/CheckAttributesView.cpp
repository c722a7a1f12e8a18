/*
 * Turns the attribute check's outcomes into page messages, and gives the check its window timer
 * under the attribute check's own timer id.
 */
#include "workflow/checks/CheckAttributesView.h"

#include "workflow/StateIds.h"

RefPtr<ITimer> CheckAttributesView::CreateTimer() { return CreateWindowTimer(TimerId::AttributeCheck); }

void CheckAttributesView::OnStartChecking() { Send(u"CheckAttributes.OnStartChecking"); }

void CheckAttributesView::OnSuccessChecking() { Send(u"CheckAttributes.OnSuccessChecking"); }

void CheckAttributesView::OnFailedChecking(const WideStringVector& folders) {
    // An empty list means the check failed without naming any folder still holding read-only
    // files, so the page gets the unknown error.
    if (folders.Empty()) {
        Send(u"CheckAttributes.OnFailedChecking_UnknownError");
    } else {
        Send(u"CheckAttributes.OnFailedChecking_ResetAttrError", folders);
    }
}
