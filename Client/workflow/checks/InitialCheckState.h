#pragma once
// The initial-check step: it takes one page command, the start of the downloaded
// launcher in the reinstall mode (2702 "2"), while the check has found a reinstall that
// was cut short.
#include "shell/html/PageCommands.h"
#include "workflow/FunctorStep.h"
#include "workflow/StateIds.h"
#include "workflow/checks/IInitialCheckFunctor.h"
#include "workflow/launcherupdate/DownloadedLauncher.h"

class InitialCheckState final : public FunctorStep<IInitialCheckFunctor, StateId::InitialCheck> {
public:
    using FunctorStep::FunctorStep;

    bool OnCommand(int code, const WideString& argument) override {
        return code == PageCommand::RunDownloadedLauncher && ParseLauncherMode(argument) == 2 &&
               Functor()->FinishReinstall();
    }

private:
    ~InitialCheckState() override = default;
};
