#include "platform/posix/ParentFolder.h"

#include "platform/posix/NewFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace Posix {

namespace {

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// The folder a link named name in parent leads to, when the link is the running user's
// or root's (ENOTDIR when name is no link at all, ELOOP for anybody else's). The link is
// read through a handle of its own, so the one whose owner was checked is the one followed.
FileErrorOr<UniqueFd> OpenThroughTrustedLink(int parent, const std::string& name) {
    const UniqueFd link(::openat(parent, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!link.Valid() || ::fstat(link.Get(), &info) != 0) return FileError::FromErrno();
    if (!S_ISLNK(info.st_mode)) return FileError(ENOTDIR);
    if (info.st_uid != ::geteuid() && info.st_uid != 0) return FileError(ELOOP);
    char target[PATH_MAX];
    const ssize_t length = ::readlinkat(link.Get(), "", target, sizeof target);
    if (length < 0) return FileError::FromErrno();
    if (length == 0 || static_cast<std::size_t>(length) >= sizeof target) return FileError(ENAMETOOLONG);
    target[length] = '\0';
    UniqueFd folder(::openat(parent, target, kFolderFlags));
    if (!folder.Valid()) return FileError::FromErrno();
    return folder;
}

// The folder name inside parent, made when it is missing and asked to.
FileErrorOr<UniqueFd> OpenChild(int parent, const std::string& name, ParentFolder::Missing missing,
                                ParentFolder::Links links) {
    const auto open = [&]() -> FileErrorOr<UniqueFd> {
        UniqueFd fd(::openat(parent, name.c_str(), kFolderFlags | O_NOFOLLOW));
        if (fd.Valid()) return fd;
        const FileError error = FileError::FromErrno();
        if ((error.Code() != ELOOP && error.Code() != ENOTDIR) || links == ParentFolder::Links::Refuse) return error;
        return OpenThroughTrustedLink(parent, name);
    };
    FileErrorOr<UniqueFd> fd = open();
    if (fd.Ok() || fd.Error().Code() != ENOENT || missing == ParentFolder::Missing::Fail) return fd;
    // Another writer may make it first: then it is opened as found, under the same rule.
    if (const FileError error = MakeFolderAt(parent, name, 0777); !error.Ok() && error.Code() != EEXIST) return error;
    return open();
}

}  // namespace

ParentFolder::ParentFolder(const std::string& root, std::string_view relative, Missing missing, Links links) {
    std::size_t end = relative.rfind('/');
    name_ = std::string(end == std::string_view::npos ? relative : relative.substr(end + 1));
    if (name_.empty() || name_ == "." || name_ == "..") {
        error_ = FileError(EINVAL);
        return;
    }
    const char* const rootPath = root.empty() ? "." : root.c_str();
    fd_.Reset(::open(rootPath, kFolderFlags));
    if (!fd_.Valid() && errno == ENOENT && missing == Missing::Create) {
        // The root is the caller's own, links in its path included; a failure shows in
        // the open that follows.
        MakeFolders(rootPath, 0777);
        fd_.Reset(::open(rootPath, kFolderFlags));
    }
    if (!fd_.Valid()) {
        error_ = FileError::FromErrno();
        return;
    }
    const std::string_view folders = end == std::string_view::npos ? std::string_view() : relative.substr(0, end);
    for (std::size_t start = 0; start < folders.size(); start = end + 1) {
        end = folders.find('/', start);
        if (end == std::string_view::npos) end = folders.size();
        const std::string name(folders.substr(start, end - start));
        if (name.empty()) continue;
        FileErrorOr<UniqueFd> next =
            name == "." || name == ".." ? FileErrorOr<UniqueFd>(FileError(EINVAL)) : OpenChild(fd_.Get(), name, missing, links);
        if (!next.Ok()) {
            error_ = next.Error();
            fd_.Reset();
            return;
        }
        fd_ = std::move(*next);
    }
}

std::string ParentFolder::EntryPath() const {
    if (!fd_.Valid()) return std::string();
    return "/proc/self/fd/" + std::to_string(fd_.Get()) + "/" + name_;
}

}  // namespace Posix
