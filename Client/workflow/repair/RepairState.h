#pragma once
// The repair step: it takes the answers to the locked-file question, also when none is
// pending (they change nothing then). No later step looks it up.
#include "shell/html/PageCommands.h"
#include "workflow/FunctorStep.h"
#include "workflow/repair/IRepairFunctor.h"

class RepairState final : public FunctorStep<IRepairFunctor, -1, StepWork::Repair> {
public:
    using FunctorStep::FunctorStep;

    bool OnCommand(int code, const WideString&) override {
        if (code == PageCommand::RepairLockRetry) {
            Functor()->Retry();
            return true;
        }
        if (code == PageCommand::RepairLockAbort) {
            Functor()->Abort();
            return true;
        }
        return false;
    }
    // The answers to the locked-file question go to the repair itself and end nothing.
    std::optional<StepWork> WorkEndedBy(int code) const override {
        if (code == PageCommand::RepairLockRetry || code == PageCommand::RepairLockAbort) return StepWork::None;
        return std::nullopt;
    }

private:
    ~RepairState() override = default;
};
