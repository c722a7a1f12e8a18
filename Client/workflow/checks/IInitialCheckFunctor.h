#pragma once
// What the version-update container needs of an initial check: its start (it checks a
// plan left in the patches folder; the outcome reaches the page later), and the finish
// of a reinstall that it found cut short.
#include <functional>

#include "shell/html/IMainWindow.h"
#include "workflow/FunctorStep.h"

class IInitialCheckFunctor : public IStepFunctor {
public:
    // Finishes a reinstall that the check found cut short (the page's 2702 with the
    // reinstall mode); false when there is none to finish.
    virtual bool FinishReinstall() { return false; }

protected:
    ~IInitialCheckFunctor() override = default;
};

// Makes the initial check's functor for the window (null when it cannot run).
using InitialCheckFactory = std::function<RefPtr<IInitialCheckFunctor>(IMainWindow* window)>;
