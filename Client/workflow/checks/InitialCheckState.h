#pragma once
// The initial-check step: it holds its functor and takes one page command, the start of
// the downloaded launcher in the reinstall mode (2702 "2"), while the check has found a
// reinstall that was cut short.
#include "shell/html/IState.h"
#include "shell/html/PageCommands.h"
#include "workflow/StateIds.h"
#include "workflow/checks/IInitialCheckFunctor.h"
#include "workflow/launcherupdate/DownloadedLauncher.h"

class InitialCheckState final : public IState {
public:
    explicit InitialCheckState(IInitialCheckFunctor* functor) : functor_(functor) {}

    bool OnCommand(int code, const WideString& argument) override {
        return code == PageCommand::RunDownloadedLauncher && ParseLauncherMode(argument) == 2 &&
               functor_->FinishReinstall();
    }
    int GetId() const override { return StateId::InitialCheck; }

private:
    ~InitialCheckState() override = default;

    RefPtr<IInitialCheckFunctor> functor_;
};
