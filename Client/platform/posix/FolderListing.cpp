#include "platform/posix/FolderListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace Posix {

namespace {

ListedEntry::Kind KindOfMode(mode_t mode) {
    if (S_ISDIR(mode)) return ListedEntry::Kind::Folder;
    if (S_ISLNK(mode)) return ListedEntry::Kind::Link;
    if (S_ISREG(mode)) return ListedEntry::Kind::File;
    return ListedEntry::Kind::Other;
}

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

bool ListFolder(int folder, std::vector<ListedEntry>& entries) {
    entries.clear();
    // The listing reads through a descriptor of its own: the caller's keeps its offset.
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return false;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        const int why = errno;
        ::close(listing);
        errno = why;
        return false;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") entries.push_back({name, KindOf(folder, *entry)});
        errno = 0;
    }
    const int why = errno;
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const ListedEntry& a, const ListedEntry& b) { return a.name < b.name; });
    errno = why;
    return why == 0;
}

}  // namespace Posix
