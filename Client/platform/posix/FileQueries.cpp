/*
 * Answers questions about one path through stat or lstat, chosen by Links, and removes one file
 * with unlink, turning errno into a FileError.
 */
#include "platform/posix/FileQueries.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/posix/RegularFile.h"

namespace Posix {

namespace {

// Follow uses stat and Refuse uses lstat; any failure, whether ENOENT or EACCES, makes the callers
// answer false.
bool Status(const std::string& path, Links links, struct stat& info) {
    return (links == Links::Follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) == 0;
}

}  // namespace

bool Exists(const std::string& path, Links links) {
    struct stat info {};
    return Status(path, links, info);
}

bool IsFolder(const std::string& path, Links links) {
    struct stat info {};
    return Status(path, links, info) && S_ISDIR(info.st_mode);
}

bool IsRegularFile(const std::string& path, Links links) {
    struct stat info {};
    return Status(path, links, info) && S_ISREG(info.st_mode);
}

bool IsReadableFile(const std::string& path, Links links) { return OpenRegularFile(path.c_str(), links).Ok(); }

FileErrorOr<std::string> ResolvedPath(const std::string& path) {
    // realpath writes at most PATH_MAX bytes, so this buffer is large enough for its result.
    char buffer[PATH_MAX];
    if (!::realpath(path.c_str(), buffer)) return FileError::FromErrno();
    return std::string(buffer);
}

FileError RemoveFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0 ? FileError() : FileError::FromErrno();
}

}  // namespace Posix
