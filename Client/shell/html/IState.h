#pragma once
// A state of the launcher's workflow: it decides which page commands it takes. States
// form a tree under MainState; a parent owns its children by strong references. The
// main window owns the root and hands it the page's commands, hence its home here,
// below the workflow that implements it.
#include <optional>

#include "base/runtime/RefCounter.h"
#include "base/runtime/String.h"
#include "shell/html/StepWork.h"

class IState : public RefCounter {
public:
    // True when this state took the command.
    virtual bool OnCommand(int code, const WideString& argument) = 0;
    // The fixed identifier of a step whose result a later step takes; -1 for the rest.
    virtual int GetId() const { return -1; }
    // The state of that identifier in this subtree (not a new reference), or null.
    virtual IState* FindState(int id) { return GetId() == id ? this : nullptr; }
    // The work in progress in this subtree, which releasing the state would end.
    virtual StepWork Work() const { return StepWork::None; }
    // What the command would end if it were offered to this state: for a command the
    // state takes, the work of the step it replaces (None when it replaces none that
    // works); nullopt for a command the state does not take.
    virtual std::optional<StepWork> WorkEndedBy(int /*code*/) const { return std::nullopt; }

protected:
    ~IState() override = default;
};
