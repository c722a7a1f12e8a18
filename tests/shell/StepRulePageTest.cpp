// The one rule when a command ends the work in progress, as the real page runs it in the
// real WebKitGTK: a scripted launcher brings the page to a running download, check or
// repair, and the player presses each of Play, Check files, Check files quickly,
// Repair, Install and Patch from a folder. Each one that is offered asks first, saying
// what stops and whether it goes on later; No sends nothing and changes nothing; Yes
// sends the command with the player's yes ("stop"), and the ended work's panel says
// that it stopped, with its buttons back. The launcher's own question (work the page
// did not know of) and the waits for the game's end are shown too. A screenshot of each
// question and each stopped panel is saved under the build folder's "screenshots", in
// Russian and in English. Skipped when no display can be had.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/runtime/StrUtil.h"
#include "shell/LauncherOnDisplay.h"
#include "shell/SourcePageOnXvfb.h"

namespace {

constexpr int kReport = 4343;
constexpr unsigned kStepMs = 300;

// "Test.Report" answers with command 4343: the label, then one line per element,
// "ID|SHOWN|ENABLED|KEY|TEXT" (KEY: the element's data-text). "Test.Click" clicks one.
constexpr char kProbeScript[] = R"JS(
    var ids = ["stepConfirm", "stepConfirmTitle", "stepConfirmText", "stepYes", "stepNo", "gamePlay", "gameState",
               "fullCheckRun", "fullCheckResult", "fastCheckRun", "fastCheckResult", "repairRun", "repairVersion",
               "repairStatus", "patchInstall", "patchManual", "patchingStatus", "roadRetry", "downloadState",
               "fullVersionState", "fullVersionRetry"];
    function shown(el) {
        if (el.closest("[hidden]")) return false;
        var r = el.getBoundingClientRect();
        return r.width > 0 && r.height > 0;
    }
    function report(label) {
        App.send(4343, label + "\n" + ids.map(function (id) {
            var el = document.getElementById(id);
            if (!el) return id + "|missing";
            return [id, shown(el) ? "shown" : "hidden", el.disabled ? "disabled" : "enabled",
                    el.getAttribute("data-text") || "", el.textContent.replace(/\s+/g, " ").trim()].join("|");
        }).join("\n"));
    }
    App.module("Test", {
        Report: function (label) { requestAnimationFrame(function () { requestAnimationFrame(function () { report(label); }); }); },
        Click: function (id) { document.getElementById(id).click(); }
    });
)JS";

WideString Wide(const std::u16string& text) { return WideString(text.data(), text.data() + text.size()); }
std::string Narrow(const std::u16string& text) { return StrUtil::ToNarrow(Wide(text)).Std(); }

struct Element {
    std::string shown, enabled, key, text;
};
using Report = std::map<std::string, Element>;

// The label, and the elements of a report.
std::pair<std::string, Report> ParseReport(const std::string& text) {
    std::pair<std::string, Report> parsed;
    std::size_t start = text.find('\n');
    parsed.first = text.substr(0, start);
    while (start != std::string::npos && start < text.size()) {
        const std::size_t from = start + 1;
        const std::size_t end = std::min(text.find('\n', from), text.size());
        std::vector<std::string> fields;
        std::size_t field = from;
        for (int i = 0; i < 4; ++i) {
            const std::size_t bar = text.find('|', field);
            if (bar == std::string::npos || bar > end) break;
            fields.push_back(text.substr(field, bar - field));
            field = bar + 1;
        }
        fields.push_back(text.substr(field, end - field));
        if (fields.size() == 5) parsed.second[fields[0]] = {fields[1], fields[2], fields[3], fields[4]};
        start = end < text.size() ? end : std::string::npos;
    }
    return parsed;
}

// What the scripted launcher does with the page's commands.
struct Launcher {
    bool downloadCompletes = false;
    bool checkCompletes = false;
    // Commands answered, unless they bring the player's yes, with the launcher's own
    // question about this work.
    std::map<int, std::u16string> asks;
    bool repairDownloadCompletes = false;
    // A game the launcher started runs: the install and the repair's moves wait.
    bool gameRuns = false;
    // The server has no update: the road answers that the game is up to date.
    bool upToDate = false;
};

Launcher Scripted(bool downloadCompletes, bool checkCompletes) {
    Launcher launcher;
    launcher.downloadCompletes = downloadCompletes;
    launcher.checkCompletes = checkCompletes;
    return launcher;
}

using Event = std::vector<std::u16string>;

void Send(PageDialog& dialog, const Event& event) {
    WideStringVector arguments;
    for (std::size_t i = 1; i < event.size(); ++i) arguments.PushBack(Wide(event[i]));
    dialog.View().SendEventArgs(Wide(event[0]), arguments);
}

void Answer(PageDialog& d, const Launcher& launcher, int code, const std::u16string& argument) {
    if (auto ask = launcher.asks.find(code); ask != launcher.asks.end() && argument != u"stop") {
        Send(d, {u"Steps.OnAskToStop", StrUtil::Int64ToWide(code).Std(), ask->second});
        return;
    }
    switch (code) {
    case 80:
        Send(d, {u"InitialCheck.OnReadyToUpdate"});
        break;
    case 45:
        Send(d, {u"CheckAttributes.OnSuccessChecking"});
        break;
    case 30:
        Send(d, {u"Patching.OnRequest", u"1.0.1"});
        if (launcher.upToDate) {
            Send(d, {u"Patching.OnResponse", u"false"});
        } else {
            Send(d, {u"Patching.OnAnswer", u"false", u"1.0.2"});
        }
        break;
    case 4001:
        Send(d, {u"Repair.OnRequest"});
        Send(d, {u"Repair.OnAnswer"});
        break;
    case 300:
        Send(d, {u"Patching.OnDownloadStart"});
        Send(d, {u"Downloader.OnProgress", u"40", u"41943040", u"104857600", u"40960", u"0", u"0"});
        Send(d, {u"Downloader.OnPeersInfo", u"127.0.0.2:6881", u"41943040", u"40960", u"0", u"0"});
        if (launcher.downloadCompletes) Send(d, {u"Patching.OnDownloadComplete"});
        break;
    case 50:
    case 501:
    case 502:
        Send(d, {u"FullCheck.OnStart"});
        Send(d, {u"FullCheck.OnProgress", u"30"});
        if (launcher.checkCompletes) {
            Send(d, {u"FullCheck.OnProgress", u"100"});
            Send(d, {u"FullCheck.OnComplete", u"data/Packs/a.pak", u"300000", u"5", u"0"});
        }
        break;
    case 60:
        Send(d, {u"Repair.OnRequest"});
        Send(d, {u"Repair.OnAnswer"});
        break;
    case 600:
        Send(d, {u"Repair.OnDownloadStart"});
        Send(d, {u"Downloader.OnProgress", u"21", u"65536", u"300000", u"66048", u"0", u"0"});
        if (launcher.repairDownloadCompletes) Send(d, {u"Repair.OnDownloadComplete"});
        break;
    case 6000:
        if (launcher.gameRuns) Send(d, {u"Repair.OnWaitForGame"});
        break;
    case 3000:
    case 3001:
        if (launcher.gameRuns) Send(d, {u"Patching.OnWaitForGame"});
        break;
    case 70:
        Send(d, {u"Game.OnEpayCheck", u"0"});
        break;
    case 700:
        Send(d, {u"Game.OnPreRun"});
        Send(d, {u"Game.OnRun"});
        break;
    case 40:
        Send(d, {u"FastCheck.OnSuccess"});
        break;
    default:
        break;
    }
}

// A running work, reached from the page's start by the clicks given.
struct Situation {
    const char* name;
    Launcher launcher;
    std::vector<std::vector<const char16_t*>> setup;  // the actions, one per step
    const char* stoppedId;   // the status line of the work's panel
    const char* stoppedKey;  // what it says once the work was ended
    const char* questionKey;  // what the question says, but for Play (game.ask.*)
    std::vector<const char*> notOffered;  // buttons hidden or disabled while it runs
    std::vector<const char*> back;        // buttons offered again once it stopped
};

// Repair is offered while the update downloads once a check found damaged files.
const Situation kDownload{"download",
                          Scripted(false, true),
                          {{u"click:fullCheckRun"}, {u"click:stepYes"}, {u"click:roadRetry"}, {}},
                          "patchingStatus",
                          "patching.stopped",
                          "steps.stops.update",
                          {"patchInstall"},
                          {"roadRetry"}};
const Situation kCheck{"check",
                       Scripted(true, false),
                       {{}, {u"click:fullCheckRun"}, {}},
                       "fullCheckResult",
                       "fullcheck.stopped",
                       "steps.stops.check",
                       {"fullCheckRun", "repairRun"},
                       {"fullCheckRun"}};
const Situation kRepair{"repair",
                        Scripted(true, true),
                        {{}, {u"click:fullCheckRun"}, {u"click:repairRun"}, {}},
                        "repairStatus",
                        "repair.stopped",
                        "steps.stops.repair",
                        {"fullCheckRun", "repairRun"},
                        {"repairRun", "fullCheckRun"}};

// A player's action: its button, and the command it sends (the first one when it sends
// several).
struct Action {
    const char* name;
    const char16_t* button;
    int command;
};

// The page with the probe, the launcher's answers and the steps; each report by its label.
class StepRulePageTest : public SourcePageOnXvfb {
protected:
    void SetUp() override {
        SourcePageOnXvfb::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(files->AddProbeScript(kProbeScript));
        std::filesystem::create_directories(folder);
    }

    struct Run {
        std::map<std::string, Report> reports;
        std::vector<std::pair<int, std::u16string>> commands;
        std::map<std::string, std::size_t> commandsAt;  // how many had come by each report
    };

    // Actions: "click:ID", "report:LABEL", "shot:NAME", or an event (its name, then its
    // arguments); one list per step, kStepMs apart, once the page has loaded its preferences.
    Run RunPage(const std::u16string& locale, const Launcher& launcher,
                const std::vector<std::vector<std::u16string>>& steps) {
        Run run;
        PageDialog dialog(Toolkit(), &timers, "vfs://Launcher/res/launcher.htm", "");
        PageSteps paced(dialog, kStepMs);
        for (const auto& step : steps) {
            paced.steps.push_back([this, &dialog, step] {
                if (step.empty()) return;
                const std::string action = Narrow(step[0]);
                if (action.rfind("click:", 0) == 0) {
                    Send(dialog, {u"Test.Click", step[0].substr(6)});
                } else if (action.rfind("report:", 0) == 0) {
                    Send(dialog, {u"Test.Report", step[0].substr(7)});
                } else if (action.rfind("shot:", 0) == 0) {
                    EXPECT_TRUE(SaveScreenPng(display, folder + "/" + action.substr(5) + ".png"));
                } else {
                    Send(dialog, step);
                }
            });
        }
        dialog.onCommand = [&](PageDialog& d, int code, const WideString& argument) {
            if (code == 10) Send(d, {u"Locale.OnLoad", locale});
            if (code == 20) paced.Start();
            if (code == kReport) {
                auto report = ParseReport(Narrow(argument.Std()));
                run.commandsAt[report.first] = run.commands.size();
                run.reports.insert(std::move(report));
                return;
            }
            run.commands.emplace_back(code, argument.Std());
            Answer(d, launcher, code, argument.Std());
        };
        EXPECT_EQ(RunBounded(dialog, 60000), 2);
        return run;
    }

    // The player's action against the situation's work: asked, No, asked again, Yes.
    void PlayThePair(const Situation& situation, const Action& action, const std::u16string& locale) {
        const std::string name = std::string("step-") + situation.name + "-" + action.name + "-" + Narrow(locale);
        SCOPED_TRACE(name);
        std::vector<std::vector<std::u16string>> steps;
        for (const auto& step : situation.setup) {
            steps.emplace_back();
            for (const char16_t* part : step) steps.back().push_back(part);
        }
        const std::u16string click = u"click:" + std::u16string(action.button);
        steps.push_back({u"report:before"});
        steps.push_back({click});
        steps.push_back({u"report:asked"});
        steps.push_back({u"shot:" + std::u16string(name.begin(), name.end()) + u"-question"});
        steps.push_back({u"click:stepNo"});
        steps.push_back({u"report:declined"});
        steps.push_back({click});
        steps.push_back({u"click:stepYes"});
        steps.push_back({u"report:stopped"});
        steps.push_back({u"shot:" + std::u16string(name.begin(), name.end()) + u"-stopped"});
        Run run = RunPage(locale, situation.launcher, steps);

        Report& before = run.reports["before"];
        Report& asked = run.reports["asked"];
        Report& declined = run.reports["declined"];
        Report& stopped = run.reports["stopped"];
        ASSERT_EQ(before[Narrow(action.button)].shown, "shown");
        ASSERT_EQ(before[Narrow(action.button)].enabled, "enabled");
        for (const char* id : situation.notOffered)
            EXPECT_TRUE(before[id].shown == "hidden" || before[id].enabled == "disabled") << id << " is offered";
        // The question says what stops and whether it goes on.
        EXPECT_EQ(asked["stepConfirm"].shown, "shown");
        const std::string key = asked["stepConfirmText"].key;
        if (action.command == 70 && situation.questionKey == std::string("steps.stops.update")) {
            EXPECT_EQ(key, "game.ask.downloading");
        } else {
            EXPECT_EQ(key, situation.questionKey);
        }
        EXPECT_NE(asked["stepConfirmText"].text, key) << "no words for " << key;
        EXPECT_EQ(asked["stepConfirmTitle"].key, std::string(action.command == 70 && key.rfind("game.", 0) == 0
                                                                 ? "game.ask.title"
                                                                 : "steps.title." + std::string(action.name)));
        // No: nothing sent, nothing changed.
        EXPECT_EQ(run.commandsAt["declined"], run.commandsAt["before"]) << "sent before the yes";
        EXPECT_EQ(declined["stepConfirm"].shown, "hidden");
        EXPECT_EQ(declined[situation.stoppedId].key, before[situation.stoppedId].key);
        EXPECT_EQ(declined[Narrow(action.button)].enabled, "enabled");
        // Yes: the command once, with the player's yes, and the work's panel says it stopped.
        const std::vector<std::pair<int, std::u16string>> sent(run.commands.begin() + run.commandsAt["declined"],
                                                                run.commands.end());
        ASSERT_FALSE(sent.empty()) << "nothing sent with the yes";
        EXPECT_EQ(sent.front(), (std::pair<int, std::u16string>{action.command, u"stop"}));
        EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const auto& c) { return c.second == u"stop"; }), 1);
        EXPECT_EQ(stopped["stepConfirm"].shown, "hidden");
        EXPECT_EQ(stopped[situation.stoppedId].key, situation.stoppedKey);
        for (const char* id : situation.back) {
            EXPECT_EQ(stopped[id].shown, "shown") << id;
            EXPECT_EQ(stopped[id].enabled, "enabled") << id;
        }
    }

    const std::string folder = LAUNCHER_BUILD_DIR "/screenshots";
};

const Action kPlay{"play", u"gamePlay", 70};
const Action kCheckFiles{"check", u"fullCheckRun", 50};
const Action kQuickCheck{"quickcheck", u"fastCheckRun", 40};
const Action kRepairFiles{"repair", u"repairRun", 50};  // the check's step is gone: the files are checked first
const Action kInstall{"install", u"patchInstall", 80};  // the road's step is gone: the road runs again
const Action kManual{"manual", u"patchManual", 3001};

// Languages alternate, so that each situation is seen in both.
TEST_F(StepRulePageTest, EveryCommandAsksBeforeItEndsTheUpdatesDownload) {
    const std::u16string locales[] = {u"en", u"ru"};
    int row = 0;
    for (const Action& action : {kPlay, kCheckFiles, kQuickCheck, kRepairFiles, kManual})
        PlayThePair(kDownload, action, locales[row++ % 2]);
}

TEST_F(StepRulePageTest, EveryCommandAsksBeforeItEndsTheFileCheck) {
    const std::u16string locales[] = {u"ru", u"en"};
    int row = 0;
    for (const Action& action : {kPlay, kQuickCheck, kInstall, kManual}) PlayThePair(kCheck, action, locales[row++ % 2]);
}

TEST_F(StepRulePageTest, EveryCommandAsksBeforeItEndsTheRepair) {
    const std::u16string locales[] = {u"en", u"ru"};
    int row = 0;
    for (const Action& action : {kPlay, kQuickCheck, kInstall, kManual}) PlayThePair(kRepair, action, locales[row++ % 2]);
}

// The launcher asks itself when work runs that the page did not know of: the same
// question; No gives the panel back as it was, Yes sends the command again with the yes.
TEST_F(StepRulePageTest, TheLaunchersOwnQuestionIsAskedAndNoGivesThePanelBack) {
    for (const std::u16string locale : {u"ru", u"en"}) {
        const std::string name = "step-launcher-asks-" + Narrow(locale);
        SCOPED_TRACE(name);
        Launcher launcher = Scripted(true, false);  // nothing the page knows of runs
        launcher.asks[40] = u"repair";
        const std::u16string shot = u"shot:" + std::u16string(name.begin(), name.end());
        Run run = RunPage(locale, launcher,
                          {{}, {u"click:fastCheckRun"}, {u"report:asked"}, {shot}, {u"click:stepNo"},
                           {u"report:declined"}, {u"click:fastCheckRun"}, {u"click:stepYes"}, {u"report:done"}});
        EXPECT_EQ(run.reports["asked"]["stepConfirm"].shown, "shown");
        EXPECT_EQ(run.reports["asked"]["stepConfirmText"].key, "steps.stops.repair");
        EXPECT_EQ(run.reports["asked"]["stepConfirmTitle"].key, "steps.title.quickcheck");
        EXPECT_EQ(run.reports["declined"]["stepConfirm"].shown, "hidden");
        EXPECT_EQ(run.reports["declined"]["fastCheckRun"].enabled, "enabled");
        EXPECT_EQ(run.reports["declined"]["fastCheckResult"].key, "");
        EXPECT_EQ(run.reports["done"]["fastCheckResult"].key, "fastcheck.valid");
        std::vector<std::pair<int, std::u16string>> quick;
        for (const auto& command : run.commands)
            if (command.first == 40) quick.push_back(command);
        EXPECT_EQ(quick, (std::vector<std::pair<int, std::u16string>>{{40, u""}, {40, u""}, {40, u"stop"}}));
    }
}

// While a game the launcher started runs, Install and the repair's moves wait and say so;
// Play meanwhile asks before it calls the install off, which Install then offers again.
// A patch from a folder waits the same way, also on a road's step that a check had
// replaced; once called off, nothing waits any more.
TEST_F(StepRulePageTest, TheInstallAndTheRepairsMovesSayThatTheyWaitForTheGame) {
    for (const std::u16string locale : {u"en", u"ru"}) {
        const std::string suffix = "-" + Narrow(locale);
        SCOPED_TRACE(suffix);
        Launcher launcher;
        launcher.downloadCompletes = true;
        launcher.checkCompletes = true;
        launcher.repairDownloadCompletes = true;
        launcher.gameRuns = true;
        const auto shot = [](const std::string& name) { return u"shot:" + std::u16string(name.begin(), name.end()); };
        Run install = RunPage(locale, launcher,
                              {{}, {u"click:patchInstall"}, {u"report:waiting"}, {shot("step-install-waits" + suffix)},
                               {u"click:gamePlay"}, {u"report:asked"}, {shot("step-install-question" + suffix)},
                               {u"click:stepYes"}, {u"report:stopped"}, {shot("step-install-stopped" + suffix)}});
        EXPECT_EQ(install.reports["waiting"]["patchingStatus"].key, "patching.waitgame");
        EXPECT_EQ(install.reports["waiting"]["patchInstall"].enabled, "disabled");
        EXPECT_EQ(install.reports["asked"]["stepConfirmText"].key, "steps.stops.install");
        EXPECT_EQ(install.reports["stopped"]["patchingStatus"].key, "patching.install.stopped");
        EXPECT_EQ(install.reports["stopped"]["patchInstall"].enabled, "enabled");
        EXPECT_EQ(install.reports["stopped"]["gameState"].key, "game.started");

        Run repair = RunPage(locale, launcher,
                             {{}, {u"click:fullCheckRun"}, {u"click:repairRun"}, {}, {u"report:waiting"},
                              {shot("step-repair-waits" + suffix)}});
        EXPECT_EQ(repair.reports["waiting"]["repairStatus"].key, "repair.waitgame");
        EXPECT_EQ(repair.reports["waiting"]["repairRun"].enabled, "disabled");

        Run manual = RunPage(locale, launcher,
                             {{}, {u"click:fullCheckRun"}, {u"click:patchManual"}, {u"report:waiting"},
                              {u"click:fastCheckRun"}, {u"report:asked"}, {u"click:stepYes"}, {u"report:stopped"},
                              {u"click:fastCheckRun"}, {u"report:again"}});
        EXPECT_EQ(manual.reports["waiting"]["patchingStatus"].key, "patching.waitgame");
        EXPECT_EQ(manual.reports["asked"]["stepConfirmText"].key, "steps.stops.install");
        EXPECT_EQ(manual.reports["stopped"]["patchingStatus"].key, "patching.install.stopped");
        EXPECT_EQ(manual.reports["again"]["stepConfirm"].shown, "hidden");
        std::vector<std::pair<int, std::u16string>> quick;
        for (const auto& command : manual.commands)
            if (command.first == 40) quick.push_back(command);
        EXPECT_EQ(quick, (std::vector<std::pair<int, std::u16string>>{{40, u"stop"}, {40, u""}}));
    }
}

// A demo fetches its full version on the game step, which a check takes the place of:
// the check asks first, the panel then says that the fetch stopped, and Try again makes a
// new game step to fetch on; Play, too, makes a new game step instead of starting the
// game on the one that is gone.
TEST_F(StepRulePageTest, ADemosFullVersionFetchEndedByACheckIsToldAndGoesOnOnANewGameStep) {
    for (const bool play : {false, true}) {
        const std::u16string locale = play ? u"en" : u"ru";
        const std::string name = "step-full-" + Narrow(locale);
        SCOPED_TRACE(name);
        Launcher launcher = Scripted(false, true);
        launcher.upToDate = true;
        const auto shot = [](const std::string& file) { return u"shot:" + std::u16string(file.begin(), file.end()); };
        Run run = RunPage(locale, launcher,
                          {{u"App.SetDemoState", u"2"}, {}, {}, {u"report:fetching"}, {u"click:fullCheckRun"},
                           {u"report:asked"}, {shot(name + "-question")}, {u"click:stepYes"}, {u"report:stopped"},
                           {shot(name + "-stopped")}, {play ? u"click:gamePlay" : u"click:fullVersionRetry"},
                           {u"report:after"}});
        EXPECT_EQ(run.reports["asked"]["stepConfirmText"].key, "steps.stops.full");
        EXPECT_EQ(run.reports["stopped"]["fullVersionState"].key, "full.stopped");
        EXPECT_EQ(run.reports["stopped"]["fullVersionRetry"].shown, "shown");
        std::vector<int> after;
        for (std::size_t i = run.commandsAt["stopped"]; i < run.commands.size(); ++i)
            after.push_back(run.commands[i].first);
        // The game step comes first, then the fetch on it (and the game's start).
        ASSERT_FALSE(after.empty());
        EXPECT_EQ(after.front(), 70);
        EXPECT_NE(std::find(after.begin(), after.end(), 4001), after.end());
        if (play) {
            EXPECT_NE(std::find(after.begin(), after.end(), 700), after.end());
        }
    }
}

}  // namespace
