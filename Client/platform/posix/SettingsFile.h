#pragma once
// Reading the files the launcher takes its settings from: the update server's address,
// the player's settings, the window positions, the game site's address. They steer what
// the launcher does, so a launcher running as root believes one only when no other user
// can have written it (JudgeSettingsFile, RootOnlyTree.h), judged on the very descriptor
// it reads through: nothing can be put in the file's place between the check and the
// read. A launcher run by the player reads its own files as they are.
//
//   const Posix::FileErrorOr<Posix::FileBytes> read = Posix::ReadSettingsFile(path, kCap);
//   if (read.Ok() && !read->cut) ... read->bytes
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/RegularFile.h"
#include "platform/posix/RootOnlyTree.h"

namespace Posix {

// The regular file at path opened for reading (a link to it followed: the root check
// vouches for root's links), or the error as OpenRegularFile gives it; for root, EPERM
// when it may not believe the file, and fault, when given, then says why.
FileErrorOr<UniqueFd> OpenSettingsFile(const std::string& path, std::optional<TreeFault>* fault = nullptr);

// Reads the settings file, at most cap bytes of it; EPERM as well when root may not
// believe it.
FileErrorOr<FileBytes> ReadSettingsFile(const std::string& path, std::size_t cap);

// For root, the first of the files that it may not believe or cannot check, named from
// "/"; nothing when they pass, and always for another user. A file that is missing, or is no regular file, passes:
// nothing is read from it.
std::optional<TreeFault> FindSettingsFileOthersCanChange(const std::vector<std::string>& paths);

}  // namespace Posix
