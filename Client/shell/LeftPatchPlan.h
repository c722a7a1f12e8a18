#pragma once
// A patch plan ("patching.cmd") that an earlier run left in the patches folder. The
// applier removes the plan once it has applied it, so one found at start belongs to an
// installation that did not finish, or never began. The launcher takes it out of the
// way, so that no applier is started on it again by mistake, and keeps its bytes for the
// update road's first step, which tells the player how far that installation came.
#include <cstddef>

#include "base/runtime/String.h"
#include "shell/AppParams.h"

// Plans are tiny: more than this is not one.
constexpr std::size_t kMaxLeftPlanBytes = 16u << 20;

// The plan's path: the patches folder followed by the plan's name.
WideString PatchPlanPath(const AppParams& params);

// Keeps the plan's bytes in params.leftPlan (a regular file, read without following a
// link or waiting on it; nothing for anything else) and removes whatever lies at its
// name. False, with the bytes kept, when something lies there that cannot be removed.
bool TakeLeftPatchPlan(AppParams& params);
