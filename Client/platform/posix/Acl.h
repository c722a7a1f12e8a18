#pragma once
// POSIX ACLs, read and set through libacl. An access ACL may let users besides a file's
// owner write it (the group bits of its mode then show the ACL's mask), and a folder's
// default ACL hands its entries down to everything made in it, whatever the umask of
// the process that makes it. A launcher running as root must know of both: the tree
// check refuses what either lets another user write, and what root makes itself keeps
// the mode root gives it.
//
//   const Posix::FileErrorOr<std::string> writer = Posix::FindAclWriter(folderFd, Posix::AclType::Default);
//   if (!writer.Ok()) ... not readable
//   else if (!writer->empty()) ... "default:user:nobody:rwx" lets another user write what is made there
#include <sys/types.h>

#include <string>

#include "platform/posix/FileError.h"

namespace Posix {

enum class AclType {
    Access,   // who may use the file or folder itself
    Default,  // what a folder hands down to what is made in it (folders only)
};

// The first entry of the open file's ACL of that type (any descriptor of it, O_PATH
// too) that lets a user other than root write, as getfacl writes it ("user:nobody:rwx",
// "default:group:staff:rwx", "default:other::rwx"); empty when there is none. Rights
// count as they take effect: the mask limits the named entries and the owning group.
// The owner's entry is left out (root judges owners itself, and what is made in a
// folder is its maker's), and so are an access ACL's owning group and others, which
// its mode shows. A file system without ACLs has none.
FileErrorOr<std::string> FindAclWriter(int fd, AclType type);

// For what root makes: when the new file or folder inherited an ACL from its folder's
// default ACL (which also set its permissions without the umask), its permissions become
// mode and nothing else, and a folder hands nothing down, so that what is made in it
// later gets the mode and umask of whoever makes it. fd: not O_PATH.
FileError KeepOnlyMode(int fd, mode_t mode);

}  // namespace Posix
