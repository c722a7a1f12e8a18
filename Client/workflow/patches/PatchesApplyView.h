#pragma once
// The patch apply's window side: it ends the window with the plan's path, which the
// launcher hands to the applier once the window has closed, and tells the page while
// the hand-over waits for the game to end.
#include "workflow/IView.h"

class PatchesApplyView final : public IView {
public:
    explicit PatchesApplyView(IMainWindow* window) : IView(window) {}

    // The wait for the game's end; the applier's check has a timer of its own
    // (CheckedStart).
    RefPtr<ITimer> CreateTimer() override;
    void Finish(const WideString& planPath);
    // "Patching.OnApplyFailed": the applier or the plan could not be put in place, so
    // the window stays open and the player is told. what names a refusal: "applier"
    // when the applier is not the one the signed version files list.
    void OnFailed(const char16_t* what = nullptr);
    // "Patching.OnWaitForGame": a game this launcher started runs; the hand-over comes
    // once it has ended.
    void OnWaitForGame();

    IMainWindow* Window() const { return window_; }

private:
    ~PatchesApplyView() override = default;
};
