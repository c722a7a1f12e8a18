#pragma once
// The initial check's page events ("InitialCheck." module) and the end of the window
// when a plan left behind is still good.
#include "workflow/IView.h"

class InitialCheckView final : public IView {
public:
    explicit InitialCheckView(IMainWindow* window) : IView(window) {}

    RefPtr<ITimer> CreateTimer() override;
    // No installed version: the game needs a repair first.
    void OnNeedRepair();
    // No usable plan (any more): the update can go on.
    void OnReadyToUpdate();
    // A plan was found and its chain is being checked against the server.
    void OnCheckRequest();
    // No answer yet after a while: the server answers slowly; the request goes on.
    void OnSlowAnswer();
    // The plan still holds: the window ends with its path for the applier.
    void Finish(const WideString& planPath);
    // An applier works on the game: the check waits for it to end.
    void OnInstallInProgress();
    // The last installation did not finish: the game's version ("" when it cannot be
    // read) and the applier's log ("" when it left none).
    void OnUnfinishedInstall(const WideString& installed, const WideString& applierLog);
    // The game was reinstalled: its files are to be checked and repaired first.
    void OnReinstalled();
    // A reinstall was cut short, and its download can finish it (2702 "2").
    void OnReinstallUnfinished();
    // The finishing reinstall's launcher has started: the window ends.
    void EndWindow();

    IMainWindow* Window() const { return window_; }

private:
    ~InitialCheckView() override = default;
};
