#pragma once
// The patch request as its containers see it: a step whose result is the patches the
// server found (null before), which the patch download takes from it.
#include "engine/servers/PatchInfo.h"
#include "workflow/FunctorStep.h"
#include "workflow/StateIds.h"

using IPatchesRequestFunctor = IResultFunctor<PatchInfos>;
using PatchesRequestState = FunctorStep<IPatchesRequestFunctor, StateId::PatchesRequest>;
