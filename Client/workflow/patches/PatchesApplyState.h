#pragma once
// The patch-apply step: it holds its functor and takes no page command; nothing takes
// a result from it.
#include "shell/html/IState.h"
#include "workflow/patches/IPatchesApplyFunctor.h"

class PatchesApplyState final : public IState {
public:
    explicit PatchesApplyState(IPatchesApplyFunctor* functor) : functor_(functor) {}

    bool OnCommand(int, const WideString&) override { return false; }
    StepWork Work() const override { return functor_->Working() ? StepWork::Install : StepWork::None; }

private:
    ~PatchesApplyState() override = default;

    RefPtr<IPatchesApplyFunctor> functor_;
};
