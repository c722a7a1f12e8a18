/*
 * Turns the full check's outcomes into page events of the FullCheck module; the two outcomes that
 * carry a damaged-file list share SendEntries.
 */
#include "workflow/repair/FullCheckView.h"

#include "base/runtime/StrUtil.h"
#include "workflow/StateIds.h"
#include "workflow/repair/RipEvents.h"

RefPtr<ITimer> FullCheckView::CreateTimer() { return CreateWindowTimer(TimerId::FullCheck); }

void FullCheckView::OnStart() { Send(u"FullCheck.OnStart"); }

void FullCheckView::OnProgress(std::uint8_t percent) {
    // The byte is widened to unsigned so that %u prints it as a number, so a percent of 42 is sent
    // as the text "42".
    Send(u"FullCheck.OnProgress", StrUtil::FormatW("%u", unsigned{percent}));
}

void FullCheckView::OnSuccess() { Send(u"FullCheck.OnSuccess"); }

void FullCheckView::OnComplete(const Rip& rip) { SendEntries(u"FullCheck.OnComplete", rip); }

void FullCheckView::OnSystemCrash(const Rip& rip) { SendEntries(u"FullCheck.OnSystemCrash", rip); }

void FullCheckView::OnFailGameVersion() { Send(u"FullCheck.OnFailGameVersion"); }

void FullCheckView::SendEntries(const char16_t* name, const Rip& rip) {
    WideStringVector arguments;
    AppendRipEntries(arguments, rip);
    Send(name, arguments);
}
