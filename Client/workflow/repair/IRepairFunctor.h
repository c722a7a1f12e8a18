#pragma once
// What the repair step needs of its functor: its start, and the page's answers to the
// locked-file question. Its work goes on while the files are being put in place, or
// wait for the game to end.
#include "workflow/FunctorStep.h"

class IRepairFunctor : public IStepFunctor {
public:
    // The user gives up on the locked file (8000).
    virtual void Abort() = 0;
    // The user wants the locked file tried again (800).
    virtual void Retry() = 0;

protected:
    ~IRepairFunctor() override = default;
};
