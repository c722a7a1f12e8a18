/*
 * Builds the check job a downloaded launcher must pass before it starts. The job loads the
 * installed signed version file and requires the fresh "game.version" as a listing whose version
 * satisfies LauncherVersionFits. It then asks for Launcher.exe, followed by every other regular
 * file beside it, each paired with its place in bin, and runs the request on the gate.
 * CheckOfDownloadedLauncherStart takes both folders from a start request.
 */
#include "workflow/launcherupdate/DownloadedLauncherCheck.h"

#include "base/runtime/StrUtil.h"
#include "engine/checks/SignedListing.h"
#include "platform/posix/FileQueries.h"
#include "workflow/VersionCompare.h"
#include "workflow/launcherupdate/LauncherFileTarget.h"
#include "workflow/launcherupdate/LauncherTree.h"

namespace {

constexpr char kLauncherName[] = "Launcher.exe";

}  // namespace

// Examples: fresh "1.2" with installed "1.2" fits an update. With installed "", an update is
// refused and a reinstall is allowed. A reinstall of "1.1" over "1.2" is refused, because
// CompareVersions is negative. An empty fresh version never fits.
bool LauncherVersionFits(const String& fresh, const String& installed, bool reinstall) {
    if (fresh.IsEmpty()) return false;
    if (!reinstall) return !installed.IsEmpty() && fresh == installed;
    return installed.IsEmpty() || CompareVersions(fresh, installed) >= 0;
}

ProgramCheck::Job CheckOfDownloadedLauncher(const std::string& launcherFolder, const std::string& installedVersionFile,
                                            bool reinstall) {
    // The lambda captures by value because the job runs after this call has returned.
    return [launcherFolder, installedVersionFile, reinstall](Game::CheckGate& gate) {
        const RefPtr<Game::IGameVersion> installed = Game::LoadSignedVersion(String(installedVersionFile.c_str()));
        // A missing or unloadable installed file gives "". An update then never fits, while a
        // reinstall always fits.
        const String installedVersion = installed ? StrUtil::ToNarrow(installed->GetVersion()) : String();
        ProgramCheck::Request request;
        ProgramCheck::Listing fresh;
        fresh.path = String((launcherFolder + "/" + kLauncherVersionFileName).c_str());
        fresh.required = true;
        fresh.fits = [installedVersion, reinstall](const WideString& version) {
            return LauncherVersionFits(StrUtil::ToNarrow(version), installedVersion, reinstall);
        };
        request.listings.push_back(fresh);
        request.files.push_back({String((launcherFolder + "/" + kLauncherName).c_str()),
                                 String(LauncherFileTarget(kLauncherName).relative.c_str())});
        // What the new launcher copies into bin: the regular files beside it, its version file aside.
        std::vector<FolderEntry> entries;
        ListFolder(launcherFolder, entries);
        for (const FolderEntry& entry : entries) {
            const std::string path = launcherFolder + "/" + entry.name;
            const LauncherFilePlace place = LauncherFileTarget(entry.name);
            // Skips folders, Launcher.exe (already first in the list), the version file, and any
            // entry that is not a regular file, links included.
            if (entry.directory || entry.name == kLauncherName || place.versionFile ||
                !Posix::IsRegularFile(path, Posix::Links::Refuse))
                continue;
            request.files.push_back({String(path.c_str()), String(place.relative.c_str())});
        }
        request.everyFileListed = true;
        return ProgramCheck::Run(request, gate);
    };
}

ProgramCheck::Job CheckOfDownloadedLauncherStart(const SpawnRequest& start, bool reinstall) {
    // The new launcher's own argument names the game root it installs into.
    const std::string root = start.argv.size() > 2 ? start.argv[2] : std::string();
    // For example, root "/games/x" gives "/games/x/" followed by the version file's place relative
    // to the root.
    const std::string installedVersionFile = root + "/" + LauncherFileTarget(kLauncherVersionFileName).relative;
    return CheckOfDownloadedLauncher(start.workingDir, installedVersionFile, reinstall);
}
