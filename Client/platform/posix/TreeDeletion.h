#pragma once
// The one recursive deletion. It goes down from "/" one component at a time and through
// the tree with openat(O_NOFOLLOW | O_DIRECTORY) and unlinkat, never resolving a path
// twice, so a folder swapped for a link while it runs is deleted as a link, never
// followed, and no link on the way to the tree can lead it elsewhere.
//
// Why a canonical path: a walk that refuses every link can only take a path that holds
// none, and only such a path can be compared with the folders the launcher owns. So a
// caller turns its folder into one first (CanonicalChild: the folder resolved once with
// realpath, the last name kept as it is) and proves that what it got is the launcher's
// own folder. The resolution follows the links of the tree, which are its owner's: a
// player's own, or, for a launcher running as root, root's, since root works only on a
// tree that no other user can change (RootOnlyTree.h). The walk stays as a second line
// behind that check: whatever a link may be, nothing is deleted through one.
//
//   const Posix::FileErrorOr<std::string> full = Posix::CanonicalChild(patchesDir, "Full");
//   if (full.Ok()) Posix::DeleteTree(*full);
#include <functional>
#include <string>
#include <string_view>

#include "platform/posix/FileError.h"

namespace Posix {

// "/" followed by names joined by single '/': no empty, "." or ".." component and no
// trailing '/'. "/" itself is not such a path (the root of everything is never emptied).
bool IsCanonicalAbsolutePath(std::string_view path);

// The canonical path of the entry name inside folder: folder resolved (realpath), name
// appended unresolved. The error of the resolution, or EINVAL when name is not one plain
// name (OutsideNames.h: the name may come from outside, as a marker's or a torrent's does).
FileErrorOr<std::string> CanonicalChild(const std::string& folder, const std::string& name);

// CanonicalChild of path's folder and its last name; trailing '/'s are dropped first, so
// a link in the last name's place stays a name rather than being resolved.
FileErrorOr<std::string> CanonicalEntry(const std::string& path);

// Asked for every entry of the tree, by its path spelled from the given one, and
// whether it is a folder (a link is not): true keeps the file, or the folder with
// everything in it.
using KeepEntry = std::function<bool(const std::string& path, bool folder)>;

// Deletes what is at path: a file or a link as the name itself, a folder with
// everything in it except the entries keep asks to keep (a folder still holding one
// stays). Folders are made owner-writable and searchable first, so that their entries
// can go. Stops at the first entry that cannot be deleted and answers its error; EINVAL
// for a path that IsCanonicalAbsolutePath refuses, ELOOP or ENOTDIR for one that leads
// through a link. A path that does not exist counts as deleted. A tree deeper than any
// the launcher makes (128 levels) is left with ELOOP.
FileError DeleteTree(const std::string& path, const KeepEntry& keep = {});

}  // namespace Posix
