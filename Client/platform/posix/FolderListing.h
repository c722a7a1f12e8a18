#pragma once
// The one listing of a folder's entries: through a descriptor of the folder, so that a
// walk that opened it without following a link lists that very folder, whatever its
// name leads to meanwhile. Each entry says what it is as the folder holds it: a link is
// a link, never what it names.
//
//   std::vector<Posix::ListedEntry> entries;
//   if (Posix::ListFolder(folderFd, entries)) for (const auto& entry : entries) ...
#include <string>
#include <vector>

namespace Posix {

struct ListedEntry {
    enum class Kind { Folder, Link, File, Other };

    std::string name;
    Kind kind = Kind::Other;
};

// The entries of the open folder (any descriptor of it, O_PATH too), sorted by
// name, without "." and ".."; an entry whose kind cannot be learnt (gone since the
// listing) counts as Other. False, with errno, when the folder cannot be read.
bool ListFolder(int folder, std::vector<ListedEntry>& entries);

}  // namespace Posix
