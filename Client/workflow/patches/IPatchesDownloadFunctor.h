#pragma once
// The patch download as its containers see it: a step whose result is the plan of the
// downloaded patches once every torrent has finished (null before), which the patch
// apply takes from it.
#include "workflow/FunctorStep.h"
#include "workflow/StateIds.h"
#include "workflow/patches/MultiPatch.h"

using IPatchesDownloadFunctor = IResultFunctor<CumulativePatch>;
using PatchesDownloadState =
    FunctorStep<IPatchesDownloadFunctor, StateId::PatchesDownload, StepWork::UpdateDownload>;
