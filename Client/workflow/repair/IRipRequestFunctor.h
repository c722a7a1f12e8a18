#pragma once
// The repair request as its containers see it: a step whose result is the repair set
// the server handed over (null before and after a failure), which the repair download
// takes from it. Working while the server is being asked.
#include "engine/servers/RipPatchInfo.h"
#include "workflow/FunctorStep.h"
#include "workflow/StateIds.h"

using IRipRequestFunctor = IResultFunctor<RipPatchInfo>;
using RipRequestState = FunctorStep<IRipRequestFunctor, StateId::RipRequest, StepWork::Repair>;
