#pragma once
// The attribute check as the version-update container sees it: a step to start, which
// tells the page it starts and then starts (false when it cannot start or has already
// run). Nothing takes a result from it, and it answers for no work in progress.
#include <functional>

#include "shell/html/IMainWindow.h"
#include "workflow/FunctorStep.h"

using ICheckAttributesFunctor = IStepFunctor;
using CheckAttributesState = FunctorStep<ICheckAttributesFunctor>;

// Makes the attribute check's functor for the window (null when it cannot run).
using AttributeCheckFactory = std::function<RefPtr<ICheckAttributesFunctor>(IMainWindow* window)>;
