#pragma once
// The programs the launcher starts: the patch applier after its window closed, itself
// again (in place, or the downloaded launcher after a self-update), and itself with
// administrator rights. Each gets an argv vector: the follow-up path and the key are
// arguments of their own, whatever characters they hold.
#include <functional>
#include <optional>
#include <string>

#include "base/runtime/String.h"
#include "platform/process/ProcessSpawn.h"
#include "shell/AppParams.h"
#include "shell/CheckedStart.h"

// "./VaraRurezod.exe" FOLLOWUP [-authkey KEY], started in the current (bin) folder;
// nothing when the follow-up is empty.
std::optional<SpawnRequest> BuildApplierStart(const WideString& followUp, const WideString& key);

// In place: OWN [-UAC] [-authkey KEY] in the own folder. Otherwise the game's
// launcher CMDPATH/bin/Launcher.exe [-droptemp DOWNLOAD] [-UAC] [-authkey KEY],
// started in its bin folder, where DOWNLOAD is the launcher download that OWN runs
// from (LauncherDownloadOf); without one nothing is named for deletion. Nothing
// without an own path.
std::optional<SpawnRequest> BuildRestartStart(const AppParams& params, const std::string& ownPath, bool inPlace,
                                              const WideString& key);

// pkexec OWN -UAC [-rip], with nothing in between: the administrator's password prompt
// names the launcher itself. pkexec hands root none of the player's session (no
// display, no runtime folder); the instance finds its folder from its own executable.
// Nothing when pkexec is not installed or there is no own path.
std::optional<SpawnRequest> BuildElevatedStart(const std::string& ownPath, bool rip);

// Starts a request without waiting for it (the main loop reaps it once it ends);
// false when it could not start.
bool StartDetached(const std::optional<SpawnRequest>& request);

// The same for a program that speaks to the player's window after this instance (the
// patch applier, whose restarted launcher does, and another launcher): in the elevated
// instance it gets the link to the player's launcher.
bool StartSuccessor(std::optional<SpawnRequest> request);

// Starts the launcher again once its program is the one that the signed version file
// lists (CheckedStart.h): the installation's own for a restart in place, the updated
// installation's after a self-update. started then runs (the caller ends its window).
// A program that differs is told to the page and nothing starts. Null when the check
// cannot run: nothing starts then either.
RefPtr<CheckedStart> RestartLauncher(IMainWindow* window, bool inPlace, std::function<void()> started);
