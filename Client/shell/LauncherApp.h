#pragma once
// The application: runs the whole program on the one UI thread, from the command line
// to the start of the patch applier, and returns the exit code (0 on every path).
#include "base/runtime/String.h"
#include "shell/AppParams.h"
#include "shell/EnvironmentProbe.h"
#include "shell/ProcessQuery.h"
#include "shell/StartupSteps.h"
#include "shell/firewall/IFirewall.h"

// How the firewall step ended.
enum class FirewallOutcome {
    Admitted,  // already admitted, or admitted now
    Declined,  // the user said no in the firewall dialog
    Failed,    // the firewall could not be asked, or refused the change (polkit said no,
               // or no agent was there to ask for the password)
};

class LauncherApp {
public:
    LauncherApp(IStartupSteps& steps, IProcessQuery& processes, IEnvironmentProbe& environment = SystemEnvironment())
        : steps_(steps), processes_(processes), environment_(environment) {}

    int Run(int argc, const char* const* argv);

    // Shows the main window; returns the follow-up command line.
    WideString RunMainWindow(AppParams& params);
    // Starts the patch applier on the follow-up when there is one.
    void RunVaraRurezod(const WideString& followUp);
    // Starts the own executable again with administrator rights, for a game folder the
    // player cannot write. When that is not possible the user is told that the launcher
    // needs them; false then.
    bool RelaunchElevated(bool rip);

    // Whether the launcher can work from where it is installed: a local file system,
    // writable (else it relaunches itself elevated), no '#' in its folder, a recent
    // enough web engine, and peers admitted by the firewall. Every refusal has told
    // the user; false means the main window is not shown.
    bool CheckEnvironment(AppParams& params);
    // Removes a patch plan an earlier run left behind, keeping its bytes for the update
    // road's first step to tell of (TakeLeftPatchPlan); false (the user told) when it
    // cannot be removed. The plan of an applier still at work is left alone.
    bool RemoveStalePatchScript(AppParams& params);
    // Takes the game's installation lock for the run (InstallationLock.h); false (the
    // user told) when it is refused. A lock an applier holds lets the run go on: the
    // update road waits for it.
    bool LockInstallation(AppParams& params);
    // Removes the temporary files that replacements cut short left in the folders the
    // launcher writes; never while an applier is at work.
    void RemoveLeftTemporaryFiles(AppParams& params);
    // The current folder's path is UTF-8 text: the launcher's paths travel as text, and
    // one that is not would lead elsewhere. Otherwise the user is told which folder to
    // rename; false.
    bool PathIsText();
    // Files can be created in the bin folder and in the game root.
    bool CanWriteHere(const AppParams& params);
    // The current folder holds no '#', which would end a vfs: or file address early.
    bool PathHasNoHash();

    // Asks the firewall, then the user; this instance makes the change itself, with
    // whatever rights polkit grants it.
    FirewallOutcome ConfigureFirewall(IFirewall& firewall, AppParams& params);
    // True when the launcher goes on: admitted, declined, or the user chose to go on
    // when the second page reported a failure; false when the user ended it there.
    bool ConfigureFirewallOrReport(IFirewall& firewall, AppParams& params);

private:
    bool FirewallStepPasses(AppParams& params);

    IStartupSteps& steps_;
    IProcessQuery& processes_;
    IEnvironmentProbe& environment_;
};

// Whether the current folder is called "bin" (in any letter case).
bool IsInBinFolder();
