#pragma once
// Whether only root can change a tree. A process running as root that works on a folder
// another user can change can be turned against the machine: that user plants a link, a
// FIFO or a file in the folder, and root writes, deletes or reads where it points. So a
// launcher running as root first asks this of the trees it works on, and works on none
// when anything turns up.
//
// A folder passes when root owns it and neither its group nor others may write it (a
// POSIX ACL that lets a user write shows in the group bits, which then hold its mask),
// and, in a tree, when its default ACL hands no user but root the right to write what
// is made in it (whatever root makes there would otherwise be theirs to change).
// What is checked: every folder on the way to a tree (from "/", through the links of
// the path), the tree's top and every folder below it, and for each link met there, the
// folders on its way and the folder it leads to, walked as part of the tree. A folder on
// the way to a tree may also be root's and sticky, as /tmp: nobody else may then rename
// or remove root's entries in it. Every link met must be root's. Files are not looked at,
// but in a tree that holds programs root starts (the launcher's bin): each of its regular
// files, and what its links lead to, passes as a folder does. A name that does not exist
// passes: it is missing in a folder where only root could make it, or, in a sticky one,
// where the launcher's own checks meet whatever another user makes there later. The files
// root reads as settings are judged apart, on the descriptor they are read through
// (JudgeSettingsFile, SettingsFile.h).
//
//   const std::optional<Posix::TreeFault> fault = Posix::FindWhatOthersCanChange({{"../", false}, {".", true}});
//   if (fault) ... name fault->path and fault->owner, and do nothing on the tree
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/posix/FileError.h"

namespace Posix {

struct TreeToCheck {
    std::string path;       // absolute, or relative to the current folder
    bool programs = false;  // its regular files are programs root may start
};

// The first thing found that a user other than root could change, or that could not be
// checked: the answer of a check, which either finds nothing or names one place.
struct TreeFault {
    std::string path;  // the folder, link or program file, spelled from "/" without links
    uid_t owner = 0;
    mode_t mode = 0;   // its type and permission bits
    FileError error;   // not Ok: it could not be checked, and this is why; owner and mode are 0
    // The ACL entry that lets another user write, as getfacl writes it ("user:nobody:rwx",
    // "default:user:nobody:rwx"); empty when none.
    std::string acl = {};
    nlink_t links = 0;  // a settings file's names (hard links), when it has more than one
};

// Checks the trees in turn, those that hold programs first; nothing when they pass.
std::optional<TreeFault> FindWhatOthersCanChange(const std::vector<TreeToCheck>& trees);

// Whether root may believe the settings file open on fd (the update server's address, the
// player's settings: what steers root's work): it must be root's, writable by nobody else
// (by mode or by ACL), and have one name, for a second one may be a file of another place
// or stand where another user reaches it. The folders on its way are the trees' to
// judge. path names it in the fault. Nothing when it passes.
std::optional<TreeFault> JudgeSettingsFile(int fd, const std::string& path);

}  // namespace Posix
