/*
 * Turns a chosen manual patch chain into a patch plan. Each chain entry becomes one plan item in
 * the same order, and the applier with its signed records is carried over.
 */
#include "workflow/patches/ManualPatchPlan.h"

RefPtr<CumulativePatch> PlanOfManualChain(const ManualPatchChain& chain) {
    RefPtr<CumulativePatch> plan(new CumulativePatch());
    plan->applierPath = chain.applierPath;
    plan->applierRecords = chain.applierRecords;
    for (const ManualPatchEntry& entry : chain.entries) {
        MultiPatchItem item;
        item.version = entry.version;
        item.gameVersionFile = entry.gameVersionFile;
        item.patchFiles = entry.patchFiles;
        plan->items.PushBack(std::move(item));
    }
    return plan;
}

RefPtr<CumulativePatch> ChooseManualPatchPlan(IUserPrompt& prompt, const WideString& installedVersion,
                                              const ManualPatchPlaces& places) {
    std::optional<ManualPatchChain> chain = ManualPatch(prompt, places).Choose(installedVersion);
    // Null when the player cancels, answers no, or the copies are refused.
    return chain ? PlanOfManualChain(*chain) : nullptr;
}
