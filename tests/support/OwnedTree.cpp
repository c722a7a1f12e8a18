/*
 * Builds files, folders and links with a chosen owner and mode, and compares snapshots of trees.
 * Each maker first creates any missing parents: MakeParent and MakeOwnedFolder call each other,
 * going up the path until they reach a folder that exists. SnapshotTree maps each path to a text
 * from lstat, and SnapshotChanges compares two such maps by path.
 */
#include "support/OwnedTree.h"

#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "support/FileBytes.h"

namespace {

bool MakeParent(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code error;
    if (std::filesystem::is_directory(parent, error)) return true;
    return MakeOwnedFolder(parent.string(), 0755);
}

std::string Describe(const std::string& path) {
    struct stat info {};
    // A path that vanished between listing and lstat is reported as "gone". lstat describes a link
    // itself, not its target.
    if (::lstat(path.c_str(), &info) != 0) return "gone";
    // The change time (ctime) is included because chown and chmod change only that time, so they
    // still show up as "changed".
    std::string text = std::to_string(info.st_mode) + " " + std::to_string(info.st_uid) + ":" +
                       std::to_string(info.st_gid) + " " + std::to_string(info.st_size) + " " +
                       std::to_string(info.st_ctim.tv_sec) + "." + std::to_string(info.st_ctim.tv_nsec) + " " +
                       std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
    if (S_ISLNK(info.st_mode)) {
        std::error_code error;
        text += " -> " + std::filesystem::read_symlink(path, error).string();
    }
    return text;
}

}  // namespace

bool MakeOwnedFolder(const std::string& path, mode_t mode, uid_t owner, gid_t group) {
    if (!MakeParent(path)) return false;
    // EEXIST is accepted, so an existing folder still gets the requested owner and mode. chmod
    // runs after lchown because a chown can clear the set-id bits.
    if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) return false;
    return ::lchown(path.c_str(), owner, group) == 0 && ::chmod(path.c_str(), mode) == 0;
}

bool MakeOwnedFile(const std::string& path, const std::string& bytes, mode_t mode, uid_t owner) {
    // The group is set to the same number as the owner.
    return MakeParent(path) && WriteWholeFile(path, bytes) && ::lchown(path.c_str(), owner, owner) == 0 &&
           ::chmod(path.c_str(), mode) == 0;
}

bool MakeOwnedLink(const std::string& target, const std::string& path, uid_t owner) {
    // symlink fails when path already exists. lchown changes the link and leaves its target alone.
    return MakeParent(path) && ::symlink(target.c_str(), path.c_str()) == 0 &&
           ::lchown(path.c_str(), owner, owner) == 0;
}

bool SetAcl(const std::string& path, const char* text, AclKind kind) {
    const acl_t acl = ::acl_from_text(text);
    if (!acl) return false;
    const bool set =
        ::acl_set_file(path.c_str(), kind == AclKind::Default ? ACL_TYPE_DEFAULT : ACL_TYPE_ACCESS, acl) == 0;
    ::acl_free(acl);
    return set;
}

std::map<std::string, std::string> SnapshotTree(const std::string& folder) {
    std::map<std::string, std::string> entries{{folder, Describe(folder)}};
    std::error_code error;
    // An error while iterating ends the walk silently and keeps the entries found so far. The
    // iterator does not descend through links to folders.
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries[it->path().string()] = Describe(it->path().string());
    return entries;
}

std::string SnapshotChanges(const std::map<std::string, std::string>& before,
                            const std::map<std::string, std::string>& after) {
    std::string changes;
    for (const auto& [path, entry] : after) {
        const auto was = before.find(path);
        if (was == before.end()) changes += "new " + path + "\n";
        else if (was->second != entry) changes += "changed " + path + "\n";
    }
    // "gone" lines come after every "new" and "changed" line; within each group, paths follow the
    // map's sorted order.
    for (const auto& [path, entry] : before)
        if (!after.count(path)) changes += "gone " + path + "\n";
    return changes;
}
