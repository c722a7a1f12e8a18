#pragma once
// The application: runs the whole program on the one UI thread, from the command line
// to the start of the patch applier, and returns the exit code (0 on every path).
#include <string>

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

// Whether this process can create files where the launcher writes: the first folder
// that refused, with the system's reason (errno), or none.
struct WriteAccess {
    int error = 0;
    std::string folder;  // absolute where it can be made so
    bool Granted() const { return error == 0; }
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
    // The window stays here while the launcher's work runs in an instance with
    // administrator rights (pkexec), for a game folder the player may not write.
    // Without a display to ask for the password on, the user is told that the launcher
    // needs those rights.
    void RunElevated(AppParams& params);

    // Whether the launcher can work from where it is installed: a local file system,
    // writable (or, for a player without the right, writable through an elevated
    // instance: NeedsElevation), no '#' in its folder, a recent enough web engine, and
    // peers admitted by the firewall. Every refusal has told the user; false means the
    // main window is not shown.
    bool CheckEnvironment(AppParams& params);
    // CheckEnvironment found a game folder that only administrator rights can write.
    bool NeedsElevation() const { return needsElevation_; }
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
    WriteAccess CanWriteHere(const AppParams& params);
    // Only a player refused for want of rights gains anything from pkexec: a read-only
    // file system refuses root too, and root refused has nobody to ask.
    bool ElevationHelps(const WriteAccess& access, const AppParams& params);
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
    // Names the folder the launcher cannot write and why.
    void ReportUnwritable(const WriteAccess& access, const AppParams& params);

    IStartupSteps& steps_;
    IProcessQuery& processes_;
    IEnvironmentProbe& environment_;
    bool needsElevation_ = false;
};

// Whether the current folder is called "bin" (in any letter case).
bool IsInBinFolder();
