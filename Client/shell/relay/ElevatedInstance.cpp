/*
 * Decides whether this process is the root instance working for a player, and runs that instance.
 * It points the player's programs at the player's account and clears the display modes before
 * anything else, then takes the standard descriptors over as a PlayerLink. Without a link it runs
 * the headless start-up steps. With one, it publishes the link and a relayed message sink, runs
 * the launcher with ElevatedStartupSteps, and then clears them in reverse order around the link's
 * last word. ElevatedStartupSteps returns a cancelled firewall dialog and runs RelayedMainWindow
 * in place of the page's window.
 */
#include "shell/relay/ElevatedInstance.h"

#include <cstdlib>
#include <unistd.h>

#include "base/runtime/StrUtil.h"
#include "base/runtime/Timer.h"
#include "platform/display/DisplayModeSource.h"
#include "platform/glib/GlibTimerHost.h"
#include "platform/process/ProgramsUser.h"
#include "shell/CommandLineParams.h"
#include "shell/LauncherApp.h"
#include "shell/firewall/FirewallDlg.h"
#include "shell/relay/RelayProtocol.h"
#include "shell/resources/MessageSink.h"

// Only root qualifies. An empty PKEXEC_UID counts as unset, so the command line must then ask for
// -UAC.
bool AnswersToAnotherSession(int argc, const char* const* argv) {
    if (geteuid() != 0) return false;
    const char* invoker = std::getenv("PKEXEC_UID");
    return (invoker && *invoker) || CommandLineParams::AsksForUac(argc, argv);
}

std::optional<SpawnUser> AccountOfThePlayer() {
    const char* invoker = std::getenv("PKEXEC_UID");
    const std::optional<int> uid = invoker ? Relay::ParseNumber(StrUtil::ToWide(String(invoker))) : std::nullopt;
    if (!uid || *uid < 0) return std::nullopt;
    return AccountOf(static_cast<uid_t>(*uid));
}

int RunElevatedInstance(int argc, const char* const* argv, IProcessQuery& processes,
                        const RelayedMainWindow::RootStateFactory& makeRoot) {
    // Whatever happens next, the player's programs never run as root, and no display is
    // opened here, not even to ask for its modes.
    RunProgramsForThePlayerAs(AccountOfThePlayer());
    // The list stays empty until the player's launcher sends a "modes" line, which PlayerLink
    // passes to the same call.
    UseDisplayModesFoundElsewhere({});
    std::unique_ptr<PlayerLink> link = PlayerLink::FromStandardDescriptors();
    if (!link) {
        // Nobody's window to relay to (started from a terminal): it reports its run and
        // ends, as a launcher without a display does.
        HeadlessStartupSteps steps;
        return LauncherApp(steps, processes).Run(argc, argv);
    }
    // The message sink is set after the link and cleared before End. The link is cleared only
    // after End has sent its last word.
    SetThePlayerLink(link.get());
    GlibTimerHost timers(&Timer::TimerProc);
    RelayedMessageSink messages(*link);
    SetMessageSink(&messages);
    ElevatedStartupSteps steps(*link, &timers, makeRoot);
    const int code = LauncherApp(steps, processes).Run(argc, argv);
    SetMessageSink(nullptr);
    link->End();
    SetThePlayerLink(nullptr);
    return code;
}

// Returns cancelled without showing anything.
int ElevatedStartupSteps::RunFirewallDialog(const std::string&, const WideString&, const std::string&) {
    return FirewallDlg::kCancelled;
}

bool ElevatedStartupSteps::RunMainWindow(AppParams& params, const WideString&, const WideString&,
                                         WideString& followUp) {
    // Stays empty unless the workflow calls FinishWithResult, which writes through the window's
    // reference to followUp.
    followUp = WideString();
    RelayedMainWindow window(link_, timers_, followUp, RefPtr<AppParams>(&params), makeRoot_);
    window.Run();
    return true;
}
