#pragma once
// The locale feature's state: it takes the page's save command (100) only.
#include "shell/html/PageCommands.h"
#include "workflow/FunctorStep.h"
#include "workflow/locale/LocaleFunctor.h"

class LocaleState final : public FunctorStep<LocaleFunctor> {
public:
    using FunctorStep::FunctorStep;

    bool OnCommand(int code, const WideString& argument) override {
        return code == PageCommand::LocaleSave && Functor()->Save(argument);
    }

private:
    ~LocaleState() override = default;
};
