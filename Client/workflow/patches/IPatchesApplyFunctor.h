#pragma once
// What the container needs of a patch apply: run it.
#include "base/runtime/RefCounter.h"

class IPatchesApplyFunctor : public RefCounter {
public:
    // Puts the applier and the plan in place and closes the window; false when either
    // could not be put in place (the window then stays open). True as well while the
    // hand-over goes on after the call (it waits for the game, or for the applier's check).
    virtual bool Run() = 0;
    // The hand-over goes on: it waits for the game to end, or places the applier.
    virtual bool Working() const { return false; }
    // A hand-over that went on after Run could not be made (the page was told).
    virtual bool Failed() const { return false; }

protected:
    ~IPatchesApplyFunctor() override = default;
};
