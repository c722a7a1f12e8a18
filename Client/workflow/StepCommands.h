#pragma once
// The commands that put a step in place of another, which end the work in progress of
// the step they replace, and the argument by which the page says that the player
// agreed to that (MainState holds the rule).
#include "shell/html/PageCommands.h"

namespace PageCommand {
// The commands that put a step in place of another (none takes an argument of its own).
constexpr bool StartsStep(int code) {
    switch (code) {
    case Break: case RepairGameVersion: case LauncherUpdate: case PatchesRequest: case PatchesRequestFuture:
    case FastCheckRun: case CheckAttributesRun: case FullCheckRun: case RipRequest: case GameSetReady:
    case VersionUpdate: case PatchesDownload: case ProgressiveFullCheckRun: case ProgressiveMinimumCheckRun:
    case RipDownload: case NewLauncher: case DownloadLauncher: case PatchesApply: case PatchesApplyManually:
    case FullDownload: case FullDownloaded: case RipApply:
        return true;
    default:
        return false;
    }
}

// The argument of such a command once the player has agreed that it ends the work in
// progress ("50@stop"). Without it, a command that would end work in progress is not
// carried out: the page hears "Steps.OnAskToStop" with the code and what would stop.
constexpr char16_t kStopWork[] = u"stop";
}  // namespace PageCommand
