#pragma once
// Trees laid out as another user or an administrator would leave them, for the tests of
// the root rule: folders, files and links with the owner and mode a case asks for (only
// root can give them away), and a snapshot of everything below a folder, to show that
// a run changed nothing there.
#include <sys/types.h>

#include <map>
#include <string>

// The folder with exactly that mode and owner; missing folders above it are made root's, 0755.
bool MakeOwnedFolder(const std::string& path, mode_t mode, uid_t owner = 0, gid_t group = 0);
// A file with those bytes, mode and owner (its folder made as above).
bool MakeOwnedFile(const std::string& path, const std::string& bytes, mode_t mode, uid_t owner = 0);
// A link at path to target, the link itself the owner's.
bool MakeOwnedLink(const std::string& target, const std::string& path, uid_t owner = 0);
// Gives path the ACL written as setfacl takes it ("u::rwx,u:65534:rwx,g::r-x,m::rwx,o::r-x"):
// its own, or, for a folder, the default ACL that what is made in it inherits.
enum class AclKind { Access, Default };
bool SetAcl(const std::string& path, const char* text, AclKind kind = AclKind::Access);

// Each entry below folder, and the folder, by path: its type, owner, mode, size, time of
// last change and, for a link, where it leads. Equal snapshots: nothing was made,
// written, removed, moved or given away.
std::map<std::string, std::string> SnapshotTree(const std::string& folder);
// What differs from one snapshot to the next, a line per path ("new", "gone" or
// "changed", and the path); "" when nothing does.
std::string SnapshotChanges(const std::map<std::string, std::string>& before,
                            const std::map<std::string, std::string>& after);
