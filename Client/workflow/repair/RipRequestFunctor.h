#pragma once
// Runs the repair request: the repair server client, driven by a 10 ms window timer,
// and one page event for its one outcome. In the version-file mode the answer only
// replaces the installed version file, once its bytes have been read as one.
//
// The server's repair set holds the files of the version it announces. A repair puts
// them in place only where they match the installed version file, so a game behind the
// server cannot be repaired from it: the page hears that the update comes first.
#include "engine/servers/HttpRipClient.h"
#include "shell/AppParams.h"
#include "workflow/ServerRequestStep.h"
#include "workflow/repair/IRipRequestFunctor.h"
#include "workflow/repair/RipRequestView.h"

// What the answer is for.
enum class RipRequestMode {
    Repair,       // the damaged files of the installed version (60)
    ServerFiles,  // the server's files whatever is installed: a demo's full version (4001)
    VersionFile,  // only the version file, which replaces the installed one (6)
};

class RipRequestFunctor final : public ServerRequestStep<IRipRequestFunctor, IRipServer, RipRequestView> {
public:
    // The real request to the run's update server; null without a view or parameters.
    static RefPtr<RipRequestFunctor> Create(RipRequestView* view, AppParams* params, RipRequestMode mode);
    // A request through the given client; null without a view, parameters or a client.
    static RefPtr<RipRequestFunctor> Create(RipRequestView* view, AppParams* params, IRipServer* client,
                                            RipRequestMode mode);

    bool Run() override;
    bool Working() const override { return RequestRunning(); }
    RefPtr<RipPatchInfo> GetResult() override { return result_; }

private:
    RipRequestFunctor(RipRequestView* view, AppParams* params, IRipServer* client, RipRequestMode mode);
    ~RipRequestFunctor() override = default;

    bool OnRipInfoReady(RipPatchInfo* info);
    void SaveVersionFile(const RipPatchInfo& info);
    // The installed version is older than the one the repair set belongs to.
    bool InstalledIsBehind(const RipPatchInfo& info);
    void DisconnectAnswers(IRipServer& client) override;

    RefPtr<AppParams> params_;
    RipRequestMode mode_;
    RefPtr<RipPatchInfo> result_;
};
