#pragma once
// Where each file of a downloaded launcher lands in the installation: the one rule that
// both the check before the new launcher starts (DownloadedLauncherCheck) and the
// install it then does (LauncherUpdateFunctor) follow, so that nothing is installed
// where the check did not look. Only the file named exactly "game.version" is the
// launcher's signed version file and goes to Profiles; every other file goes to bin,
// where that version file must list it with its size and MD5.
//
//   const LauncherFilePlace place = LauncherFileTarget(entry.name);
//   if (!place.versionFile) request.files.push_back({source, String(place.relative.c_str())});
#include <string>

// The version file's name in the download and in the installation's Profiles.
inline constexpr char kLauncherVersionFileName[] = "game.version";

struct LauncherFilePlace {
    bool versionFile = false;
    std::string relative;  // below the installation: "Profiles/game.version" or "bin/NAME"
};

// name: a file's name in the download folder, one path component.
LauncherFilePlace LauncherFileTarget(const std::string& name);
