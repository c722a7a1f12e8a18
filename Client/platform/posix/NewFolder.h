#pragma once
// The one way the launcher makes folders. A player's new folder gets the mode asked for
// less the umask, or what a default ACL of the folder above hands down: the player's
// own choice. Root works only in trees that no other user can change, and what it makes
// must keep them so, yet a default ACL above would hand its entries to the new folder
// whatever umask root has. So a folder root makes gets the mode asked for without the
// write bits of group and others, carries no ACL entry beyond that mode, and hands
// nothing down to what is made in it later (Acl.h, KeepOnlyMode).
//
//   if (const int error = Posix::MakeFolders(patchesDir, 0777)) ... error is an errno
#include <sys/types.h>

#include <string>

namespace Posix {

// Makes the folder name in parent (an open folder, O_PATH too): 0 once made, else the
// errno (EEXIST when the name is taken).
int MakeFolderAt(int parent, const std::string& name, mode_t mode);

// Makes the folder at path, whose parent must exist (a link there followed): 0 once made,
// else the errno (EEXIST when the name is taken).
int MakeFolder(const std::string& path, mode_t mode);

// Makes a fresh folder from a mkdtemp pattern ("/tmp/LAUXXXXXX", filled in place), mode
// 0700; false with errno when none could be made.
bool MakeTemporaryFolder(std::string& pattern);

// Makes path and every missing folder on its way, as "mkdir -p" does, each with mode
// (links on the way are followed). 0 when path is a folder now, made or found; else the
// errno of the step that failed.
int MakeFolders(const std::string& path, mode_t mode);

}  // namespace Posix
