#include "workflow/launcherupdate/ReinstallMark.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/FileMove.h"
#include "platform/posix/RegularFile.h"
#include "workflow/launcherupdate/DownloadedLauncher.h"
#include "workflow/launcherupdate/UpdateFolders.h"

namespace {

constexpr char kMarkName[] = "Profiles/reinstall.mark";
// A path, and nothing more.
constexpr std::size_t kMaxMarkBytes = 4096;

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The folder of the download's launcher, as the launcher download starts it.
std::string LauncherFolderOf(const std::string& download) {
    const std::string subfolder = FirstSubfolderName(download);
    return subfolder.empty() ? download : download + "/" + subfolder;
}

}  // namespace

std::string ReinstallMarkPath(const std::string& root) { return root + "/" + kMarkName; }

bool WriteReinstallMark(const std::string& root, const std::string& downloadFolder) {
    return ReplaceFileWithBytes(ReinstallMarkPath(root), downloadFolder.data(), downloadFolder.size(), 0644) == 0;
}

ReinstallMark ReadReinstallMark(const std::string& root, const std::string& ownFolder) {
    ReinstallMark mark;
    std::string download;
    if (Posix::ReadRegularFile(ReinstallMarkPath(root).c_str(), Posix::Links::Refuse, kMaxMarkBytes, download) !=
        Posix::ReadOutcome::Whole)
        return mark;
    mark.present = true;
    // The path comes from a file in the game folder: it counts only as a download of this
    // user's own that lies outside the game, as "/droptemp" would delete it.
    const std::string folder = download.empty() ? std::string() : CheckedDownloadFolder(download, ownFolder);
    if (folder.empty()) return mark;
    const std::string launcher = LauncherFolderOf(folder);
    // The reinstall moves the version file out of the download only once it has finished.
    if (IsRegularFile(launcher + "/Launcher.exe") && IsRegularFile(launcher + "/game.version")) mark.unfinished = folder;
    return mark;
}

bool RemoveReinstallMark(const std::string& root) {
    return ::unlink(ReinstallMarkPath(root).c_str()) == 0 || errno == ENOENT;
}
