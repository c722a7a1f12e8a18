/*
 * Lists a folder through a descriptor. A new descriptor of the same folder goes to fdopendir, and
 * each entry other than "." and ".." is read and classed by d_type, or by fstatat without
 * following links when d_type is unknown. The result is sorted by name, so its order does not
 * depend on the order the directory gives.
 */
#include "platform/posix/FolderListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/posix/UniqueFd.h"

namespace Posix {

namespace {

ListedEntry::Kind KindOfMode(mode_t mode) {
    if (S_ISDIR(mode)) return ListedEntry::Kind::Folder;
    if (S_ISLNK(mode)) return ListedEntry::Kind::Link;
    if (S_ISREG(mode)) return ListedEntry::Kind::File;
    return ListedEntry::Kind::Other;
}

// FIFOs, sockets and devices count as Other; under DT_UNKNOWN a link is still classed as Link
// because AT_SYMLINK_NOFOLLOW is used.
ListedEntry::Kind KindOf(int folder, const dirent& entry) {
    switch (entry.d_type) {
    case DT_DIR:
        return ListedEntry::Kind::Folder;
    case DT_LNK:
        return ListedEntry::Kind::Link;
    case DT_REG:
        return ListedEntry::Kind::File;
    case DT_UNKNOWN: {
        // Some file systems leave the type to a stat of the entry.
        struct stat info {};
        if (::fstatat(folder, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return ListedEntry::Kind::Other;
        return KindOfMode(info.st_mode);
    }
    default:
        return ListedEntry::Kind::Other;
    }
}

}  // namespace

FileErrorOr<std::vector<ListedEntry>> ListFolder(int folder) {
    // The listing reads through a descriptor of its own: the caller's keeps its offset.
    UniqueFd listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing.Valid()) return FileError::FromErrno();
    DIR* dir = ::fdopendir(listing.Get());
    if (!dir) return FileError::FromErrno();
    // If fdopendir fails, listing still owns the descriptor and closes it.
    listing.Release();  // the DIR holds it now
    std::vector<ListedEntry> entries;
    // readdir returns null both at the end and on error; resetting errno before each call tells
    // the two apart.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") entries.push_back({name, KindOf(folder, *entry)});
        errno = 0;
    }
    // errno is read before closedir, which may change it.
    const FileError error(errno);
    ::closedir(dir);
    if (!error.Ok()) return error;
    std::sort(entries.begin(), entries.end(),
              [](const ListedEntry& a, const ListedEntry& b) { return a.name < b.name; });
    return entries;
}

}  // namespace Posix
