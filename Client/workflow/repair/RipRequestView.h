#pragma once
// The repair request's page events ("Repair." module).
#include "workflow/IView.h"

class RipRequestView final : public IView {
public:
    explicit RipRequestView(IMainWindow* window) : IView(window) {}

    RefPtr<ITimer> CreateTimer() override;
    void OnGameVersionRepaired();
    void OnRequest();
    void OnAnswer();
    // The installed game is older than the version of the repair set.
    void OnUpdateFirst();
    // A network failure: 3, 6, 8, 9, 11, or 12 (no address).
    void OnServerError(int code);
    // The server's answer is unusable: -1 or -3.
    void OnLogicError(int code);
    void OnSaveError();
    // No answer yet after a while: the server answers slowly; the request goes on.
    void OnSlowAnswer();

private:
    ~RipRequestView() override = default;

    void SendCode(const char16_t* name, int code);
};
