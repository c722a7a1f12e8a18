#pragma once
// The elevated instance's main window: no window at all. The workflow's root state runs
// here as under HTMLViewer, but its page is the player's: events go to the player's
// launcher over the link, the page's commands come back from it, and questions are
// asked in the player's window. The window commands (ready, minimise, restart) stay
// with the player's window; its closing ends this one as the page's exit does.
#include <functional>
#include <optional>

#include "platform/glib/ModalLoop.h"
#include "shell/AppParams.h"
#include "shell/html/IMainWindow.h"
#include "shell/html/IState.h"
#include "shell/relay/PlayerLink.h"
#include "shell/relay/RelayedPrompts.h"

class RelayedMainWindow final : public IMainWindow, private PlayerLink::Listener {
public:
    using RootStateFactory = std::function<RefPtr<IState>(IMainWindow& window)>;

    RelayedMainWindow(PlayerLink& link, TimerHost* timers, WideString& result, RefPtr<AppParams> params,
                      RootStateFactory makeRoot);
    ~RelayedMainWindow() override;

    // Tells the player's launcher that its window may open and runs until the page, the
    // workflow or the player ends it; then tells it that the window has ended.
    void Run();

    // IMainWindow
    bool SendEvent(const WideString& name) override { return SendEventArgs(name, WideStringVector()); }
    bool SendEventArgs(const WideString& name, const WideStringVector& arguments) override;
    void EndDialog(int code) override { loop_.End(code); }
    void FinishWithResult(const WideString& followUp) override;
    void SetTitleVersion(const WideString& version) override;
    void OnPageLanguage() override { SendTitle(); }
    TimerHost* Timers() override { return timers_; }
    IUserPrompt* Prompt() override { return &prompt_; }

    IState* RootState() const { return root_.Get(); }

private:
    void OnPageCommand(int code, const WideString& argument) override;
    void OnPlayerGone() override;
    void SendTitle();

    PlayerLink& link_;
    TimerHost* timers_;
    WideString& result_;
    RefPtr<AppParams> params_;
    RootStateFactory makeRoot_;
    RefPtr<IState> root_;
    RelayedPrompt prompt_;
    ModalLoop loop_;
    std::optional<WideString> titleVersion_;
};
