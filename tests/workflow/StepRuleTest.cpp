// The one rule when a command would end the main flow's work in progress, on the real
// root and containers with stand-in steps that work until the test lets them finish.
// A command that would end a download, a check or a repair is not carried out: the page
// hears "Steps.OnAskToStop" with the command and what would stop, and nothing stops.
// The same command with the player's yes ("stop") ends that work and is carried out.
// Commands that go on from a finished step, or answer the running one, end nothing.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "RecordingWindow.h"
#include "workflow/MainState.h"
#include "workflow/StepCommands.h"
#include "workflow/patches/VersionUpdateState.h"
#include "workflow/repair/VersionRepairState.h"

namespace {

using namespace PageCommand;

// How many stand-ins of each kind were made and ended, and whether those made from now
// on work (a check, a request or a download reports its end only when told).
struct Steps {
    std::map<std::string, int> made;
    std::map<std::string, int> ended;
    bool working = true;
};

int Count(const std::map<std::string, int>& counts, const std::string& kind) {
    const auto found = counts.find(kind);
    return found == counts.end() ? 0 : found->second;
}

std::u16string CodeText(int code) {
    const std::string digits = std::to_string(code);
    return std::u16string(digits.begin(), digits.end());
}

// Every stand-in reports its making and its end to the shared record.
template <class Interface>
class StandIn : public Interface {
public:
    StandIn(Steps& steps, std::string kind) : steps_(steps), kind_(std::move(kind)), working_(steps.working) {
        ++steps_.made[kind_];
    }
    bool Working() const override { return working_; }

protected:
    ~StandIn() override { ++steps_.ended[kind_]; }

    Steps& steps_;
    std::string kind_;
    bool working_;
};

struct Check final : StandIn<IFullCheckFunctor> {
    using StandIn::StandIn;
    bool Run() override { return true; }
    RefPtr<Rip> GetResult() override {
        if (working_) return nullptr;
        RefPtr<Rip> rip(new Rip());
        rip->Append(WideString(u"data/a.pak"), 10, 5);
        return rip;
    }
};

struct RepairRequest final : StandIn<IRipRequestFunctor> {
    using StandIn::StandIn;
    bool Run() override { return true; }
    RefPtr<RipPatchInfo> GetResult() override { return working_ ? nullptr : RefPtr<RipPatchInfo>(new RipPatchInfo()); }
};

struct RepairDownload final : StandIn<IRipDownloadFunctor> {
    RepairDownload(Steps& steps, std::string kind, Rip* rip) : StandIn(steps, std::move(kind)), rip_(rip) {}
    bool Run(WideString*) override { return true; }
    RefPtr<RipPatch> GetResult() override {
        return working_ ? nullptr : RefPtr<RipPatch>(new RipPatch(rip_.Get(), WideString(u"../Patches/rip/")));
    }
    RefPtr<Rip> rip_;
};

struct RepairMoves final : StandIn<IRepairFunctor> {
    using StandIn::StandIn;
    bool Run() override { return true; }
    void Abort() override { ++steps_.made["abort"]; }
    void Retry() override { ++steps_.made["retry"]; }
};

struct PatchRequest final : IPatchesRequestFunctor {
    bool Run() override { return true; }
    RefPtr<PatchInfos> GetResult() override { return RefPtr<PatchInfos>(new PatchInfos()); }
};

struct PatchDownload final : StandIn<IPatchesDownloadFunctor> {
    using StandIn::StandIn;
    bool Run() override { return true; }
    RefPtr<CumulativePatch> GetResult() override {
        return working_ ? nullptr : RefPtr<CumulativePatch>(new CumulativePatch());
    }
};

struct Apply final : StandIn<IPatchesApplyFunctor> {
    using StandIn::StandIn;
    bool Run() override { return true; }
};

// A main-flow feature that only counts its starts (the game step, the fast check).
class Plain final : public IState {
public:
    Plain(Steps& steps, std::string kind) : steps_(steps) { ++steps_.made[kind]; }
    bool OnCommand(int, const WideString&) override { return false; }

private:
    ~Plain() override = default;
    Steps& steps_;
};

struct StepRuleTest : ::testing::Test {
    RecordingWindow window;
    Steps steps;
    RefPtr<MainState> root;

    void SetUp() override {
        // The old tree goes first: its stand-ins count their end in the record of their making.
        root = nullptr;
        steps = Steps{};
        FeatureFactories factories;
        factories.game = [this](IMainWindow*) { return FeatureStart{new Plain(steps, "game"), nullptr}; };
        factories.fastCheck = [this](IMainWindow*) { return FeatureStart{new Plain(steps, "quick"), nullptr}; };
        factories.versionUpdate = [this](IMainWindow* w) {
            VersionUpdateSteps road;
            road.patchesRequest = [](IMainWindow*) { return RefPtr<IPatchesRequestFunctor>(new PatchRequest()); };
            road.patchesDownload = [this](IMainWindow*, PatchInfos*) {
                return RefPtr<IPatchesDownloadFunctor>(new PatchDownload(steps, "update"));
            };
            road.manualPatch = [this](IMainWindow*) {
                ++steps.made["manual"];
                return RefPtr<CumulativePatch>(new CumulativePatch());
            };
            road.patchesApply = [this](IMainWindow*, CumulativePatch*) {
                return RefPtr<IPatchesApplyFunctor>(new Apply(steps, "install"));
            };
            return FeatureStart{new VersionUpdateState(w, road), nullptr};
        };
        factories.versionRepair = [this](IMainWindow* w) {
            VersionRepairSteps repair;
            repair.fullCheck = [this](IMainWindow*) { return RefPtr<IFullCheckFunctor>(new Check(steps, "check")); };
            repair.ripRequest = [this](IMainWindow*, bool) {
                return RefPtr<IRipRequestFunctor>(new RepairRequest(steps, "request"));
            };
            repair.ripDownload = [this](IMainWindow*, Rip* rip, RipPatchInfo*) {
                return RefPtr<IRipDownloadFunctor>(new RepairDownload(steps, "download", rip));
            };
            repair.repair = [this](IMainWindow*, RipPatch*) {
                return RefPtr<IRepairFunctor>(new RepairMoves(steps, "moves"));
            };
            return FeatureStart{new VersionRepairState(w, repair), nullptr};
        };
        root = MainState::Create(&window, factories);
    }

    MainState& Root() { return *root; }
    bool Command(int code, const char16_t* argument = u"") { return root->OnCommand(code, WideString(argument)); }

    // The steps before the work: each finishes at once; the last one works.
    void Reach(const std::vector<int>& codes) {
        steps.working = false;
        for (std::size_t i = 0; i < codes.size(); ++i) {
            steps.working = i + 1 == codes.size();
            Command(codes[i]);
        }
        steps.working = false;
    }
};

// A command, and the stand-in it makes once carried out ("" for none).
struct Action {
    int code;
    const char* makes;
};

// The work in progress, the stand-in that does it, and the commands that reach it; the
// container's own next steps end it too (Repair on the check's step, Install on the
// download's).
struct Situation {
    const char* name;
    std::vector<int> reach;
    const char* working;  // the stand-in that works
    const char16_t* work;  // what the page hears would stop
    std::vector<Action> own;
};

const Situation kUpdate{"the update's download", {VersionUpdate, PatchesRequest, PatchesDownload}, "update",
                        u"update", {{PatchesApply, ""}}};
const Situation kCheck{"the file check", {FullCheckRun}, "check", u"check", {{RipRequest, "request"}}};
const Situation kRepairRequest{"the repair's request", {FullCheckRun, RipRequest}, "request", u"repair",
                               {{RipRequest, "request"}}};
const Situation kRepairDownload{"the repair's download", {FullCheckRun, RipRequest, RipDownload}, "download",
                                u"repair", {{RipRequest, "request"}}};
const Situation kRepairMoves{"the repair's moves", {FullCheckRun, RipRequest, RipDownload, RipApply}, "moves",
                             u"repair", {{RipRequest, "request"}}};

// Play, Check files (progressive or not), Check files quickly, the road run again
// (Install and Try again once another step holds the main flow) and Patch from a folder
// against each running work, and Repair and Install against the work of their own
// container: asked, nothing stopped; with the yes, stopped and carried out, what the
// command makes made.
TEST_F(StepRuleTest, ACommandThatWouldEndWorkInProgressAsksFirstAndEndsItOnlyWithTheYes) {
    const std::vector<Action> everywhere = {
        {GameSetReady, "game"}, {FullCheckRun, "check"}, {ProgressiveMinimumCheckRun, "check"},
        {FastCheckRun, "quick"}, {VersionUpdate, ""}, {PatchesApplyManually, "manual"}};
    for (const Situation& situation : {kUpdate, kCheck, kRepairRequest, kRepairDownload, kRepairMoves}) {
        std::vector<Action> commands = everywhere;
        commands.insert(commands.end(), situation.own.begin(), situation.own.end());
        for (const Action& command : commands) {
            SCOPED_TRACE(std::string(situation.name) + ", command " + std::to_string(command.code));
            SetUp();
            Reach(situation.reach);
            ASSERT_EQ(Count(steps.made, situation.working) - Count(steps.ended, situation.working), 1);
            window.events.clear();
            const std::map<std::string, int> made = steps.made;

            EXPECT_FALSE(Root().OnCommand(command.code, WideString()));
            EXPECT_EQ(window.events,
                      (std::vector<EventRecord>{{u"Steps.OnAskToStop", CodeText(command.code), situation.work}}));
            EXPECT_EQ(Count(steps.ended, situation.working), 0) << "stopped without the yes";
            EXPECT_EQ(steps.made, made) << "carried out without the yes";

            Root().OnCommand(command.code, WideString(kStopWork));
            EXPECT_EQ(Count(steps.ended, situation.working), 1) << "not stopped with the yes";
            if (*command.makes) {
                EXPECT_EQ(Count(steps.made, command.makes), Count(made, command.makes) + 1);
            }
            EXPECT_EQ(window.events.size(), 1u);
        }
    }
}

// The commands that go on from the step before, and the answers to the repair's
// question, end no work: they are carried out at once, and so is any command while
// nothing works. Repair and Install are not the check's or the download's to take:
// they end nothing there (the page checks the files again, or runs the road again).
TEST_F(StepRuleTest, CommandsThatGoOnOrAnswerAndCommandsWhileNothingWorksAreCarriedOutAtOnce) {
    const struct {
        const char* name;
        std::vector<int> reach;
        bool lastWorks;
        int code;
        const char* makes;
    } cases[] = {
        {"the repair's request after the check", {FullCheckRun}, false, RipRequest, "request"},
        {"the repair's download after its request", {FullCheckRun, RipRequest}, false, RipDownload, "download"},
        {"the moves after the download", {FullCheckRun, RipRequest, RipDownload}, false, RipApply, "moves"},
        {"the locked file tried again", {FullCheckRun, RipRequest, RipDownload, RipApply}, true, RepairLockRetry,
         "retry"},
        {"the locked file given up", {FullCheckRun, RipRequest, RipDownload, RipApply}, true, RepairLockAbort, "abort"},
        {"the install after the download", {VersionUpdate, PatchesRequest, PatchesDownload}, false, PatchesApply,
         "install"},
        {"Play once the check is over", {FullCheckRun}, false, GameSetReady, "game"},
        {"a check once the repair is over", {FullCheckRun, RipRequest, RipDownload, RipApply}, false, FullCheckRun,
         "check"},
        {"Install is not the check's", {FullCheckRun}, true, PatchesApply, ""},
        {"Repair is not the road's", {VersionUpdate, PatchesRequest, PatchesDownload}, true, RipRequest, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        steps.working = false;
        for (std::size_t i = 0; i < c.reach.size(); ++i) {
            steps.working = c.lastWorks && i + 1 == c.reach.size();
            Root().OnCommand(c.reach[i], WideString());
        }
        steps.working = false;
        window.events.clear();
        const std::map<std::string, int> made = steps.made;
        Root().OnCommand(c.code, WideString());
        EXPECT_TRUE(window.events.empty());
        if (*c.makes) {
            EXPECT_EQ(Count(steps.made, c.makes), Count(made, c.makes) + 1);
        } else {
            EXPECT_EQ(steps.made, made);
        }
    }
}

// The yes is an argument only of the commands that start a step; any other command keeps
// its own argument as it came.
TEST_F(StepRuleTest, TheYesIsReadOnlyOnCommandsThatStartAStep) {
    Reach(kCheck.reach);
    window.events.clear();
    EXPECT_TRUE(Command(PageCommand::SetLogin, kStopWork));
    EXPECT_EQ(window.events, (std::vector<EventRecord>{{u"Launcher.SetLogin", u"stop"}}));
    EXPECT_EQ(Count(steps.ended, "check"), 0);
}

}  // namespace
