/*
 * Runs the firewall page as a modal dialog. OnInitDialog sizes it from string-table numbers,
 * OnDocumentComplete starts the handshake, and OnAppCommand turns page commands into kAccepted or
 * kCancelled. The post_ flag is set when the start address contains "Post". It picks the second
 * page's height and decides which result a missing handshake ends with.
 */
#include "shell/firewall/FirewallDlg.h"

#include <string>
#include <utility>

#include "shell/html/HtmlScript.h"
#include "shell/html/PageCommands.h"
#include "shell/resources/StringIds.h"
#include "shell/resources/StringTable.h"

FirewallDlg::FirewallDlg(IUiToolkit& toolkit, TimerHost* timers, std::string startUrl, WideString locale,
                         std::string registryKey)
    : CHtmlDialog(toolkit, timers, startUrl, std::move(registryKey)),
      locale_(std::move(locale)),
      post_(startUrl.find("Post") != std::string::npos) {
    IgnoreMoves();
}

bool FirewallDlg::OnInitDialog() {
    bool hasWidth = false, hasHeight = false;
    DragStrip strip;
    strip.right = LoadResNumber(StringId::FirewallDragStripWidth, hasWidth);
    strip.bottom = LoadResNumber(StringId::FirewallDragStripHeight, hasHeight);
    // Both drag-strip numbers must load; otherwise the whole strip falls back to its default
    // instead of being half-set.
    if (!hasWidth || !hasHeight) strip = DragStrip{};
    if (!InitHtmlDialog(strip)) return false;
    SetTitle(LoadPlayerString(StringId::GameName));
    const int width = LoadResNumber(StringId::FirewallDialogWidth, hasWidth);
    // The post page has its own height entry but shares the width entry with the first page.
    const int height = LoadResNumber(post_ ? StringId::FirewallPostHeight : StringId::FirewallDialogHeight, hasHeight);
    SetClientSize(width, height);
    return true;
}

void FirewallDlg::OnDocumentComplete() {
    SetDocumentComplete();
    BeginHandshake();
}

void FirewallDlg::OnHandshakeMissing() { EndDialog(post_ ? kAccepted : kCancelled); }

bool FirewallDlg::OnAppCommand(int code, const WideString&) {
    LogPageTraffic("firewall page command", std::to_string(code));
    switch (code) {
    case FirewallCommand::LocaleLoad: {
        WideStringVector arguments;
        arguments.PushBack(locale_);
        LogPageTraffic("firewall page event", "FWLocale.OnLoad");
        View().SendEventArgs(WideString(u"FWLocale.OnLoad"), arguments);
        break;
    }
    case FirewallCommand::Accept:
        EndDialog(kAccepted);
        break;
    case PageCommand::JavaScriptReady:
        AnswerHandshake();
        break;
    case PageCommand::Exit:
        EndDialog(kCancelled);
        break;
    default:
        break;
    }
    return false;
}
