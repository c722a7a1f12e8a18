#pragma once
// The steps of the start-up that depend on whether there is a display: the page
// archive behind the vfs scheme, the firewall dialog and the main window.
// LauncherApp::Run calls them in order; HeadlessStartupSteps serves machines without
// a display.
#include <string>

#include "base/runtime/String.h"
#include "base/runtime/Vector.h"
#include "shell/AppParams.h"

class IStartupSteps {
public:
    virtual ~IStartupSteps() = default;

    virtual bool RegisterVfsProtocol(const WideString& root, const WideString& packName, const ByteVector& archive) = 0;
    virtual void UnregisterVfsProtocol() = 0;
    // Runs the firewall dialog on address in the given locale until it ends; returns
    // FirewallDlg::kAccepted when the user accepted, anything else otherwise.
    virtual int RunFirewallDialog(const std::string& address, const WideString& locale,
                                  const std::string& positionKey) = 0;
    // Shows the main window on address until it ends; followUp receives the command
    // line for the patch applier. Returns whether the page confirmed it was ready.
    virtual bool RunMainWindow(AppParams& params, const WideString& address, const WideString& positionKey,
                               WideString& followUp) = 0;

    // Whether this instance shows the page itself. The elevated instance does not: the
    // player's launcher shows it, and checks its web engine and the firewall itself.
    virtual bool ShowsPages() const { return true; }
    // The player's launcher on a game folder only root may write: the window stays here
    // and relays to an instance of ownPath that pkexec runs as root. False when none
    // can be asked for (nothing to ask for the password on).
    virtual bool RunElevatedWindow(AppParams& params, const WideString& address, const WideString& positionKey,
                                   const std::string& ownPath) {
        (void)params, (void)address, (void)positionKey, (void)ownPath;
        return false;
    }
};

class HeadlessStartupSteps final : public IStartupSteps {
public:
    bool RegisterVfsProtocol(const WideString& root, const WideString& packName, const ByteVector& archive) override;
    void UnregisterVfsProtocol() override {}
    // Nobody can answer without a display: the dialog counts as cancelled.
    int RunFirewallDialog(const std::string& address, const WideString& locale,
                          const std::string& positionKey) override;
    // Reports the parameters of the run on stderr and ends at once, ready and with no follow-up.
    bool RunMainWindow(AppParams& params, const WideString& address, const WideString& positionKey,
                       WideString& followUp) override;
};
