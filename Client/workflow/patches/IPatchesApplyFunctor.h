#pragma once
// What the container needs of a patch apply. Its start puts the applier and the plan in
// place and closes the window; false when either could not be put in place (the window
// then stays open), true as well while the hand-over goes on after the call (it waits
// for the game, or for the applier's check), which is its work in progress.
#include "workflow/FunctorStep.h"

class IPatchesApplyFunctor : public IStepFunctor {
public:
    // A hand-over that went on after Run could not be made (the page was told).
    virtual bool Failed() const { return false; }

protected:
    ~IPatchesApplyFunctor() override = default;
};
