// The update container with stand-in steps, reached the way the page reaches it: 80
// puts it in the main-flow slot, the later codes go to it. Which step is current after
// each sequence, and whose patches can be found.
#include <gtest/gtest.h>

#include <vector>

#include "RecordingWindow.h"
#include "workflow/MainState.h"
#include "shell/html/PageCommands.h"
#include "workflow/StateIds.h"
#include "workflow/patches/IPatchesDownloadFunctor.h"
#include "workflow/patches/IPatchesRequestFunctor.h"
#include "workflow/patches/VersionUpdateState.h"

namespace {

using namespace PageCommand;

class FakeRequest final : public IPatchesRequestFunctor {
public:
    FakeRequest(bool runs, PatchInfos* result) : runs_(runs), result_(result) {}
    bool Run() override { return runs_; }
    RefPtr<PatchInfos> GetResult() override { return result_; }

private:
    bool runs_;
    RefPtr<PatchInfos> result_;
};

// Its null result means an apply after this download gets no CumulativePatch to hand on.
class FakeDownload final : public IPatchesDownloadFunctor {
public:
    bool Run() override { return true; }
    RefPtr<CumulativePatch> GetResult() override { return nullptr; }
};

// Always starts. The cases use it only as a step that takes the place of the current one.
class FakeAttributeCheck final : public ICheckAttributesFunctor {
public:
    bool Run() override { return true; }
};

// What the next patch request made by the factory does.
struct Plan {
    // False makes the factory return null, as when a request cannot be made.
    bool created = true;
    // False gives a worker whose Run fails, as when the request does not start.
    bool runs = true;
};

TEST(VersionUpdateStateTest, SequencesOfCommands) {
    // One PatchInfos is shared by every row. The download factory and the found request step are
    // both checked against it by identity.
    const RefPtr<PatchInfos> patches(new PatchInfos());
    const struct {
        const char* name;
        std::vector<int> commands;
        std::vector<Plan> requests;  // one per 30, in order
        bool lastAnswer;
        int currentStep;
    } cases[] = {
        {"the road starts with no step of its own yet", {VersionUpdate}, {}, false, -1},
        {"a request runs and stays current", {VersionUpdate, PatchesRequest}, {{}}, true, StateId::PatchesRequest},
        {"a request that cannot be made", {VersionUpdate, PatchesRequest}, {{false}}, false, -1},
        {"a request that does not start stays found", {VersionUpdate, PatchesRequest}, {{true, false}}, false,
         StateId::PatchesRequest},
        {"a new request replaces the step", {VersionUpdate, PatchesRequest, PatchesRequest}, {{}, {}}, true,
         StateId::PatchesRequest},
        {"the attribute check replaces the request", {VersionUpdate, PatchesRequest, CheckAttributesRun}, {{}}, true, -1},
        {"the request after the attribute check", {VersionUpdate, CheckAttributesRun, PatchesRequest}, {{}}, true,
         StateId::PatchesRequest},
        {"the download takes the request's patches", {VersionUpdate, PatchesRequest, PatchesDownload}, {{}}, true,
         StateId::PatchesDownload},
        {"the download without a request", {VersionUpdate, PatchesDownload}, {}, false, -1},
        {"a second download has no request to take", {VersionUpdate, PatchesRequest, PatchesDownload, PatchesDownload},
         {{}}, false, -1},
        {"the download after the attribute check", {VersionUpdate, PatchesRequest, CheckAttributesRun, PatchesDownload},
         {{}}, false, -1},
        {"the apply without a download ends the step", {VersionUpdate, PatchesRequest, PatchesApply}, {{}}, true, -1},
        {"a manual patch nobody chose keeps the step", {VersionUpdate, PatchesRequest, PatchesApplyManually}, {{}},
         false, StateId::PatchesRequest},
        {"80 again restarts inside the container", {VersionUpdate, PatchesRequest, VersionUpdate}, {{}}, false, -1},
        {"codes of other features are not the container's", {VersionUpdate, PatchesRequest, RipRequest}, {{}}, false,
         StateId::PatchesRequest},
        {"30 without the road", {PatchesRequest}, {}, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingWindow window;
        std::size_t made = 0;
        int containers = 0;
        FeatureFactories factories;
        // Called by MainState when VersionUpdate arrives. It counts calls so each row can check
        // that no second container is built. Its lambdas capture the row, the counters and the
        // window by reference, which holds because they run only inside this loop body.
        factories.versionUpdate = [&](IMainWindow* w) {
            ++containers;
            FeatureStart container;
            VersionUpdateSteps steps;
            steps.attributeCheck = [](IMainWindow*) { return RefPtr<ICheckAttributesFunctor>(new FakeAttributeCheck()); };
            steps.patchesRequest = [&](IMainWindow* requestWindow) -> RefPtr<IPatchesRequestFunctor> {
                EXPECT_EQ(requestWindow, &window);
                // Requests beyond the row's list would use a default Plan. The count check below
                // would then fail, so each row must list exactly the requests it expects.
                const Plan plan = made < c.requests.size() ? c.requests[made] : Plan{};
                ++made;
                if (!plan.created) return nullptr;
                return RefPtr<IPatchesRequestFunctor>(new FakeRequest(plan.runs, patches.Get()));
            };
            steps.patchesDownload = [&](IMainWindow*, PatchInfos* given) -> RefPtr<IPatchesDownloadFunctor> {
                EXPECT_EQ(given, patches.Get());
                return RefPtr<IPatchesDownloadFunctor>(new FakeDownload());
            };
            container.state = new VersionUpdateState(w, steps);
            return container;
        };
        // Commands go through the root, as the page sends them. The argument string is expected
        // not to matter.
        RefPtr<MainState> root(MainState::Create(&window, factories));
        bool answer = false;
        for (int code : c.commands) answer = root->OnCommand(code, WideString(u"ignored argument"));
        EXPECT_EQ(answer, c.lastAnswer);
        // Every PatchesRequest that reaches the container makes exactly one request. Codes sent
        // without the road make none; "30 without the road" therefore lists no plans.
        EXPECT_EQ(made, c.requests.size());
        // A repeated VersionUpdate is expected to restart inside the existing container, not build
        // another.
        EXPECT_LE(containers, 1);
        IState* slot = root->GetChild(MainState::kMainFlowKey);
        // The slot holds the container, whose GetId is expected to report the current step's id.
        // An empty slot counts as -1, like a container with no step.
        EXPECT_EQ(slot ? slot->GetId() : -1, c.currentStep);
        // Whose patches a download would take.
        auto* request = slot ? static_cast<PatchesRequestState*>(slot->FindState(StateId::PatchesRequest)) : nullptr;
        // A request step is expected to be findable exactly when it is current. A request replaced
        // by an attribute check or a download thus leaves no patches for a later download.
        EXPECT_EQ(request != nullptr, c.currentStep == StateId::PatchesRequest);
        if (request) {
            // The found step's worker still returns the shared patches, which a download would be
            // handed.
            EXPECT_EQ(request->Functor()->GetResult().Get(), patches.Get());
        }
        EXPECT_TRUE(window.events.empty());
    }
}

class FakeInitialCheck final : public IInitialCheckFunctor {
public:
    bool Run() override { return true; }
};

// Run's outcome is fixed per case, so an apply whose hand-over fails can be simulated.
class FakeApply final : public IPatchesApplyFunctor {
public:
    explicit FakeApply(bool runs) : runs_(runs) {}
    bool Run() override { return runs_; }

private:
    bool runs_;
};

TEST(VersionUpdateStateTest, TheInitialCheckAndTheApplySteps) {
    const RefPtr<PatchInfos> patches(new PatchInfos());
    // Defaults are written for readability. The rows still list every field in order.
    const struct {
        const char* name;
        std::vector<int> commands;
        bool checkMade = true;
        bool planChosen = false;  // the manual patch's dialogue
        bool applyMade = true;
        bool applyRuns = true;
        bool lastAnswer;
        int currentStep;
        int applies;  // apply steps made
    } cases[] = {
        {"80 starts the initial check", {VersionUpdate}, true, false, true, true, true, StateId::InitialCheck, 0},
        {"an initial check that cannot be made", {VersionUpdate}, false, false, true, true, false, -1, 0},
        {"a manual patch the player chose", {VersionUpdate, PatchesRequest, PatchesApplyManually}, true, true, true,
         true, true, -1, 1},
        // The step in place stays: nothing was handed over.
        {"a manual patch whose apply fails", {VersionUpdate, PatchesRequest, PatchesApplyManually}, true, true, true,
         false, false, StateId::PatchesRequest, 1},
        {"a plan with no apply for it still counts as taken", {VersionUpdate, PatchesRequest, PatchesApplyManually},
         true, true, false, true, true, -1, 0},
        {"a cancelled manual patch changes nothing", {VersionUpdate, PatchesRequest, PatchesApplyManually}, true,
         false, true, true, false, StateId::PatchesRequest, 0},
        {"3000 finds no download", {VersionUpdate, PatchesApply}, true, false, true, true, true, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingWindow window;
        // The plan the manual-patch dialogue returns when the player chose one. Every apply must
        // be handed exactly this object.
        const RefPtr<CumulativePatch> plan(new CumulativePatch());
        int containers = 0;
        int applies = 0;
        FeatureFactories factories;
        factories.versionUpdate = [&](IMainWindow* w) {
            ++containers;
            VersionUpdateSteps steps;
            steps.initialCheck = [&](IMainWindow*) {
                return c.checkMade ? RefPtr<IInitialCheckFunctor>(new FakeInitialCheck()) : nullptr;
            };
            steps.patchesRequest = [&](IMainWindow*) {
                return RefPtr<IPatchesRequestFunctor>(new FakeRequest(true, patches.Get()));
            };
            steps.manualPatch = [&](IMainWindow* asked) {
                EXPECT_EQ(asked, &window);
                // Null stands for the dialogue being cancelled, which is expected to leave the
                // request step current and answer false.
                return c.planChosen ? plan : nullptr;
            };
            steps.patchesApply = [&](IMainWindow*, CumulativePatch* given) -> RefPtr<IPatchesApplyFunctor> {
                EXPECT_EQ(given, plan.Get());
                // With no apply step made, the row still expects the step to end and the answer to
                // be true.
                if (!c.applyMade) return nullptr;
                ++applies;
                return RefPtr<IPatchesApplyFunctor>(new FakeApply(c.applyRuns));
            };
            FeatureStart container;
            container.state = new VersionUpdateState(w, steps);
            return container;
        };
        RefPtr<MainState> root(MainState::Create(&window, factories));
        bool answer = false;
        for (int code : c.commands) answer = root->OnCommand(code, WideString(u"ignored argument"));
        EXPECT_EQ(answer, c.lastAnswer);
        // Every row starts with VersionUpdate, so exactly one container is built.
        EXPECT_EQ(containers, 1);
        EXPECT_EQ(applies, c.applies);
        IState* slot = root->GetChild(MainState::kMainFlowKey);
        // Even when the initial check cannot be made, the slot is expected to hold the container,
        // reporting -1.
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->GetId(), c.currentStep);
    }
}

// Unlike FakeDownload, it hands back a real plan, so PatchesApply has something to install.
class FinishedDownload final : public IPatchesDownloadFunctor {
public:
    explicit FinishedDownload(CumulativePatch* plan) : plan_(plan) {}
    bool Run() override { return true; }
    RefPtr<CumulativePatch> GetResult() override { return plan_; }

private:
    RefPtr<CumulativePatch> plan_;
};

// The apply factory is expected to be called only while the download is the current step. It is
// called again after a failed hand-over, because the download stays until one succeeds.
TEST(VersionUpdateStateTest, TheInstallTakesThePlanOfTheDownloadThatIsTheCurrentStep) {
    const struct {
        const char* name;
        std::vector<int> commands;
        int applies;
        int failedApplies = 0;  // the first ones cannot hand the plan over (a full disk)
    } cases[] = {
        {"right after the download", {VersionUpdate, PatchesRequest, PatchesDownload, PatchesApply}, 1},
        {"the download was replaced", {VersionUpdate, PatchesRequest, PatchesDownload, CheckAttributesRun, PatchesApply}, 0},
        {"a second install has no download to take", {VersionUpdate, PatchesRequest, PatchesDownload, PatchesApply, PatchesApply},
         1},
        // The download and its plan stay until the hand-over has succeeded.
        {"an install again after a failed hand-over",
         {VersionUpdate, PatchesRequest, PatchesDownload, PatchesApply, PatchesApply, PatchesApply}, 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingWindow window;
        const RefPtr<PatchInfos> patches(new PatchInfos());
        const RefPtr<CumulativePatch> plan(new CumulativePatch());
        int applies = 0;
        FeatureFactories factories;
        factories.versionUpdate = [&](IMainWindow* w) {
            VersionUpdateSteps steps;
            steps.initialCheck = [](IMainWindow*) { return RefPtr<IInitialCheckFunctor>(new FakeInitialCheck()); };
            steps.attributeCheck = [](IMainWindow*) { return RefPtr<ICheckAttributesFunctor>(new FakeAttributeCheck()); };
            steps.patchesRequest = [&](IMainWindow*) {
                return RefPtr<IPatchesRequestFunctor>(new FakeRequest(true, patches.Get()));
            };
            steps.patchesDownload = [&](IMainWindow*, PatchInfos*) {
                return RefPtr<IPatchesDownloadFunctor>(new FinishedDownload(plan.Get()));
            };
            steps.patchesApply = [&](IMainWindow*, CumulativePatch* given) -> RefPtr<IPatchesApplyFunctor> {
                EXPECT_EQ(given, plan.Get());
                ++applies;
                // Only calls past failedApplies get a worker that starts. For example, with
                // failedApplies 2, calls 1 and 2 fail and call 3 succeeds, which is why that row
                // expects three apply steps.
                return RefPtr<IPatchesApplyFunctor>(new FakeApply(applies > c.failedApplies));
            };
            FeatureStart container;
            container.state = new VersionUpdateState(w, steps);
            return container;
        };
        RefPtr<MainState> root(MainState::Create(&window, factories));
        // The answers are ignored here; only how many apply steps were made is checked.
        for (int code : c.commands) root->OnCommand(code, WideString());
        EXPECT_EQ(applies, c.applies);
    }
}

}  // namespace
