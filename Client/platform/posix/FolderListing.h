#pragma once
// The one listing of a folder's entries: through a descriptor of the folder, so that a
// walk that opened it without following a link lists that very folder, whatever its
// name leads to meanwhile. Each entry says what it is as the folder holds it: a link is
// a link, never what it names.
//
//   const Posix::FileErrorOr<std::vector<Posix::ListedEntry>> entries = Posix::ListFolder(folderFd);
//   if (entries.Ok()) for (const Posix::ListedEntry& entry : *entries) ...
#include <string>
#include <vector>

#include "platform/posix/FileError.h"

namespace Posix {

struct ListedEntry {
    enum class Kind { Folder, Link, File, Other };

    std::string name;
    Kind kind = Kind::Other;
};

// The entries of the open folder (any descriptor of it, O_PATH too), sorted by
// name, without "." and ".."; an entry whose kind cannot be learnt (gone since the
// listing) counts as Other.
FileErrorOr<std::vector<ListedEntry>> ListFolder(int folder);

}  // namespace Posix
