/*
 * Sends the repair step's page events in the Repair module; the success and failure events carry
 * the damaged files in the four-text form that AppendRipEntries builds.
 */
#include "workflow/repair/RepairView.h"

#include "base/runtime/StrUtil.h"
#include "workflow/StateIds.h"
#include "workflow/repair/RipEvents.h"

RefPtr<ITimer> RepairView::CreateTimer() { return CreateWindowTimer(TimerId::Repair); }

void RepairView::OnApply() { Send(u"Repair.OnApply"); }

void RepairView::OnWaitForGame() { Send(u"Repair.OnWaitForGame"); }

void RepairView::OnProgress(std::uint8_t percent) {
    Send(u"Repair.OnProgress", StrUtil::FormatW("%u", unsigned{percent}));
}

void RepairView::OnSuccess(const Rip& rip) {
    WideStringVector arguments;
    AppendRipEntries(arguments, rip);
    Send(u"Repair.OnSuccess", arguments);
}

void RepairView::OnFail(const Rip& rip, int pageCode) {
    WideStringVector arguments;
    // The page code comes first so that the page finds it at index 0, ahead of the entries: with
    // two entries the event has 1 + 8 arguments.
    arguments.PushBack(StrUtil::FormatW("%d", pageCode));
    AppendRipEntries(arguments, rip);
    Send(u"Repair.OnFail", arguments);
}

void RepairView::OnLockedFile(const WideString& source, const WideString& target) {
    WideStringVector arguments;
    arguments.PushBack(source);
    arguments.PushBack(target);
    Send(u"Repair.OnLockedFile", arguments);
}
