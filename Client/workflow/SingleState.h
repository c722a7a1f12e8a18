#pragma once
// A container with one current step: commands go to the step, and the container's
// identifier, lookups and work in progress are the step's. A command that starts the
// container's next step ends the work of the current one.
#include "shell/html/IState.h"

class SingleState : public IState {
public:
    bool OnCommand(int code, const WideString& argument) override;
    int GetId() const override { return step_ ? step_->GetId() : -1; }
    IState* FindState(int id) override { return step_ ? step_->FindState(id) : nullptr; }
    StepWork Work() const override { return step_ ? step_->Work() : StepWork::None; }
    std::optional<StepWork> WorkEndedBy(int code) const override;

    IState* GetStep() const { return step_.Get(); }
    // Replaces the current step (null clears it); the previous step is released.
    void SetStep(IState* step) { step_ = step; }

protected:
    ~SingleState() override = default;

    // The codes that start a step of this container in place of the current one.
    virtual bool StartsStep(int /*code*/) const { return false; }

    // Puts a new step of class Step (FunctorStep.h) in place of the current one and
    // starts it. The current step goes first, so that its work has ended before make
    // runs, and a step that cannot be made leaves none; make answers the new step's
    // functor, or null.
    template <class Step, class Make>
    bool ReplaceStep(Make&& make) {
        SetStep(nullptr);
        auto functor = make();
        if (!functor) return false;
        SetStep(new Step(functor.Get()));
        return functor->Run();
    }

private:
    RefPtr<IState> step_;
};
