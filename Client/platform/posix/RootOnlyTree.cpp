#include "platform/posix/RootOnlyTree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <set>
#include <utility>

#include "platform/posix/Acl.h"
#include "platform/posix/FolderListing.h"
#include "platform/posix/UniqueFd.h"

namespace Posix {

namespace {

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// The folders of a tree are opened for reading: their ACLs are read through the descriptor.
constexpr int kTreeFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// As many links as the kernel follows in one lookup.
constexpr int kMaxLinks = 40;
// Deeper than any tree the launcher makes: a deeper one is refused, not walked.
constexpr int kMaxDepth = 128;

struct Folder {
    UniqueFd fd;  // O_PATH, or read-only in a tree
    std::string path;
};

// What a path leads to: a folder, a file, or nothing (missing, or a file in a folder's place).
struct Target {
    Folder folder;
    std::string filePath;
    UniqueFd fileFd;  // O_PATH
    struct stat file {};
};

std::string Child(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string ParentPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

TreeFault Unchecked(const std::string& path, FileError error) { return TreeFault{path, 0, 0, error}; }
// Unchecked for the call that just failed.
TreeFault Unchecked(const std::string& path) { return Unchecked(path, FileError::FromErrno()); }

// Above a tree, a sticky folder of root's passes too: others may add entries there, but
// not rename or remove root's.
std::optional<TreeFault> Judge(const struct stat& info, const std::string& path, bool aboveTree) {
    if (info.st_uid == 0) {
        if ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0) return std::nullopt;
        if (aboveTree && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0) return std::nullopt;
    }
    return TreeFault{path, info.st_uid, info.st_mode, {}};
}

// Judges what fd holds, and when root's own file or folder fails because its group may
// write, names the ACL entry that lets someone write, if that is how.
std::optional<TreeFault> JudgeOpen(int fd, const struct stat& info, const std::string& path, bool aboveTree) {
    std::optional<TreeFault> fault = Judge(info, path, aboveTree);
    if (fault && info.st_uid == 0 && (info.st_mode & S_IWGRP) != 0) {
        // Unreadable, the ACL goes unnamed: the mode alone refuses the place.
        const FileErrorOr<std::string> writer = FindAclWriter(fd, AclType::Access);
        if (writer.Ok()) fault->acl = *writer;
    }
    return fault;
}

// A folder of a tree also fails when its default ACL would let another user write what
// is made in it.
std::optional<TreeFault> JudgeTreeFolder(int fd, const struct stat& info, const std::string& path) {
    if (std::optional<TreeFault> fault = JudgeOpen(fd, info, path, false)) return fault;
    const FileErrorOr<std::string> writer = FindAclWriter(fd, AclType::Default);
    if (!writer.Ok()) return Unchecked(path, writer.Error());
    if (!writer->empty()) return TreeFault{path, info.st_uid, info.st_mode, {}, *writer};
    return std::nullopt;
}

// A file judged as a program: through a descriptor of its own, so that the ACL read is
// that very file's.
std::optional<TreeFault> JudgeProgram(int folder, const std::string& name, const std::string& path) {
    const UniqueFd file(::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!file.Valid() || ::fstat(file.Get(), &info) != 0) return Unchecked(path);
    return JudgeOpen(file.Get(), info, path, false);
}

std::optional<TreeFault> OpenRoot(Folder& folder) {
    folder = Folder{UniqueFd(::open("/", kFolderFlags)), "/"};
    struct stat info {};
    if (!folder.fd.Valid() || ::fstat(folder.fd.Get(), &info) != 0) return Unchecked("/");
    return JudgeOpen(folder.fd.Get(), info, "/", true);
}

// The components of text still to look up go on top of pending, the first one last.
void PushComponents(const std::string& text, std::vector<std::string>& pending) {
    std::vector<std::string> components;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        const std::string name = text.substr(start, end - start);
        if (!name.empty() && name != ".") components.push_back(name);
        start = end + 1;
    }
    pending.insert(pending.end(), components.rbegin(), components.rend());
}

FileErrorOr<std::string> ReadLink(int folder, const std::string& name) {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlinkat(folder, name.c_str(), buffer, sizeof buffer);
    if (length < 0) return FileError::FromErrno();
    if (length == 0 || static_cast<std::size_t>(length) >= sizeof buffer) return FileError(ENAMETOOLONG);
    return std::string(buffer, static_cast<std::size_t>(length));
}

class Checker {
public:
    std::optional<TreeFault> Check(const TreeToCheck& tree);

private:
    std::optional<TreeFault> Follow(Folder current, const std::string& text, Target& target);
    std::optional<TreeFault> Walk(const Folder& folder, bool programs, int depth);
    std::optional<TreeFault> WalkLink(const Folder& folder, const std::string& name, bool programs, int depth);

    // The folders walked already, by device and inode: a link back into the tree, or
    // to a folder two links share, is walked once.
    std::set<std::pair<dev_t, ino_t>> walked_;
};

std::optional<TreeFault> Checker::Check(const TreeToCheck& tree) {
    std::string text = tree.path;
    if (text.empty() || text.front() != '/') {
        char current[PATH_MAX];
        if (!::getcwd(current, sizeof current)) return Unchecked(".");
        text = std::string(current) + "/" + text;
    }
    Folder root;
    if (std::optional<TreeFault> fault = OpenRoot(root)) return fault;
    Target target;
    if (std::optional<TreeFault> fault = Follow(std::move(root), text, target)) return fault;
    // A tree that does not exist (yet) holds nothing to work on.
    if (!target.folder.fd.Valid()) return std::nullopt;
    return Walk(target.folder, tree.programs, 0);
}

// Looks text up from current (a folder already judged) one component at a time, as the
// kernel would, judging each folder the lookup enters and each link it meets. The
// folders entered are judged as lying above a tree: the one text names is the caller's
// to judge as part of one.
std::optional<TreeFault> Checker::Follow(Folder current, const std::string& text, Target& target) {
    std::vector<std::string> pending;
    PushComponents(text, pending);
    if (!text.empty() && text.front() == '/')
        if (std::optional<TreeFault> fault = OpenRoot(current)) return fault;
    int links = 0;
    while (!pending.empty()) {
        const std::string name = std::move(pending.back());
        pending.pop_back();
        if (name == "..") {
            // The folders above were judged on the way down.
            if (current.path == "/") continue;
            Folder parent{UniqueFd(::openat(current.fd.Get(), "..", kFolderFlags)), ParentPath(current.path)};
            if (!parent.fd.Valid()) return Unchecked(parent.path);
            current = std::move(parent);
            continue;
        }
        const std::string path = Child(current.path, name);
        struct stat info {};
        if (::fstatat(current.fd.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) return std::nullopt;
            return Unchecked(path);
        }
        if (S_ISLNK(info.st_mode)) {
            if (info.st_uid != 0) return TreeFault{path, info.st_uid, info.st_mode, {}};
            if (++links > kMaxLinks) return Unchecked(path, FileError(ELOOP));
            const FileErrorOr<std::string> linked = ReadLink(current.fd.Get(), name);
            if (!linked.Ok()) return Unchecked(path, linked.Error());
            PushComponents(*linked, pending);
            if (linked->front() == '/')
                if (std::optional<TreeFault> fault = OpenRoot(current)) return fault;
            continue;
        }
        if (!S_ISDIR(info.st_mode)) {
            // Anything but a folder ends the lookup: what text names when it is the last
            // component, else nothing (a file in a folder's place).
            if (pending.empty()) {
                target.filePath = path;
                target.fileFd.Reset(::openat(current.fd.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
                if (!target.fileFd.Valid() || ::fstat(target.fileFd.Get(), &target.file) != 0)
                    return Unchecked(path);
            }
            return std::nullopt;
        }
        Folder next{UniqueFd(::openat(current.fd.Get(), name.c_str(), kFolderFlags)), path};
        if (!next.fd.Valid() || ::fstat(next.fd.Get(), &info) != 0) return Unchecked(path);
        if (std::optional<TreeFault> fault = JudgeOpen(next.fd.Get(), info, path, true)) return fault;
        current = std::move(next);
    }
    target.folder = std::move(current);
    return std::nullopt;
}

std::optional<TreeFault> Checker::Walk(const Folder& folder, bool programs, int depth) {
    struct stat info {};
    if (::fstat(folder.fd.Get(), &info) != 0) return Unchecked(folder.path);
    if (!walked_.insert({info.st_dev, info.st_ino}).second) return std::nullopt;
    if (std::optional<TreeFault> fault = JudgeTreeFolder(folder.fd.Get(), info, folder.path)) return fault;
    if (depth > kMaxDepth) return Unchecked(folder.path, FileError(ELOOP));
    const FileErrorOr<std::vector<ListedEntry>> entries = ListFolder(folder.fd.Get());
    if (!entries.Ok()) return Unchecked(folder.path, entries.Error());
    for (const ListedEntry& entry : *entries) {
        std::optional<TreeFault> fault;
        switch (entry.kind) {
        case ListedEntry::Kind::Folder: {
            const Folder child{UniqueFd(::openat(folder.fd.Get(), entry.name.c_str(), kTreeFolderFlags)),
                               Child(folder.path, entry.name)};
            fault = child.fd.Valid() ? Walk(child, programs, depth + 1) : Unchecked(child.path);
            break;
        }
        case ListedEntry::Kind::Link:
            fault = WalkLink(folder, entry.name, programs, depth);
            break;
        case ListedEntry::Kind::File:
            if (programs) fault = JudgeProgram(folder.fd.Get(), entry.name, Child(folder.path, entry.name));
            break;
        case ListedEntry::Kind::Other:
            break;
        }
        if (fault) return fault;
    }
    return std::nullopt;
}

// What a link leads to counts as part of the tree it lies in.
std::optional<TreeFault> Checker::WalkLink(const Folder& folder, const std::string& name, bool programs, int depth) {
    Folder start{UniqueFd(::fcntl(folder.fd.Get(), F_DUPFD_CLOEXEC, 0)), folder.path};
    if (!start.fd.Valid()) return Unchecked(folder.path);
    Target target;
    if (std::optional<TreeFault> fault = Follow(std::move(start), name, target)) return fault;
    if (target.folder.fd.Valid()) return Walk(target.folder, programs, depth + 1);
    if (programs && target.fileFd.Valid()) return JudgeOpen(target.fileFd.Get(), target.file, target.filePath, false);
    return std::nullopt;
}

}  // namespace

std::optional<TreeFault> JudgeSettingsFile(int fd, const std::string& path) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return Unchecked(path);
    if (std::optional<TreeFault> fault = JudgeOpen(fd, info, path, false)) return fault;
    if (info.st_nlink > 1) {
        TreeFault fault{path, info.st_uid, info.st_mode, {}};
        fault.links = info.st_nlink;
        return fault;
    }
    return std::nullopt;
}

std::optional<TreeFault> FindWhatOthersCanChange(const std::vector<TreeToCheck>& trees) {
    std::vector<TreeToCheck> ordered = trees;
    // A tree of programs inside another is walked first, with its files, and then met
    // as walked already.
    std::stable_partition(ordered.begin(), ordered.end(), [](const TreeToCheck& tree) { return tree.programs; });
    Checker checker;
    for (const TreeToCheck& tree : ordered)
        if (std::optional<TreeFault> fault = checker.Check(tree)) return fault;
    return std::nullopt;
}

}  // namespace Posix
