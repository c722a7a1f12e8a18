/*
 * Makes folders, each one relative to an already open parent, so the folder made is the one then
 * worked on. When the effective user is root, each new folder is reopened without following links
 * and cut by KeepOnlyMode to its mode less the group and other write bits. MakeFolder opens the
 * parent named in a path, MakeTemporaryFolder builds on mkdtemp, and MakeFolders walks a path
 * component by component. MakeFolders holds one open folder at a time and calls MakeFolderAt for
 * each missing one.
 */
#include "platform/posix/NewFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/Acl.h"
#include "platform/posix/UniqueFd.h"

namespace Posix {

FileError MakeFolderAt(int parent, const std::string& name, mode_t mode) {
    if (::mkdirat(parent, name.c_str(), mode) != 0) return FileError::FromErrno();
    // A caller that is not root keeps what the umask and any inherited default ACL give the
    // folder.
    if (::geteuid() != 0) return FileError();
    // Opened as made, so that the folder whose ACL is set is the one just made.
    const UniqueFd folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.Valid()) return FileError::FromErrno();
    // The mask also drops setuid, setgid and sticky bits: 01777 becomes 0755.
    return KeepOnlyMode(folder.Get(), mode & 0777 & ~(S_IWGRP | S_IWOTH));
}

FileError MakeFolder(const std::string& path, mode_t mode) {
    const std::size_t slash = path.rfind('/');
    // "a" gives ".", "/a" gives "/", and "x/y/a" gives "x/y".
    const std::string parentPath = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const UniqueFd parent(::open(parentPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!parent.Valid()) return FileError::FromErrno();
    return MakeFolderAt(parent.Get(), slash == std::string::npos ? path : path.substr(slash + 1), mode);
}

FileErrorOr<std::string> MakeTemporaryFolder(const std::string& pattern) {
    std::string made = pattern;
    if (!::mkdtemp(made.data())) return FileError::FromErrno();
    if (::geteuid() != 0) return made;
    const UniqueFd folder(::open(made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const FileError error = folder.Valid() ? KeepOnlyMode(folder.Get(), 0700) : FileError::FromErrno();
    // When the ACL could not be cut, the fresh folder is removed before the error returns.
    if (error.Ok()) return made;
    ::rmdir(made.c_str());
    return error;
}

FileError MakeFolders(const std::string& path, mode_t mode) {
    if (path.empty()) return FileError(ENOENT);
    constexpr int kFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    // A relative path is walked from the current folder.
    UniqueFd current(::open(path.front() == '/' ? "/" : ".", kFlags));
    if (!current.Valid()) return FileError::FromErrno();
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string name = path.substr(start, end - start);
        start = end + 1;
        // Empty names from repeated or trailing '/' are skipped, as is "."; ".." is opened like
        // any other name.
        if (name.empty() || name == ".") continue;
        UniqueFd next(::openat(current.Get(), name.c_str(), kFlags));
        if (!next.Valid() && errno == ENOENT) {
            // Another process may make it first: then it is taken as found.
            const FileError error = MakeFolderAt(current.Get(), name, mode);
            if (!error.Ok() && error.Code() != EEXIST) return error;
            // After a make, or an EEXIST, the name is opened again; this open's errno is what the
            // check below reports.
            next.Reset(::openat(current.Get(), name.c_str(), kFlags));
        }
        if (!next.Valid()) return FileError::FromErrno();
        // The move closes the previous parent, so each step keeps only one folder open.
        current = std::move(next);
    }
    return FileError();
}

}  // namespace Posix
