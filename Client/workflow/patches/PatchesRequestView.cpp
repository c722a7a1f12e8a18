/*
 * Reports the patch request to the page as "Patching." events: the installed version when the
 * request starts, the server's answer, the case with nothing to download, and server, logic and
 * slow-answer notices. Flags go out as "true"/"false" and codes as decimal text.
 */
#include "workflow/patches/PatchesRequestView.h"

#include "base/runtime/StrUtil.h"
#include "workflow/Settings.h"
#include "workflow/StateIds.h"
#include "workflow/VersionCompare.h"
#include "workflow/WorkflowValues.h"

namespace {

// Flags here are "true"/"false", while the preferences view writes "1"/"0".
WideString Flag(bool value) { return WideString(value ? u"true" : u"false"); }

}  // namespace

RefPtr<ITimer> PatchesRequestView::CreateTimer() { return CreateWindowTimer(TimerId::HttpRequest); }

void PatchesRequestView::OnRequest(const WideString& installedVersion) {
    if (window_) window_->SetTitleVersion(installedVersion);
    Send(u"Patching.OnRequest", installedVersion);
}

void PatchesRequestView::OnAnswer(const PatchInfos& patches, bool tooOld) {
    WideStringVector arguments;
    arguments.PushBack(Flag(tooOld));
    for (const RefPtr<PatchInfo>& patch : patches.items) arguments.PushBack(patch->patchedTo);
    Send(u"Patching.OnAnswer", arguments);
}

void PatchesRequestView::OnResponse() {
    // A future patch is still to fetch when the one already downloaded is older.
    const bool futureOnOffer =
        Workflow::PrepatchAvailable() && CompareVersions(Settings::prepatch_ready.GetString(), Workflow::PrepatchVersion()) < 0;
    // Example: if prepatch_ready holds "1.1" and the offered future patch is "1.2", the comparison
    // is negative and the page gets "true". Once the download has saved "1.2", the comparison is
    // no longer negative and the page gets "false".
    Send(u"Patching.OnResponse", Flag(futureOnOffer));
}

void PatchesRequestView::OnUpdateLauncher() { Send(u"Patching.OnUpdateLauncher"); }

// Error codes go out as signed decimal text, so 503 becomes "503".
void PatchesRequestView::OnServerError(int code) { Send(u"Patching.OnServerError", StrUtil::FormatW("%d", code)); }

void PatchesRequestView::OnLogicError(int code) { Send(u"Patching.OnLogicError", StrUtil::FormatW("%d", code)); }

void PatchesRequestView::OnSlowAnswer() { Send(u"Patching.OnSlowAnswer"); }
