#pragma once
// The repair download as its containers see it: a step whose result is the damaged-file
// list with the folder of its downloaded files, once the download has finished (null
// before), which the repair takes from it.
#include "base/runtime/String.h"
#include "engine/checks/RipPatch.h"
#include "workflow/FunctorStep.h"
#include "workflow/StateIds.h"

class IRipDownloadFunctor : public IResultFunctor<RipPatch> {
public:
    // Starts the download; torrentName, when given, receives the repair torrent's name.
    virtual bool Run(WideString* torrentName) = 0;
    bool Run() override { return Run(nullptr); }

protected:
    ~IRipDownloadFunctor() override = default;
};

using RipDownloadState = FunctorStep<IRipDownloadFunctor, StateId::RipDownload, StepWork::Repair>;
