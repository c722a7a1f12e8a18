/*
 * Opens a path and keeps the descriptor only when fstat shows a regular file. ReadRegularFile
 * reads through OpenRegularFile and ReadOpenFile. ReadOpenFile grows a string chunk by chunk up to
 * a cap, then probes one more byte to tell a cut file from a whole one. Files opened for writing
 * never follow a link at the last component.
 */
#include "platform/posix/RegularFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace Posix {

namespace {

FileErrorOr<UniqueFd> OpenChecked(const char* path, int flags, mode_t mode, struct stat* info) {
    UniqueFd fd;
    do {
        fd.Reset(::open(path, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode));
    } while (!fd.Valid() && errno == EINTR);
    if (!fd.Valid()) return FileError::FromErrno();
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0) return FileError::FromErrno();
    // The descriptor is closed when fd leaves scope on this return.
    if (!S_ISREG(status.st_mode)) return FileError(S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
    if (info) *info = status;
    return fd;
}

// read() until count bytes or the end; the count read, or -1.
ssize_t ReadUpTo(int fd, char* destination, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::read(fd, destination + done, count - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        // End of file: a count below the one asked for is returned.
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

}  // namespace

FileErrorOr<UniqueFd> OpenRegularFile(const char* path, Links links, struct stat* info) {
    // Links::Refuse adds O_NOFOLLOW, so a link as the last component fails with ELOOP.
    return OpenChecked(path, O_RDONLY | (links == Links::Refuse ? O_NOFOLLOW : 0), 0, info);
}

FileErrorOr<FileBytes> ReadRegularFile(const char* path, Links links, std::size_t cap) {
    const FileErrorOr<UniqueFd> file = OpenRegularFile(path, links);
    if (!file.Ok()) return file.Error();
    return ReadOpenFile(file->Get(), cap);
}

FileErrorOr<FileBytes> ReadOpenFile(int fd, std::size_t cap) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return FileError::FromErrno();
    // The size is a hint only: the file may grow or shrink while it is read.
    const std::size_t hint = static_cast<std::size_t>(info.st_size);
    FileBytes read;
    std::string& bytes = read.bytes;
    bool ended = false;
    while (!ended && bytes.size() < cap) {
        const std::size_t left = cap - bytes.size();
        // The chunk is what the size hint still promises, at least 65536, and never past cap. For
        // a file of 100000 bytes and a large cap, the first chunk is 100000 and is filled. The
        // next chunk is 65536, and 0 bytes come back, so the read has ended.
        const std::size_t want = std::min(left, std::max<std::size_t>(hint > bytes.size() ? hint - bytes.size() : 0, 65536));
        const std::size_t before = bytes.size();
        bytes.resize(before + want);
        const ssize_t got = ReadUpTo(fd, bytes.data() + before, want);
        if (got < 0) return FileError::FromErrno();
        bytes.resize(before + static_cast<std::size_t>(got));
        // A short read means the end was reached.
        ended = static_cast<std::size_t>(got) < want;
    }
    char probe;
    // This runs only when the loop stopped at cap without reaching the end. The probe byte is
    // consumed from fd's offset.
    read.cut = !ended && ReadUpTo(fd, &probe, 1) == 1;
    return read;
}

FileErrorOr<UniqueFd> OpenRegularFileToWrite(const char* path, int flags, mode_t mode) {
    return OpenChecked(path, flags | O_NOFOLLOW, mode, nullptr);
}

}  // namespace Posix
