#pragma once
// The first step of the update road, which looks at what earlier runs left:
// - while an applier still works on the game (it holds the installation's lock), the
//   page hears so and the step waits for its end, trying the lock every second;
// - a reinstall's mark sends the page to the check and the repair first, or offers to
//   finish a reinstall cut short (2702 "2" while this step is current): its download's
//   launcher starts only once it has passed the check of a downloaded launcher
//   (DownloadedLauncherCheck.h), read on a thread of its own; a download that fails it
//   goes, and the page is sent to the check and the repair;
// - a plan that an earlier run left behind and the applier did not finish is told, with
//   the game's version and the applier's log;
// - a plan left in the patches folder by a run that did not get to start the applier
//   is handed over again while the server's patch history still leads the same way,
//   and while the applier beside the launcher is one that a signed version file lists
//   (the plan's last one, or the installed one); otherwise it is deleted and the page
//   may go on. The server is asked through the checking client on a 10 ms window
//   timer; the applier is read on a thread of its own.
#include <cstdint>
#include <string>

#include "engine/servers/HttpCheckingClient.h"
#include "shell/AppParams.h"
#include "shell/CheckedStart.h"
#include "workflow/patches/MultiPatch.h"
#include "workflow/ServerRequestPoll.h"
#include "workflow/checks/IInitialCheckFunctor.h"
#include "workflow/checks/InitialCheckView.h"

class InitialCheckFunctor final : public IInitialCheckFunctor {
public:
    static constexpr int kTickMs = ServerRequestPoll::kTickMs;
    // How often the lock of an applier at work is tried.
    static constexpr int kApplierWaitTickMs = 1000;

    // Null without a view, the run's parameters or their launcher configuration path;
    // without an installed version the page hears it needs a repair, and null.
    static RefPtr<InitialCheckFunctor> Create(InitialCheckView* view, AppParams* params);
    // The same with the installed version given (null: none is installed).
    static RefPtr<InitialCheckFunctor> Create(InitialCheckView* view, AppParams* params, Game::IGameVersion* version);
    // The real check: its view on the window, the run's parameters.
    static InitialCheckFactory DefaultFactory();

    bool Run() override;
    bool FinishReinstall() override;

private:
    InitialCheckFunctor(InitialCheckView* view, AppParams* params, Game::IGameVersion* version)
        : view_(view), params_(params), version_(version) {}
    ~InitialCheckFunctor() override;

    // While an applier holds the installation's lock: tells the page and tries the lock
    // on a timer; false when there is nothing to wait for.
    bool WaitForApplier();
    bool OnApplierWaitTick(std::int64_t);
    // What follows once no applier works on the game (waited: the applier's plan and
    // the version it left are read anew).
    void AfterApplier(bool waited);
    // A reinstall's mark: tells the page; true when the road stops here for it.
    bool TellReinstall();
    // A plan left behind whose last version the game has not reached.
    void TellUnfinishedInstall();
    // The applier's log in the game's Personal/Logs, when it left one; "" otherwise.
    WideString ApplierLog() const;
    // The launcher of a reinstall cut short failed its check: its download goes, and the
    // page is sent to the check and the repair.
    void RefuseUnfinishedReinstall(const ProgramCheck::Verdict& verdict);

    // Starts the plan's check; false when there is no plan or it cannot be checked.
    bool StartCheck();
    bool OnChainValid();
    // The plan is handed over only with an applier that a signed version file vouches for.
    void CheckApplier();
    bool OnChainFailed();
    bool OnClientError(int) { return OnChainFailed(); }

    // The first outcome ends the check: the timer, then the client, go.
    void EndCheck();

    RefPtr<InitialCheckView> view_;
    RefPtr<AppParams> params_;
    RefPtr<Game::IGameVersion> version_;
    RefPtr<HttpCheckingClient> client_;
    ServerRequestPoll poll_;
    WideString planPath_;
    RefPtr<MultiPatch> plan_;
    RefPtr<CheckedStart> applierCheck_;
    RefPtr<ITimer> applierWait_;
    std::string unfinishedReinstall_;  // the download folder that can finish it
    RefPtr<CheckedStart> reinstallCheck_;  // the check of its launcher, until it has ended
};
