/*
 * Carries out the start-up steps that need a display when none is there. Each one writes to stderr
 * what it would have shown and returns an answer that lets the run go on without a window.
 */
#include <cstdio>

#include "base/runtime/StrUtil.h"
#include "shell/StartupSteps.h"
#include "shell/firewall/FirewallDlg.h"

bool HeadlessStartupSteps::RegisterVfsProtocol(const WideString&, const WideString&, const ByteVector& archive) {
    // Registration counts as done only when the archive holds bytes; an empty archive fails.
    return archive.Size() > 0;
}

int HeadlessStartupSteps::RunFirewallDialog(const std::string& address, const WideString&, const std::string&) {
    std::fprintf(stderr, "Launcher.exe: no display to ask about the firewall on; would show %s\n", address.c_str());
    // The dialog's answer is always the cancelled one.
    return FirewallDlg::kCancelled;
}

bool HeadlessStartupSteps::RunMainWindow(AppParams& params, const WideString& address, const WideString&,
                                         WideString& followUp) {
    // The follow-up command line is cleared, so a headless run never hands one back.
    followUp = WideString();
    std::fprintf(stderr,
                 "Launcher.exe: no display to open the window on; would show %s\n"
                 "  game root %s, demo state %d, update server %s:%u%s (time-out %d ms)\n",
                 StrUtil::ToNarrow(address).CStr(), StrUtil::ToNarrow(params.gameRoot).CStr(),
                 params.demo.PageState(), params.server.host.CStr(),
                 static_cast<unsigned>(params.server.port), params.server.basePath.CStr(),
                 static_cast<int>(params.server.timeoutMs));
    // Reports the page as ready, so LauncherApp::RunMainWindow shows no PageNeverReady message.
    return true;
}
