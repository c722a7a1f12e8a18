// The step of a feature: its fixed id, its work in progress, and the lookups by which a
// container takes a finished step's result.
#include <gtest/gtest.h>

#include "workflow/FunctorStep.h"
#include "workflow/SingleState.h"
#include "workflow/StateIds.h"
#include "workflow/patches/PatchesApplyState.h"
#include "workflow/repair/IFullCheckFunctor.h"
#include "workflow/repair/IRipRequestFunctor.h"

namespace {

// Run sets the working flag and reports success, and the result is one fixed Rip, so a test can
// compare the pointer that comes back through a step's functor.
struct FakeCheck final : IFullCheckFunctor {
    bool working = false;
    RefPtr<Rip> result{new Rip()};
    bool Run() override { return working = true; }
    bool Working() const override { return working; }
    RefPtr<Rip> GetResult() override { return result; }
};

// Run always succeeds and the result is null: the fake only has to exist so that a RipRequestState
// step can be made.
struct FakeRequest final : IRipRequestFunctor {
    bool Run() override { return true; }
    RefPtr<RipPatchInfo> GetResult() override { return nullptr; }
};

// The failed flag is what the last test flips to show when the apply step hands back the step it
// replaced.
struct FakeApply final : IPatchesApplyFunctor {
    bool failed = false;
    bool Run() override { return true; }
    bool Failed() const override { return failed; }
};

// Another step that answers the full check's id, as a step of another feature might.
struct Impostor final : IState {
    bool OnCommand(int, const WideString&) override { return false; }
    int GetId() const override { return StateId::FullCheck; }
};

// Lifts ReplaceStep into public view so the tests can call it directly.
struct Container final : SingleState {
    using SingleState::ReplaceStep;
};

TEST(FunctorStep, AnswersItsIdAndItsFunctorsWorkAndTakesNoCommand) {
    RefPtr<FakeCheck> check(new FakeCheck());
    RefPtr<FullCheckState> step(new FullCheckState(check.Get()));
    EXPECT_EQ(step->GetId(), StateId::FullCheck);
    EXPECT_EQ(step->FindState(StateId::FullCheck), step.Get());
    EXPECT_EQ(step->FindState(StateId::RipRequest), nullptr);
    EXPECT_FALSE(step->OnCommand(60, WideString()));
    // With the fake idle the step reports no work; after the flag is set it reports a file check,
    // so Work follows the functor's Working at the time it is asked.
    EXPECT_EQ(step->Work(), StepWork::None);
    check->working = true;
    EXPECT_EQ(step->Work(), StepWork::FileCheck);
}

TEST(FunctorStep, ALookupFindsTheCurrentStepOnlyWhenItIsOfTheClassAsked) {
    RefPtr<Container> container(new Container());
    EXPECT_EQ(FindStep<FullCheckState>(*container), nullptr);

    RefPtr<FakeCheck> check(new FakeCheck());
    // ReplaceStep takes a factory for the functor and returns true once the step is made from it.
    ASSERT_TRUE(container->ReplaceStep<FullCheckState>([&] { return check; }));
    FullCheckState* found = FindStep<FullCheckState>(*container);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Functor()->GetResult(), check->result);
    EXPECT_EQ(FindStep<RipRequestState>(*container), nullptr);
    EXPECT_EQ(container->Work(), StepWork::FileCheck);

    // Another class under the same id is not taken for the step.
    container->SetStep(new Impostor());
    // The id lookup finds the impostor, but FindStep checks the class as well and returns null.
    EXPECT_NE(container->FindState(StateId::FullCheck), nullptr);
    EXPECT_EQ(FindStep<FullCheckState>(*container), nullptr);
    EXPECT_EQ(FindStep<FullCheckState>(static_cast<IState*>(nullptr)), nullptr);
}

TEST(FunctorStep, AStepThatCannotBeMadeLeavesTheContainerWithoutOne) {
    RefPtr<Container> container(new Container());
    RefPtr<FakeRequest> request(new FakeRequest());
    ASSERT_TRUE(container->ReplaceStep<RipRequestState>([&] { return request; }));
    // A factory that yields an empty functor makes ReplaceStep fail, and the earlier request step
    // is gone too, not kept.
    EXPECT_FALSE(container->ReplaceStep<FullCheckState>([] { return RefPtr<FakeCheck>(); }));
    EXPECT_EQ(container->GetStep(), nullptr);
}

TEST(FunctorStep, TheApplyStepHandsBackTheStepItReplacedOnlyOnceItsHandOverFailed) {
    RefPtr<FakeCheck> check(new FakeCheck());
    RefPtr<IState> replaced(new FullCheckState(check.Get()));
    RefPtr<FakeApply> apply(new FakeApply());
    RefPtr<PatchesApplyState> step(new PatchesApplyState(apply.Get(), replaced.Get()));
    // While the hand-over has not failed, the replaced step is hidden behind the apply step.
    EXPECT_EQ(FindStep<FullCheckState>(*step), nullptr);
    apply->failed = true;
    EXPECT_EQ(FindStep<FullCheckState>(*step), replaced.Get());
}

}  // namespace
