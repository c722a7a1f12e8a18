/*
 * Hands a plan over to the applier. Run waits through GameEndWait until no game of this launcher
 * runs. HandOver then starts a CheckedStart on the job from PlaceApplier, which copies and checks
 * the applier. On success, OnApplierPlaced writes the plan and ends the view with its path. Every
 * failure goes through Fail, which sets failed_ and tells the view. placing_ stays set from
 * HandOver until its job ends, and meanwhile Run returns true without starting again.
 */
#include "workflow/patches/PatchesApplyFunctor.h"

#include "base/io/Path.h"
#include "base/runtime/StrUtil.h"
#include "engine/checks/ListedPlacement.h"
#include "shell/resources/StringIds.h"
#include "shell/resources/StringTable.h"
#include "workflow/patches/PatchPlanFile.h"

ProgramCheck::Job PlaceApplier(const WideString& from, const WideString& to,
                               const Vector<RefPtr<Game::GameFolder::Content>>& records) {
    // The name the verdict reports: the applier's resource name under "bin/".
    const String listedAs = String("bin/") + String(LoadResString(StringId::PatchApplier));
    // The job captures copies of the narrow source, the destination split into folder and name,
    // and the records, so it owns everything it needs whenever the check runs it.
    return [source = StrUtil::ToNarrow(from), folder = Path::FolderOf(String(to)),
            name = Path::LastComponent(String(to)), records, listedAs](Game::CheckGate& gate) {
        Game::PlacementOrder order;
        order.source = source;
        order.root = folder;
        order.relative = name;
        // The order takes raw pointers; the captured RefPtr vector keeps the records alive while
        // the job runs.
        for (const RefPtr<Game::GameFolder::Content>& record : records) order.records.push_back(record.Get());
        order.kind = Game::PlacementKind::Copy;
        order.mode = CopyMode::Fixed(0755);
        order.gate = &gate;
        const Game::Placement placed = Game::PlaceListedFile(order);
        ProgramCheck::Verdict verdict;
        verdict.file = listedAs;
        verdict.error = placed.error.Code();
        switch (placed.outcome) {
        case Game::PlacementOutcome::Placed:
            verdict.outcome = ProgramCheck::Outcome::Passed;
            break;
        case Game::PlacementOutcome::NotListed:
            // A file no record lists counts as Stopped when the gate was stopped, and as Differs
            // otherwise; HandOver turns Differs into the "applier" refusal.
            verdict.outcome = gate.Stopped() ? ProgramCheck::Outcome::Stopped : ProgramCheck::Outcome::Differs;
            break;
        case Game::PlacementOutcome::NoSource:
        case Game::PlacementOutcome::NoFolder:
        case Game::PlacementOutcome::Failed:
            verdict.outcome = ProgramCheck::Outcome::Failed;
            break;
        }
        return verdict;
    };
}

RefPtr<PatchesApplyFunctor> PatchesApplyFunctor::Create(PatchesApplyView* view, AppParams* params,
                                                        CumulativePatch* plan) {
    if (!view || !params || !plan) return nullptr;
    return RefPtr<PatchesApplyFunctor>(new PatchesApplyFunctor(view, params, plan));
}

WideString PatchesApplyFunctor::PlanPath() const {
    return WideString(Path::JoinGeneric(String(params_->patchesDir), String(LoadResString(StringId::PatchPlanName))));
}

WideString PatchesApplyFunctor::ApplierDestination() const {
    return WideString(Path::JoinGeneric(String(params_->binDir), String(LoadResString(StringId::PatchApplier))));
}

bool PatchesApplyFunctor::WritePlan(const MultiPatch& plan) const { return WritePatchPlan(plan, PlanPath()); }

bool PatchesApplyFunctor::Run() {
    // A placement under way goes on; its outcome is still to come.
    if (placing_ && !placing_->Ended()) return true;
    // A new run clears the failure of an earlier one.
    failed_ = false;
    // NoGame hands over at once. Waiting hands over later through the callback, once the game has
    // ended.
    switch (wait_.Start(this, view_->CreateTimer(), [this] { HandOver(); })) {
    case GameEndWait::NoGame:
        return HandOver();
    case GameEndWait::Waiting:
        view_->OnWaitForGame();
        return true;
    // Without a timer the wait cannot be kept, so it falls through to Fail.
    case GameEndWait::NoTimer:
        break;
    }
    Fail();
    return false;
}

bool PatchesApplyFunctor::HandOver() {
    // Keeps this functor alive for the whole call, even when a callback drops the last other
    // reference.
    RefPtr<PatchesApplyFunctor> self(this);
    // The applier first: a plan without its applier would be handed to an old one.
    if (!plan_->applierPath.IsEmpty()) {
        placing_ = CheckedStart::Begin(
            view_->Window(), PlaceApplier(plan_->applierPath, ApplierDestination(), plan_->applierRecords),
            [this](const ProgramCheck::Verdict&) { OnApplierPlaced(); },
            [this](const ProgramCheck::Verdict& verdict) {
                // Only a Differs verdict names "applier"; any other failure is told without a
                // reason.
                Fail(verdict.outcome == ProgramCheck::Outcome::Differs ? u"applier" : nullptr);
            });
        // A null CheckedStart, a job that could not start, also fails.
        if (placing_) return true;
    }
    Fail();
    return false;
}

void PatchesApplyFunctor::OnApplierPlaced() {
    RefPtr<PatchesApplyFunctor> self(this);
    // The plan is written only after the applier has passed; if the write fails, the window stays
    // open and the page is told.
    if (!WritePlan(*plan_)) {
        Fail();
        return;
    }
    view_->Finish(PlanPath());
}

void PatchesApplyFunctor::Fail(const char16_t* what) {
    failed_ = true;
    view_->OnFailed(what);
}
