#pragma once
// Opening a file that must be a regular one. The open itself never blocks: a FIFO or a
// device put in a file's place cannot hold the launcher up (O_NONBLOCK), and anything but
// a regular file is closed again at once. Descriptors are close-on-exec.
//
//   const Posix::FileErrorOr<Posix::FileBytes> read = Posix::ReadRegularFile(path, Posix::Links::Refuse, kCap);
//   if (read.Ok() && !read->cut) ... read->bytes
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

#include "platform/posix/FileError.h"
#include "platform/posix/FileQueries.h"
#include "platform/posix/UniqueFd.h"

namespace Posix {

// The regular file at path opened for reading, or the error: ELOOP for a refused link,
// EISDIR for a folder, EINVAL for anything else that is not a regular file. info, when
// given, receives the file's status.
FileErrorOr<UniqueFd> OpenRegularFile(const char* path, Links links, struct stat* info = nullptr);

// What a read of a file gave: its bytes, up to a cap.
struct FileBytes {
    std::string bytes;
    bool cut = false;  // the file holds more than the cap: bytes are its first cap bytes
};
// Reads the regular file at path, at most cap bytes of it.
FileErrorOr<FileBytes> ReadRegularFile(const char* path, Links links, std::size_t cap);
// The same from a file already open for reading, from where its offset stands; fd stays open.
FileErrorOr<FileBytes> ReadOpenFile(int fd, std::size_t cap);

// The regular file at path opened for writing with flags (O_WRONLY or O_RDWR, with
// O_APPEND or O_CREAT as wanted; mode for a created file). A link there is never
// followed (ELOOP).
FileErrorOr<UniqueFd> OpenRegularFileToWrite(const char* path, int flags, mode_t mode);

}  // namespace Posix
