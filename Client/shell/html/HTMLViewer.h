#pragma once
// The launcher's main window: the page dialog that owns the workflow's root state,
// takes the window commands of the page itself (PageCommand::JavaScriptReady, Exit,
// SafeRestart and Minimize) and hands every other command to the root state.
#include <functional>
#include <optional>
#include <string>

#include "shell/AppParams.h"
#include "shell/CheckedStart.h"
#include "shell/SingleInstance.h"
#include "shell/html/HtmlDialog.h"
#include "shell/html/IMainWindow.h"
#include "shell/html/IState.h"

class HTMLViewer final : public CHtmlDialog, public IMainWindow, private IPresentable {
public:
    // Makes the root state when the page has loaded (MainState in the program).
    using RootStateFactory = std::function<RefPtr<IState>(HTMLViewer& window)>;

    HTMLViewer(IUiToolkit& toolkit, TimerHost* timers, WideString& result, std::string startUrl,
               RefPtr<AppParams> params, std::string registryKey, RootStateFactory makeRoot);
    ~HTMLViewer() override;

    bool OnAppCommand(int code, const WideString& argument) override;
    void OnDocumentComplete() override;

    // IMainWindow
    bool SendEvent(const WideString& name) override;
    bool SendEventArgs(const WideString& name, const WideStringVector& arguments) override;
    void EndDialog(int code) override { CHtmlDialog::EndDialog(code); }
    void FinishWithResult(const WideString& followUp) override;
    // The title names the installed version once the update road has read it.
    void SetTitleVersion(const WideString& version) override;
    void OnPageLanguage() override { ShowTitle(); }
    TimerHost* Timers() override { return timers_; }
    IUserPrompt* Prompt() override { return &Prompts(); }

    // The window's cancel action; only a framed window tells the page.
    void OnCancel() override;

    IState* RootState() const { return root_.Get(); }

protected:
    bool OnInitDialog() override;
    void OnActivate(bool active, bool minimised) override;
    void OnHandshakeMissing() override;

private:
    // A later start asked this window to come to the front.
    void Present() override;
    // The game's name, with the installed version once known, in the page's language.
    void ShowTitle();

    TimerHost* timers_;
    RefPtr<IState> root_;
    WideString& result_;
    RefPtr<AppParams> params_;
    RefPtr<LauncherMapFile> mapFile_;
    RootStateFactory makeRoot_;
    bool borderless_ = true;
    RefPtr<CheckedStart> restart_;
    std::optional<WideString> titleVersion_;
};
