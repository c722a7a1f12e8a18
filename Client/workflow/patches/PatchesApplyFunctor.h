#pragma once
// The last step of a patch update inside the launcher: the applier that came with the
// patches goes next to the launcher, the plan goes to "patching.cmd" in the patches
// folder, and the window closes with the plan's path, so that the launcher starts the
// applier with it once it has ended. The applier rewrites the game's files: while a
// game this launcher started runs, the hand-over waits for its end.
//
// The applier is copied to a temporary name beside the launcher, checked there against
// the signed records that vouch for it (CumulativePatch::applierRecords) and renamed
// into place: the bytes checked are the bytes that run. The copy and the check read
// the file on a thread of their own; the plan is written and the window ends once they
// have passed.
#include "shell/AppParams.h"
#include "shell/CheckedStart.h"
#include "workflow/game/GameEndWait.h"
#include "workflow/patches/IPatchesApplyFunctor.h"
#include "workflow/patches/MultiPatch.h"
#include "workflow/patches/PatchesApplyView.h"

class PatchesApplyFunctor final : public IPatchesApplyFunctor {
public:
    // Null without a view, the run's parameters or a plan.
    static RefPtr<PatchesApplyFunctor> Create(PatchesApplyView* view, AppParams* params, CumulativePatch* plan);

    // Hands over once no game of this launcher runs: at once, or once the game has
    // ended. True while the hand-over waits or places the applier; false (the page
    // told) when it cannot go on.
    bool Run() override;
    bool Working() const override { return wait_.IsWaiting() || (placing_ && !placing_->Ended()); }
    bool Failed() const override { return failed_; }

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

    // Places the applier on the check's thread; false (the page told) when it cannot.
    bool HandOver();
    void OnApplierPlaced();
    // The page hears why (what as PatchesApplyView::OnFailed takes it).
    void Fail(const char16_t* what = nullptr);

    RefPtr<PatchesApplyView> view_;
    RefPtr<AppParams> params_;
    RefPtr<CumulativePatch> plan_;
    GameEndWait wait_;
    RefPtr<CheckedStart> placing_;
    bool failed_ = false;
};

// The job that puts the program at from in to's place, made executable (0755), when one
// of the records lists it: copied to a temporary file beside to, checked there, renamed
// (engine/checks/ListedPlacement.h). Only a regular file is copied, never one reached
// through a link; the old program stays whole and no temporary file is left otherwise.
ProgramCheck::Job PlaceApplier(const WideString& from, const WideString& to,
                               const Vector<RefPtr<Game::GameFolder::Content>>& records);
