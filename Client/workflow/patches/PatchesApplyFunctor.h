#pragma once
// The last step of a patch update inside the launcher: the applier that came with the
// patches goes next to the launcher, the plan goes to "patching.cmd" in the patches
// folder, and the window closes with the plan's path, so that the launcher starts the
// applier with it once it has ended.
//
// The applier is copied to a temporary name beside the launcher, checked there against
// the signed records that vouch for it (CumulativePatch::applierRecords) and renamed
// into place: the bytes checked are the bytes that run. The copy and the check read
// the file on a thread of their own; the plan is written and the window ends once they
// have passed.
#include "shell/AppParams.h"
#include "shell/CheckedStart.h"
#include "workflow/patches/IPatchesApplyFunctor.h"
#include "workflow/patches/MultiPatch.h"
#include "workflow/patches/PatchesApplyView.h"

class PatchesApplyFunctor final : public IPatchesApplyFunctor {
public:
    // Null without a view, the run's parameters or a plan.
    static RefPtr<PatchesApplyFunctor> Create(PatchesApplyView* view, AppParams* params, CumulativePatch* plan);

    // Starts the applier's placement; false (the page told) when it cannot start.
    bool Run() override;

    // The plan in the XML form as the patches folder's "patching.cmd", without the
    // applier's path; false unless every byte reached the file.
    bool WritePlan(const MultiPatch& plan) const;
    // Where the plan goes: the patches folder followed by the plan's name.
    WideString PlanPath() const;
    // Where the applier goes: the launcher's own folder followed by its name.
    WideString ApplierDestination() const;

private:
    PatchesApplyFunctor(PatchesApplyView* view, AppParams* params, CumulativePatch* plan)
        : view_(view), params_(params), plan_(plan) {}
    ~PatchesApplyFunctor() override = default;
    void OnApplierPlaced();

    RefPtr<PatchesApplyView> view_;
    RefPtr<AppParams> params_;
    RefPtr<CumulativePatch> plan_;
    RefPtr<CheckedStart> placing_;
};

// The job that puts the program at from in to's place, made executable (0755), when one
// of the records lists it: copied to a temporary file beside to, checked there, renamed
// (engine/checks/SignedListing.h). Only a regular file is copied, never one reached
// through a link; the old program stays whole and no temporary file is left otherwise.
ProgramCheck::Job PlaceApplier(const WideString& from, const WideString& to,
                               const Vector<RefPtr<Game::GameFolder::Content>>& records);
