#pragma once
// The patch-apply step: it takes no page command, and nothing takes a result from it.
// It keeps the step it replaced (the download, or the request before a patch from a
// folder) until the plan has been handed over: once a hand-over that went on after its
// start has failed, lookups reach that step again, so that Install again finds the plan
// where it was.
#include "workflow/FunctorStep.h"
#include "workflow/patches/IPatchesApplyFunctor.h"

class PatchesApplyState final : public FunctorStep<IPatchesApplyFunctor, -1, StepWork::Install> {
public:
    PatchesApplyState(IPatchesApplyFunctor* functor, IState* replaced) : FunctorStep(functor), replaced_(replaced) {}

    IState* FindState(int id) override {
        return Functor()->Failed() && replaced_ ? replaced_->FindState(id) : FunctorStep::FindState(id);
    }

    // The step it replaced; null once nothing was kept.
    IState* Replaced() const { return replaced_.Get(); }

private:
    ~PatchesApplyState() override = default;

    RefPtr<IState> replaced_;
};
