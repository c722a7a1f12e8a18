#pragma once
// The full check as the version-repair container sees it: a step whose result is the
// damaged files once the check has reported them, unless one of them is a module of the
// running launcher (null otherwise, also while the check runs).
#include "engine/checks/Rip.h"
#include "workflow/FunctorStep.h"
#include "workflow/StateIds.h"

using IFullCheckFunctor = IResultFunctor<Rip>;
using FullCheckState = FunctorStep<IFullCheckFunctor, StateId::FullCheck, StepWork::FileCheck>;
