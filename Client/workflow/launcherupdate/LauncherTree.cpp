/*
 * Checks and clears an installation for the self-update. ListFolder reads a folder through a
 * descriptor with Posix::ListFolder. TestFile probes one file with lstat and an open for writing
 * that does not truncate. TestTree recurses over ListFolder's entries and skips protected folders.
 * DeleteTree gives Posix::DeleteTree a keep test built from IsProtectedFolder and keptFiles.
 */
#include "workflow/launcherupdate/LauncherTree.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/io/Path.h"
#include "platform/posix/FolderListing.h"
#include "platform/posix/RegularFile.h"
#include "platform/posix/TreeDeletion.h"
#include "platform/posix/UniqueFd.h"

namespace {

// Only ASCII letters change; the bytes of multibyte UTF-8 characters are left as they are.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

bool IsProtectedFolder(const std::string& path) {
    const String generic(path.c_str());
    const std::string name = Lower(Path::LastComponent(generic).Std());
    if (name.find("personal") != std::string::npos) return true;
    // For example, "/game/Data/Mods" gives name "mods" and parent "data", so it is protected,
    // while "/game/bin/mods" is not.
    const std::string parent = Lower(Path::LastComponent(Path::FolderOf(generic)).Std());
    return name.find("mods") != std::string::npos && parent.find("data") != std::string::npos;
}

bool ListFolder(const std::string& folder, std::vector<FolderEntry>& entries) {
    entries.clear();
    // An empty folder means the current directory, and O_DIRECTORY makes the open fail on anything
    // that is not a directory.
    const Posix::UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.Valid()) return false;
    const Posix::FileErrorOr<std::vector<Posix::ListedEntry>> listed = Posix::ListFolder(fd.Get());
    if (!listed.Ok()) return false;
    for (const Posix::ListedEntry& entry : *listed)
        entries.push_back({entry.name, entry.kind == Posix::ListedEntry::Kind::Folder});
    return true;
}

bool TestFile(const std::string& path, std::vector<std::string>& locked) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return true;  // gone already: nothing to replace
        // Any lstat failure other than ENOENT counts as locked.
        locked.push_back(path);
        return false;
    }
    if (!S_ISREG(info.st_mode)) return true;
    // The mode changes through a descriptor of the file itself: a link swapped in since
    // the look above is not followed.
    if ((info.st_mode & S_IWUSR) == 0) {
        const Posix::FileErrorOr<Posix::UniqueFd> file = Posix::OpenRegularFile(path.c_str(), Posix::Links::Refuse, &info);
        // The other mode bits are kept (07777) and owner write is added; the open below decides
        // whether the file can be replaced.
        if (file.Ok() && (info.st_mode & S_IWUSR) == 0) ::fchmod(file->Get(), (info.st_mode & 07777) | S_IWUSR);
    }
    // Opening for writing without truncating: a running executable answers ETXTBSY.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    locked.push_back(path);
    return false;
}

bool TestTree(const std::string& folder, std::vector<std::string>& locked) {
    // A protected folder passes, so nothing inside it is tested or reported.
    if (IsProtectedFolder(folder)) return true;
    std::vector<FolderEntry> entries;
    if (!ListFolder(folder, entries)) {
        locked.push_back(folder);
        return false;
    }
    bool passed = true;
    for (const FolderEntry& entry : entries) {
        const std::string path = Path::JoinGeneric(String(folder.c_str()), String(entry.name.c_str())).Std();
        // There is no early return, so every locked file below folder is collected.
        if (!(entry.directory ? TestTree(path, locked) : TestFile(path, locked))) passed = false;
    }
    return passed;
}

bool DeleteTree(const std::string& folder, const std::vector<std::string>& keptFiles) {
    return Posix::DeleteTree(folder, [&](const std::string& path, bool isFolder) {
               // Returning true keeps the entry: protected folders, and files that are named in
               // keptFiles.
               if (isFolder) return IsProtectedFolder(path);
               return std::find(keptFiles.begin(), keptFiles.end(), path) != keptFiles.end();
           }).Ok();
}
