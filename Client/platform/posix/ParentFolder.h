#pragma once
// The folder that holds an entry below a root, reached one folder at a time: each folder
// of the path is opened relative to the one before with openat(O_NOFOLLOW | O_DIRECTORY),
// made first with mkdirat when it is missing. The entry itself is never followed, so a
// file created or replaced through EntryPath lands in the folder reached, and a link in
// its place is replaced rather than written through. Only root itself is opened (and
// made) as it is named: it is the caller's own.
//
// A link in a folder's place fails the path, unless the caller lets trusted links be
// followed: those of the running user or of root. A player's links are the player's
// choice (a packs folder on another disk), and a launcher running as root works only on
// a tree where no other user can make one (RootOnlyTree.h). Anybody else's link, or a
// file, in the way fails the path all the same.
//
//   const Posix::ParentFolder parent(gameRoot, "bin/a.dll", Posix::ParentFolder::Missing::Create,
//                                    Posix::ParentFolder::Links::FollowTrusted);
//   if (parent.Error().Ok()) MoveFileReplacing(source, parent.EntryPath());
#include <string>
#include <string_view>

#include "platform/posix/FileError.h"
#include "platform/posix/UniqueFd.h"

namespace Posix {

class ParentFolder {
public:
    enum class Missing { Fail, Create };
    enum class Links { Refuse, FollowTrusted };

    // relative: names joined by '/' (repeated '/' count as one); the last is the entry's.
    // Folders are made as NewFolder.h says (0777 less the umask for a player); a followed
    // link's missing target is not made.
    ParentFolder(const std::string& root, std::string_view relative, Missing missing, Links links = Links::Refuse);
    ParentFolder(const ParentFolder&) = delete;
    ParentFolder& operator=(const ParentFolder&) = delete;

    // Ok once the folder is open, else the error of the first step that failed: ELOOP or
    // ENOTDIR for a link (one not followed) or a file in the place of a folder, ENOENT for
    // a missing folder (Missing::Fail) or a followed link that leads nowhere, EINVAL for
    // an empty entry name or a "." or ".." component.
    FileError Error() const { return error_; }
    // The open folder (an O_PATH handle, for the *at calls), or -1 with Error.
    int Descriptor() const { return fd_.Get(); }
    // The entry's own name, to use with Descriptor.
    const std::string& Name() const { return name_; }
    // The entry's path through the open folder ("/proc/self/fd/<fd>/<name>"): the kernel
    // resolves the first part to that very folder, so a helper that takes a path
    // reaches the entry without looking any folder up by name again. Empty with Error.
    std::string EntryPath() const;

private:
    UniqueFd fd_;
    FileError error_;
    std::string name_;
};

}  // namespace Posix
