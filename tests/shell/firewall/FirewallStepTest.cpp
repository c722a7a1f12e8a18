// The firewall step's decisions: what the firewall says, what the user answers in the
// two dialogs, and whether the change works (polkit lets it through or not); and what
// follows from each (go on or not, which pages were shown, whether the firewall was
// changed). The launcher never starts itself again for the firewall: it is the same
// instance, player or root, that asks firewalld.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../StartupFakes.h"
#include "base/config/GlobalVar.h"
#include "shell/LauncherApp.h"

namespace {

constexpr int kAccept = FirewallDlg::kAccepted;
constexpr int kCancel = FirewallDlg::kCancelled;
constexpr int kNoWindow = -1;  // the dialog could not even be shown
const std::string kAsk = "vfs://Launcher/res/Firewall.htm";
const std::string kPost = "vfs://Launcher/res/FirewallPost.htm";

struct Row {
    const char* name;
    bool queryWorks, authorized;
    std::vector<int> answers;  // the dialogs' ends, in order
    bool authorizeWorks, uac;
    // Expected:
    bool goesOn;
    std::vector<std::string> pages;
    int authorizations;
};

const Row kRows[] = {
    {"admitted already", true, true, {}, true, false, true, {}, 0},
    {"the user accepts", true, false, {kAccept}, true, false, true, {kAsk}, 1},
    {"the elevated launcher accepts", true, false, {kAccept}, true, true, true, {kAsk}, 1},
    {"the user declines", true, false, {kCancel}, true, false, true, {kAsk}, 0},
    {"no window is no consent", true, false, {kNoWindow}, true, false, true, {kAsk}, 0},
    {"polkit refuses, go on", true, false, {kAccept, kAccept}, false, false, true, {kAsk, kPost}, 1},
    {"polkit refuses, exit", true, false, {kAccept, kCancel}, false, false, false, {kAsk, kPost}, 1},
    {"polkit refuses the elevated launcher", true, false, {kAccept, kAccept}, false, true, true, {kAsk, kPost}, 1},
    {"query fails, go on", false, false, {kAccept}, true, false, true, {kPost}, 0},
    {"query fails, exit", false, false, {kCancel}, true, false, false, {kPost}, 0},
};

TEST(FirewallStep, DecisionTable) {
    Global::WString localization("localization");
    localization.SetWString(WideString(u"en"));
    // pkexec on PATH records its start: no row may start it.
    RelaunchRecorder relaunch;
    int row = 0;
    for (const Row& r : kRows) {
        relaunch.Expect("row" + std::to_string(row++));
        FakeEnvironment environment;
        ScriptedSteps steps;
        steps.answers.assign(r.answers.begin(), r.answers.end());
        FixedProcesses processes;
        LauncherApp app(steps, processes, environment);
        RefPtr<AppParams> params(new AppParams);
        params->uac = r.uac;
        RefPtr<FakeFirewall> firewall(new FakeFirewall);
        firewall->queryWorks = r.queryWorks;
        firewall->authorized = r.authorized;
        firewall->authorizeWorks = r.authorizeWorks;

        EXPECT_EQ(app.ConfigureFirewallOrReport(*firewall, *params), r.goesOn) << r.name;
        EXPECT_EQ(steps.dialogs, r.pages) << r.name;
        EXPECT_EQ(firewall->authorizations, r.authorizations) << r.name;
        for (const std::u16string& locale : steps.locales) EXPECT_EQ(locale, u"en") << r.name;
        EXPECT_FALSE(relaunch.Started()) << r.name;
    }
}

TEST(FirewallStep, OutcomesNameWhatHappened) {
    FakeEnvironment environment;
    ScriptedSteps steps;
    FixedProcesses processes;
    LauncherApp app(steps, processes, environment);
    RefPtr<AppParams> params(new AppParams);
    RefPtr<FakeFirewall> firewall(new FakeFirewall);

    steps.answers = {kCancel};
    EXPECT_EQ(app.ConfigureFirewall(*firewall, *params), FirewallOutcome::Declined);
    steps.answers = {kAccept};
    EXPECT_EQ(app.ConfigureFirewall(*firewall, *params), FirewallOutcome::Admitted);
    EXPECT_EQ(app.ConfigureFirewall(*firewall, *params), FirewallOutcome::Admitted);  // asked, not changed again
    EXPECT_EQ(firewall->authorizations, 1);
    firewall->authorized = false;
    firewall->authorizeWorks = false;
    steps.answers = {kAccept};
    EXPECT_EQ(app.ConfigureFirewall(*firewall, *params), FirewallOutcome::Failed);
    firewall->queryWorks = false;
    EXPECT_EQ(app.ConfigureFirewall(*firewall, *params), FirewallOutcome::Failed);
}

}  // namespace
