/*
 * Stands in for the page window inside the elevated instance. The root state's events and title go
 * to the player's launcher over the PlayerLink. Page commands and the player's departure come back
 * through the link's listener callbacks. Run registers the listener, builds the root state and
 * sends hello and the title. It then spins the modal loop until EndDialog, and finally
 * unregisters, releases the root and sends done. The root is released on every way out, so no
 * state outlives the window.
 */
#include "shell/relay/RelayedMainWindow.h"

#include <string>

#include "base/runtime/StrUtil.h"
#include "shell/html/HtmlScript.h"
#include "shell/html/PageCommands.h"
#include "shell/relay/RelayProtocol.h"
#include "shell/resources/StringIds.h"
#include "shell/resources/StringTable.h"

namespace {

// String table id for the title until SetTitleVersion supplies a version.
constexpr int kInitialTitle = 172;

WideStringVector Fields(const char16_t* kind) {
    WideStringVector fields;
    fields.PushBack(WideString(kind));
    return fields;
}

}  // namespace

RelayedMainWindow::RelayedMainWindow(PlayerLink& link, TimerHost* timers, WideString& result,
                                     RefPtr<AppParams> params, RootStateFactory makeRoot)
    : link_(link),
      timers_(timers),
      result_(result),
      params_(std::move(params)),
      makeRoot_(std::move(makeRoot)),
      prompt_(link) {}

// Unregisters so the link never calls back into a destroyed window.
RelayedMainWindow::~RelayedMainWindow() {
    link_.SetListener(nullptr);
    root_.Reset();
}

void RelayedMainWindow::Run() {
    // With the link closed or handed over, nothing is sent, not even done.
    if (!link_.IsOpen()) return;
    link_.SetListener(this);
    // Without a factory the root stays null, and page commands are then ignored.
    root_ = makeRoot_ ? makeRoot_(*this) : RefPtr<IState>();
    WideStringVector hello = Fields(Relay::kHello);
    hello.PushBack(WideString(Relay::kVersion));
    link_.Send(hello);
    SendTitle();
    if (link_.IsOpen()) loop_.Run();
    link_.SetListener(nullptr);
    root_.Reset();
    // PlayerLink::Send drops this once the link has been handed over.
    link_.Send(Fields(Relay::kDone));
}

bool RelayedMainWindow::SendEventArgs(const WideString& name, const WideStringVector& arguments) {
    LogPageTraffic("page event", String(name).Std());
    WideStringVector fields = Fields(Relay::kEvent);
    fields.PushBack(name);
    for (const WideString& argument : arguments) fields.PushBack(argument);
    link_.Send(fields);
    // Tells the caller whether the player's side can still be reached.
    return link_.IsOpen();
}

void RelayedMainWindow::FinishWithResult(const WideString& followUp) {
    result_ = followUp;
    // Releases the root before ending the loop, as OnPlayerGone does.
    root_.Reset();
    EndDialog(2);
}

void RelayedMainWindow::SetTitleVersion(const WideString& version) {
    titleVersion_ = version;
    SendTitle();
}

void RelayedMainWindow::SendTitle() {
    WideStringVector fields = Fields(Relay::kTitle);
    fields.PushBack(titleVersion_ ? FormatPlayerString(StringId::TitleWithVersion, {*titleVersion_})
                                  : LoadPlayerString(kInitialTitle));
    link_.Send(fields);
}

void RelayedMainWindow::OnPageCommand(int code, const WideString& argument) {
    LogPageTraffic("page command", std::to_string(code));
    // The player's window answers these itself; its exit arrives as the player's close.
    if (code == PageCommand::JavaScriptReady || code == PageCommand::Exit || code == PageCommand::SafeRestart ||
        code == PageCommand::Minimize)
        return;
    // Held for the call: the command may end the window and release the root.
    if (RefPtr<IState> root = root_) root->OnCommand(code, argument);
}

void RelayedMainWindow::OnPlayerGone() {
    // As the page's exit: the workflow stops, and a cancelled full version leaves its
    // marker as it should.
    root_.Reset();
    // Params may be null, in which case only the root and the loop are ended.
    if (params_) params_->demo.EndRun(params_->patchesDir);
    EndDialog(2);
}
