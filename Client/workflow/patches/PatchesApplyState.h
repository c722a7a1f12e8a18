#pragma once
// The patch-apply step: it holds its functor and takes no page command; nothing takes
// a result from it. It keeps the step it replaced (the download, or the request before
// a patch from a folder) until the plan has been handed over: once a hand-over that went
// on after its start has failed, lookups reach that step again, so that Install again
// finds the plan where it was.
#include "shell/html/IState.h"
#include "workflow/patches/IPatchesApplyFunctor.h"

class PatchesApplyState final : public IState {
public:
    PatchesApplyState(IPatchesApplyFunctor* functor, IState* replaced) : functor_(functor), replaced_(replaced) {}

    bool OnCommand(int, const WideString&) override { return false; }
    IState* FindState(int id) override {
        return functor_->Failed() && replaced_ ? replaced_->FindState(id) : IState::FindState(id);
    }
    StepWork Work() const override { return functor_->Working() ? StepWork::Install : StepWork::None; }

    // The step it replaced; null once nothing was kept.
    IState* Replaced() const { return replaced_.Get(); }

private:
    ~PatchesApplyState() override = default;

    RefPtr<IPatchesApplyFunctor> functor_;
    RefPtr<IState> replaced_;
};
