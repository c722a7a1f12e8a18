/*
 * Implements the desktop start-up steps by building each window on the stack and running it
 * modally with the shared toolkit and timer host. Each Run method returns only after its window
 * has ended.
 */
#include "shell/html/DesktopStartupSteps.h"

#include "shell/firewall/FirewallDlg.h"
#include "shell/html/ElevatedWindow.h"
#include "shell/html/VfsProtocol.h"

bool DesktopStartupSteps::RegisterVfsProtocol(const WideString& root, const WideString& packName,
                                              const ByteVector& archive) {
    return ::RegisterVfsProtocol(toolkit_, root, packName, archive);
}

void DesktopStartupSteps::UnregisterVfsProtocol() { ::UnregisterVfsProtocol(); }

int DesktopStartupSteps::RunFirewallDialog(const std::string& address, const WideString& locale,
                                           const std::string& positionKey) {
    FirewallDlg dialog(toolkit_, timers_, address, locale, positionKey);
    return dialog.DoModal();
}

bool DesktopStartupSteps::RunMainWindow(AppParams& params, const WideString& address, const WideString& positionKey,
                                        WideString& followUp) {
    // Cleared first, so a window that never calls FinishWithResult leaves the caller an empty
    // follow-up.
    followUp = WideString();
    HTMLViewer window(toolkit_, timers_, followUp, String(address).Std(), RefPtr<AppParams>(&params),
                      String(positionKey).Std(), makeRoot_);
    window.DoModal();
    return window.IsReady();
}

bool DesktopStartupSteps::RunElevatedWindow(AppParams& params, const WideString& address,
                                            const WideString& positionKey, const std::string& ownPath) {
    ElevatedWindow(toolkit_, timers_, params, String(address).Std(), String(positionKey).Std(), ownPath).Run();
    // Always true, because ElevatedWindow::Run settles retries and Exit on its own.
    return true;
}
