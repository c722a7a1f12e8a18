#include "workflow/launcherupdate/ReinstallMark.h"

#include <cerrno>

#include "platform/posix/FileMove.h"
#include "platform/posix/FileQueries.h"
#include "platform/posix/RegularFile.h"
#include "workflow/launcherupdate/DownloadedLauncher.h"
#include "workflow/launcherupdate/UpdateFolders.h"

namespace {

constexpr char kMarkName[] = "Profiles/reinstall.mark";
// A path, and nothing more.
constexpr std::size_t kMaxMarkBytes = 4096;

// The folder of the download's launcher, as the launcher download starts it.
std::string LauncherFolderOf(const std::string& download) {
    const std::string subfolder = FirstSubfolderName(download);
    return subfolder.empty() ? download : download + "/" + subfolder;
}

}  // namespace

std::string ReinstallMarkPath(const std::string& root) { return root + "/" + kMarkName; }

bool WriteReinstallMark(const std::string& root, const std::string& downloadFolder) {
    return ReplaceFileWithBytes(ReinstallMarkPath(root), downloadFolder.data(), downloadFolder.size(), 0644).Ok();
}

ReinstallMark ReadReinstallMark(const std::string& root, const std::string& ownFolder) {
    ReinstallMark mark;
    const Posix::FileErrorOr<Posix::FileBytes> read =
        Posix::ReadRegularFile(ReinstallMarkPath(root).c_str(), Posix::Links::Refuse, kMaxMarkBytes);
    if (!read.Ok() || read->cut) return mark;
    const std::string& download = read->bytes;
    mark.present = true;
    // The path comes from a file in the game folder: it counts only as a download of this
    // user's own that lies outside the game, as "/droptemp" would delete it.
    const std::string folder = download.empty() ? std::string() : CheckedDownloadFolder(download, ownFolder);
    if (folder.empty()) return mark;
    const std::string launcher = LauncherFolderOf(folder);
    // The reinstall moves the version file out of the download only once it has finished.
    if (Posix::IsRegularFile(launcher + "/Launcher.exe", Posix::Links::Refuse) &&
        Posix::IsRegularFile(launcher + "/game.version", Posix::Links::Refuse))
        mark.unfinished = folder;
    return mark;
}

bool RemoveReinstallMark(const std::string& root) {
    const Posix::FileError removed = Posix::RemoveFile(ReinstallMarkPath(root));
    return removed.Ok() || removed.Code() == ENOENT;
}
