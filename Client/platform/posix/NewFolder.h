#pragma once
// The one way the launcher makes folders. A player's new folder gets the mode asked for
// less the umask, or what a default ACL of the folder above hands down: the player's
// own choice. Root works only in trees that no other user can change, and what it makes
// must keep them so, yet a default ACL above would hand its entries to the new folder
// whatever umask root has. So a folder root makes gets the mode asked for without the
// write bits of group and others, carries no ACL entry beyond that mode, and hands
// nothing down to what is made in it later (Acl.h, KeepOnlyMode).
//
//   if (const Posix::FileError error = Posix::MakeFolders(patchesDir, 0777); !error.Ok()) ... error.Words()
#include <sys/types.h>

#include <string>

#include "platform/posix/FileError.h"

namespace Posix {

// Makes the folder name in parent (an open folder, O_PATH too); EEXIST when the name is
// taken.
FileError MakeFolderAt(int parent, const std::string& name, mode_t mode);

// Makes the folder at path, whose parent must exist (a link there followed); EEXIST when
// the name is taken.
FileError MakeFolder(const std::string& path, mode_t mode);

// Makes a fresh folder from a mkdtemp pattern ("/tmp/LAUXXXXXX"), mode 0700: its path.
FileErrorOr<std::string> MakeTemporaryFolder(const std::string& pattern);

// Makes path and every missing folder on its way, as "mkdir -p" does, each with mode
// (links on the way are followed). Ok when path is a folder now, made or found; else the
// error of the step that failed. '/' separates; a '\' is part of a name.
FileError MakeFolders(const std::string& path, mode_t mode);

}  // namespace Posix
