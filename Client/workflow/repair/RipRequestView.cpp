/*
 * Turns each outcome of the repair request into a "Repair." page event on the window; error codes
 * go along as one decimal text argument, and the request's timer is a window timer under its own
 * id.
 */
#include "workflow/repair/RipRequestView.h"

#include "base/runtime/StrUtil.h"
#include "workflow/StateIds.h"

RefPtr<ITimer> RipRequestView::CreateTimer() { return CreateWindowTimer(TimerId::RipRequest); }

void RipRequestView::OnGameVersionRepaired() { Send(u"Repair.OnGameVersionRepaired"); }

void RipRequestView::OnRequest() { Send(u"Repair.OnRequest"); }

void RipRequestView::OnAnswer() { Send(u"Repair.OnAnswer"); }

void RipRequestView::OnUpdateFirst() { Send(u"Repair.OnUpdateFirst"); }

void RipRequestView::OnServerError(int code) { SendCode(u"Repair.OnServerError", code); }

void RipRequestView::OnLogicError(int code) { SendCode(u"Repair.OnLogicError", code); }

void RipRequestView::OnSaveError() { Send(u"Repair.OnSaveError"); }

// A code of -3 reaches the page as the event "Repair.OnLogicError" with the text "-3".
void RipRequestView::SendCode(const char16_t* name, int code) { Send(name, StrUtil::FormatW("%d", code)); }

void RipRequestView::OnSlowAnswer() { Send(u"Repair.OnSlowAnswer"); }
