#pragma once
// The small questions about one path, and the removal of one file: the one home of
// each, so that whether a link counts is said at every call. Folders are made by
// NewFolder.h (MakeFolders), files written by FileMove.h, trees deleted by TreeDeletion.h.
//
//   if (Posix::IsFolder(gameRoot + "/bin", Posix::Links::Follow)) ...
//   if (const Posix::FileError error = Posix::RemoveFile(marker); !error.Ok() && error.Code() != ENOENT) ...
#include <string>

#include "platform/posix/FileError.h"

namespace Posix {

// Whether a link in the last component of a path is followed. Below folders the player
// can write, what the launcher does on behalf of root is never led by a link.
enum class Links {
    Follow,  // a link counts as what it leads to; one that leads nowhere, as nothing
    Refuse,  // a link counts as itself: never a folder, never a regular file
};

// Anything at all is at path (with Links::Refuse, a link that leads nowhere too).
bool Exists(const std::string& path, Links links);
// A folder is at path.
bool IsFolder(const std::string& path, Links links);
// A regular file is at path (no folder, FIFO, socket or device).
bool IsRegularFile(const std::string& path, Links links);
// A regular file is at path, and this process can open it for reading.
bool IsReadableFile(const std::string& path, Links links);

// The absolute path of what path names, every link and "." or ".." resolved (realpath):
// what is there must exist.
FileErrorOr<std::string> ResolvedPath(const std::string& path);

// Removes the file at path: a link goes itself, never what it leads to, and a folder
// stays (EISDIR). ENOENT when nothing is there; callers for whom a missing file is as
// good as a removed one say so.
FileError RemoveFile(const std::string& path);

}  // namespace Posix
