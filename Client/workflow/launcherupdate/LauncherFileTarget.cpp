#include "workflow/launcherupdate/LauncherFileTarget.h"

LauncherFilePlace LauncherFileTarget(const std::string& name) {
    // A name that merely contains the version file's ("x.game.version") is a file like
    // any other: taken for a version file, it would be neither checked nor kept in bin.
    if (name == kLauncherVersionFileName) return {true, std::string("Profiles/") + kLauncherVersionFileName};
    return {false, "bin/" + name};
}
