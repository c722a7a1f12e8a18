#include "workflow/launcherupdate/UpdateFolders.h"

#include <cstdlib>

#include "base/io/Path.h"
#include "platform/posix/FileQueries.h"
#include "shell/LauncherDownloadFolder.h"
#include "workflow/launcherupdate/LauncherTree.h"

namespace {

// The resolved path; "" when there is none.
std::string Canonical(const std::string& path) {
    if (path.empty()) return std::string();
    Posix::FileErrorOr<std::string> resolved = Posix::ResolvedPath(path);
    return resolved.Ok() ? std::move(*resolved) : std::string();
}

// True when inner is outer or lies below it, compared component-wise; everything lies
// below "/".
bool IsWithin(const std::string& inner, const std::string& outer) {
    if (inner.empty()) return false;
    return outer == "/" || Path::IsSameOrInside(String(inner.c_str()), String(outer.c_str()));
}

bool HasGameRootShape(const std::string& folder) {
    return Posix::IsFolder(folder + "/bin", Posix::Links::Refuse) &&
           Posix::IsFolder(folder + "/Profiles", Posix::Links::Refuse);
}

// The canonical folder, or "" when working on it could take the system or the
// player's files with it.
std::string SafeFolder(const std::string& path, const std::string& ownFolder) {
    const std::string folder = Canonical(path);
    if (folder.empty() || folder == "/") return std::string();
    const char* home = std::getenv("HOME");
    if (home && *home && IsWithin(Canonical(home), folder)) return std::string();
    const std::string own = Canonical(ownFolder.empty() ? std::string(".") : ownFolder);
    if (own.empty() || IsWithin(own, folder)) return std::string();
    return folder;
}

}  // namespace

std::string CheckedInstallation(const std::string& path, const std::string& ownFolder) {
    const std::string folder = SafeFolder(path, ownFolder);
    return !folder.empty() && HasGameRootShape(folder) ? folder : std::string();
}

std::string CheckedDownloadFolder(const std::string& path, const std::string& ownFolder) {
    const std::string folder = SafeFolder(path, ownFolder);
    // Both the path as given (so not a link to a folder) and the folder it resolves to.
    if (folder.empty() || HasGameRootShape(folder) || !IsOwnLauncherDownload(path) || !IsOwnLauncherDownload(folder))
        return std::string();
    // The temporary folder holds other users' files: it is never a download itself.
    if (folder == Canonical(Path::TempPath().Std())) return std::string();
    const std::string gameRoot = Canonical((ownFolder.empty() ? std::string(".") : ownFolder) + "/..");
    if (gameRoot.empty() || IsWithin(folder, gameRoot) || IsWithin(gameRoot, folder)) return std::string();
    return folder;
}

bool DeleteLauncherDownload(const std::string& path, const std::string& ownFolder) {
    const std::string folder = CheckedDownloadFolder(path, ownFolder);
    return !folder.empty() && DeleteTree(folder);
}
