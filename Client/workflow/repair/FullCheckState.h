/*
 * A workflow step with the FullCheck id whose reported work follows the functor it holds.
 */
#pragma once
// The full-check step: it holds its functor and takes no page command.
#include "shell/html/IState.h"
#include "workflow/StateIds.h"
#include "workflow/repair/IFullCheckFunctor.h"

class FullCheckState final : public IState {
public:
    explicit FullCheckState(IFullCheckFunctor* functor) : functor_(functor) {}

    bool OnCommand(int, const WideString&) override { return false; }
    int GetId() const override { return StateId::FullCheck; }
    // FileCheck while the functor's Working() is true, and None whenever it is not.
    StepWork Work() const override { return functor_->Working() ? StepWork::FileCheck : StepWork::None; }

    IFullCheckFunctor* Functor() const { return functor_.Get(); }

private:
    ~FullCheckState() override = default;

    RefPtr<IFullCheckFunctor> functor_;
};
