#pragma once
// The step of a feature: a state that holds the feature's functor, which does the work
// and owns its view. A container makes the step its current one and starts it; a later
// step finds it by its fixed identifier (StateIds.h) while it is still the current one
// and takes its result. The step answers for the work its functor has in progress, of
// the kind given (StepWork.h), which a command that replaces the step would end.
//
// A feature is then a functor and a view; its step is a name for the template:
//
//     using PatchesDownloadState =
//         FunctorStep<IPatchesDownloadFunctor, StateId::PatchesDownload, StepWork::UpdateDownload>;
//     SetStep(new PatchesDownloadState(functor.Get()));   // in the container
//     if (auto* download = FindStep<PatchesDownloadState>(*this)) plan = download->Functor()->GetResult();
//
// A step that takes page commands of its own derives from the template and adds them.
#include "base/runtime/RefCounter.h"
#include "shell/html/IState.h"
#include "shell/html/StepWork.h"

// What a container needs of the functor of a step: its start, and whether its work
// goes on. The functor owns its view and everything the work needs.
class IStepFunctor : public RefCounter {
public:
    // Starts the step's work; false when it cannot start or has already run.
    virtual bool Run() = 0;
    // The work goes on: started, and its outcome not yet reported.
    virtual bool Working() const { return false; }

protected:
    ~IStepFunctor() override = default;
};

// ... and the result that the next step takes: null until the work has produced it.
template <class Result>
class IResultFunctor : public IStepFunctor {
public:
    virtual RefPtr<Result> GetResult() = 0;

protected:
    ~IResultFunctor() override = default;
};

// FunctorType needs Working() when the step's work has a kind.
template <class FunctorType, int Id = -1, StepWork Kind = StepWork::None>
class FunctorStep : public IState {
public:
    static constexpr int kId = Id;

    explicit FunctorStep(FunctorType* functor) : functor_(functor) {}

    bool OnCommand(int, const WideString&) override { return false; }
    int GetId() const override { return Id; }
    StepWork Work() const override {
        if constexpr (Kind == StepWork::None) {
            return StepWork::None;
        } else {
            return functor_->Working() ? Kind : StepWork::None;
        }
    }

    FunctorType* Functor() const { return functor_.Get(); }

protected:
    ~FunctorStep() override = default;

private:
    RefPtr<FunctorType> functor_;
};

// The step of class Step in tree (a container, or the step itself) while it is the
// current one: looked up by the step's fixed identifier, and null unless what answers
// to it is of that class.
template <class Step>
Step* FindStep(IState* tree) {
    static_assert(Step::kId != -1, "only steps with a fixed identifier are looked up");
    return tree ? dynamic_cast<Step*>(tree->FindState(Step::kId)) : nullptr;
}

template <class Step>
Step* FindStep(IState& tree) {
    return FindStep<Step>(&tree);
}
