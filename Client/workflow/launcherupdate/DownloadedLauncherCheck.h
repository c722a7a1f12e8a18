#pragma once
// What a downloaded launcher must be before anything of it starts: the launcher torrent
// is not signed, so its own "game.version" must be, and must name the version the
// update allows; every file that the new launcher will copy into the game's bin folder,
// itself among them, must be listed there with its size and MD5. The running launcher
// checks this before it starts the new one; the new one checks the version again
// before it installs anything (LauncherUpdateFunctor), as a second line.
#include <string>

#include "base/runtime/String.h"
#include "engine/checks/ProgramCheck.h"
#include "platform/process/ProcessSpawn.h"

// Whether a new version file naming fresh may replace the installed one naming
// installed ("" when there is none): a launcher update is asked for only while the
// game stands at the version the server announces, so its file names that same
// version; a reinstall may follow a game too old to patch, so it only never goes back.
bool LauncherVersionFits(const String& fresh, const String& installed, bool reinstall);

// The check of the launcher in launcherFolder (its "Launcher.exe" first, then every
// other file it will copy into bin), against its "game.version" and the rule above
// with the installation's version file at installedVersionFile. Runs on the check's
// thread (ProgramCheck).
ProgramCheck::Job CheckOfDownloadedLauncher(const std::string& launcherFolder, const std::string& installedVersionFile,
                                            bool reinstall);

// The same for the start that BuildDownloadedLauncherStart made (DownloadedLauncher.h):
// its launcher folder, against the version file of the game root it names.
ProgramCheck::Job CheckOfDownloadedLauncherStart(const SpawnRequest& start, bool reinstall);
