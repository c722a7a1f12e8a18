#include "platform/posix/TreeDeletion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/names/OutsideNames.h"
#include "platform/posix/FileQueries.h"
#include "platform/posix/FolderListing.h"
#include "platform/posix/ParentFolder.h"
#include "platform/posix/UniqueFd.h"

namespace Posix {

namespace {

struct Entry {
    std::string name;
    bool folder = false;
};

// A component of a resolved path is a name on disk, whatever bytes the player gave it
// (it is not a name from outside: those come as CanonicalChild's name). Only a step of
// its own ("", "." or "..") would take the walk elsewhere.
bool IsResolvedComponent(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('\0') == std::string_view::npos;
}

// Entries can only go from a folder its owner may write and search.
void MakeOwnerUsable(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) == 0 && (info.st_mode & S_IRWXU) != S_IRWXU) ::fchmod(fd, (info.st_mode & 07777) | S_IRWXU);
}

// The folder name of parent opened for listing; a link there is not followed (ELOOP).
FileErrorOr<UniqueFd> OpenFolderToEmpty(int parent, const char* name) {
    UniqueFd fd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.Valid() && errno != EACCES) return FileError::FromErrno();
    if (!fd.Valid()) {
        // A folder its owner may not read: its mode changes through a handle of the very
        // folder (the /proc name of the handle), never through its name again.
        UniqueFd handle(::openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (handle.Valid() && ::fstat(handle.Get(), &info) == 0) {
            const std::string self = "/proc/self/fd/" + std::to_string(handle.Get());
            ::chmod(self.c_str(), (info.st_mode & 07777) | S_IRWXU);
            fd.Reset(::openat(handle.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        }
        if (!fd.Valid()) return FileError(EACCES);
    }
    MakeOwnerUsable(fd.Get());
    return fd;
}

// Deeper than any tree the launcher makes: a planted deeper one is left, rather than
// spending a descriptor and a stack frame per level on it.
constexpr int kMaxDepth = 128;

FileError DeleteEntry(int parent, const Entry& entry, const std::string& path, const KeepEntry& keep, int depth);

FileError EmptyFolder(int folder, const std::string& path, const KeepEntry& keep, int depth) {
    if (depth > kMaxDepth) return FileError(ELOOP);
    const FileErrorOr<std::vector<ListedEntry>> entries = ListFolder(folder);
    if (!entries.Ok()) return entries.Error();
    for (const ListedEntry& entry : *entries) {
        const Entry each{entry.name, entry.kind == ListedEntry::Kind::Folder};
        if (const FileError error = DeleteEntry(folder, each, path + "/" + entry.name, keep, depth); !error.Ok())
            return error;
    }
    return FileError();
}

// unlinkat of a name that is not a folder; a name already gone counts as removed.
FileError Unlink(int parent, const char* name) {
    if (::unlinkat(parent, name, 0) == 0 || errno == ENOENT) return FileError();
    return FileError::FromErrno();
}

// Deletes the entry of the open folder parent; whatever it has become since it was
// listed, it is reached through parent only.
FileError DeleteEntry(int parent, const Entry& entry, const std::string& path, const KeepEntry& keep, int depth) {
    const char* name = entry.name.c_str();
    if (!entry.folder) {
        if (keep && keep(path, false)) return FileError();
        const FileError error = Unlink(parent, name);
        if (error.Code() != EISDIR) return error;  // else a folder took the name since the listing
    }
    if (keep && keep(path, true)) return FileError();
    FileErrorOr<UniqueFd> folder = OpenFolderToEmpty(parent, name);
    if (!folder.Ok()) {
        const int error = folder.Error().Code();
        if (error == ENOENT) return FileError();
        // A link or a file in the folder's place goes as a name of its own.
        if (error == ELOOP || error == ENOTDIR) return Unlink(parent, name);
        return folder.Error();
    }
    const FileError emptied = EmptyFolder(folder->Get(), path, keep, depth + 1);
    folder->Reset();
    ::unlinkat(parent, name, AT_REMOVEDIR);  // fails while a kept folder is inside: that is expected
    return emptied;  // the caller hears why the emptying stopped
}

}  // namespace

bool IsCanonicalAbsolutePath(std::string_view path) {
    if (path.size() < 2 || path.front() != '/' || path.back() == '/') return false;
    std::size_t start = 1;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (!IsResolvedComponent(path.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

FileErrorOr<std::string> CanonicalEntry(const std::string& path) {
    std::string entry = path;
    while (entry.size() > 1 && entry.back() == '/') entry.pop_back();
    const std::size_t slash = entry.rfind('/');
    if (slash == std::string::npos) return CanonicalChild(".", entry);
    return CanonicalChild(slash == 0 ? "/" : entry.substr(0, slash), entry.substr(slash + 1));
}

FileErrorOr<std::string> CanonicalChild(const std::string& folder, const std::string& name) {
    if (!OutsideNames::IsPlainName(name)) return FileError(EINVAL);
    const FileErrorOr<std::string> resolved = ResolvedPath(folder.empty() ? "." : folder);
    if (!resolved.Ok()) return resolved.Error();
    return *resolved == "/" ? "/" + name : *resolved + "/" + name;
}

FileError DeleteTree(const std::string& path, const KeepEntry& keep) {
    if (!IsCanonicalAbsolutePath(path)) return FileError(EINVAL);
    const ParentFolder parent("/", std::string_view(path).substr(1), ParentFolder::Missing::Fail);
    if (!parent.Error().Ok()) return parent.Error().Code() == ENOENT ? FileError() : parent.Error();
    const std::string& name = parent.Name();
    struct stat info {};
    if (::fstatat(parent.Descriptor(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? FileError() : FileError::FromErrno();
    return DeleteEntry(parent.Descriptor(), Entry{name, S_ISDIR(info.st_mode)}, path, keep, 0);
}

}  // namespace Posix
