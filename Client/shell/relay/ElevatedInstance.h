#pragma once
// The launcher run as root on behalf of a player: started by pkexec ("-UAC") from the
// player's launcher, or by a program such an instance started (the patch applier, a
// launcher of its own), which pkexec's PKEXEC_UID still marks. It never opens a display:
// the player's display could make any GTK client load a module it names. It runs the
// launcher's work without a window and relays to the player's launcher, which keeps the
// window (RelayProtocol.h), and starts the player's programs as that player.
#include <functional>
#include <optional>

#include "platform/process/ProcessSpawn.h"
#include "shell/ProcessQuery.h"
#include "shell/StartupSteps.h"
#include "shell/relay/PlayerLink.h"
#include "shell/relay/RelayedMainWindow.h"

// Root, asked for by the command line (-UAC) or marked by pkexec (PKEXEC_UID).
bool AnswersToAnotherSession(int argc, const char* const* argv);

// The account of PKEXEC_UID; none without one.
std::optional<SpawnUser> AccountOfThePlayer();

// The whole run of such an instance; its exit code.
int RunElevatedInstance(int argc, const char* const* argv, IProcessQuery& processes,
                        const RelayedMainWindow::RootStateFactory& makeRoot);

// The start-up steps of the elevated instance: no vfs scheme (the page is served by
// the player's launcher), no firewall dialog (the player's launcher asked the firewall),
// and the relayed main window.
class ElevatedStartupSteps final : public IStartupSteps {
public:
    ElevatedStartupSteps(PlayerLink& link, TimerHost* timers, RelayedMainWindow::RootStateFactory makeRoot)
        : link_(link), timers_(timers), makeRoot_(std::move(makeRoot)) {}

    bool RegisterVfsProtocol(const WideString&, const WideString&, const ByteVector&) override { return true; }
    void UnregisterVfsProtocol() override {}
    int RunFirewallDialog(const std::string& address, const WideString& locale,
                          const std::string& positionKey) override;
    // Runs the relayed window; the player's window confirms the page's start itself.
    bool RunMainWindow(AppParams& params, const WideString& address, const WideString& positionKey,
                       WideString& followUp) override;
    bool ShowsPages() const override { return false; }

private:
    PlayerLink& link_;
    TimerHost* timers_;
    RelayedMainWindow::RootStateFactory makeRoot_;
};
