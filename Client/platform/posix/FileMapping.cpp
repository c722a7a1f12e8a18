/*
 * Wraps the POSIX calls under memory-mapped files, each answering a FileError or FileErrorOr taken
 * from errno at the step that failed. A caller opens a file, sizes it with ResizeFile, maps ranges
 * with MapRange, may flush them with FlushRange, unmaps them with UnmapRange and closes the
 * descriptor.
 */
#include "platform/posix/FileMapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/posix/RegularFile.h"

namespace Posix {

namespace {

// errno is read only on failure, so this must come right after the call it judges, before anything
// else can change errno.
FileError Outcome(bool done) { return done ? FileError() : FileError::FromErrno(); }

}  // namespace

FileErrorOr<UniqueFd> OpenFile(const char* path, bool write) {
    // A file written is never reached through a link; a file read may be.
    return write ? OpenRegularFileToWrite(path, O_RDWR | O_CREAT, 0644) : OpenRegularFile(path, Links::Follow);
}

void CloseFile(int fd) {
    if (fd >= 0) ::close(fd);
}

FileErrorOr<std::uint64_t> FileSize(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return FileError::FromErrno();
    return static_cast<std::uint64_t>(info.st_size);
}

FileError ResizeFile(int fd, std::uint64_t size) {
    const FileErrorOr<std::uint64_t> current = FileSize(fd);
    if (!current.Ok()) return current.Error();
    // off_t is signed: a size beyond INT64_MAX would turn negative in the casts below.
    if (size > static_cast<std::uint64_t>(INT64_MAX)) return FileError(EFBIG);
    if (size > *current) {
        // Only the new tail is reserved: growing 100 to 4196 bytes reserves 4096 bytes from offset
        // 100. posix_fallocate returns its error rather than setting errno.
        const int error = ::posix_fallocate(fd, static_cast<off_t>(*current), static_cast<off_t>(size - *current));
        // File systems without fallocate support still get the size; the rest fail here.
        if (error != 0 && error != EOPNOTSUPP && error != EINVAL) return FileError(error);
    }
    return Outcome(::ftruncate(fd, static_cast<off_t>(size)) == 0);
}

FileError TouchFile(int fd) { return Outcome(::futimens(fd, nullptr) == 0); }

FileErrorOr<std::size_t> ReadAt(int fd, void* destination, std::size_t length, std::uint64_t offset) {
    auto* out = static_cast<unsigned char*>(destination);
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd, out + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return FileError::FromErrno();
        // 0 is the end of the file: the count so far is returned, which may be 0.
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

FileError WriteAll(int fd, const void* data, std::size_t length) {
    const auto* in = static_cast<const unsigned char*>(data);
    while (length > 0) {
        const ssize_t put = ::write(fd, in, length);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return FileError::FromErrno();
        // A write that stores nothing would otherwise loop forever.
        if (put == 0) return FileError(EIO);
        in += put;
        length -= static_cast<std::size_t>(put);
    }
    return FileError();
}

FileError CopyAll(int from, int to) {
    // The buffer is 1 MiB. A failed read or write returns at once and leaves to holding only the
    // bytes copied so far.
    std::vector<unsigned char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return FileError::FromErrno();
        if (got == 0) return FileError();
        if (const FileError error = WriteAll(to, buffer.data(), static_cast<std::size_t>(got)); !error.Ok())
            return error;
    }
}

FileError SyncFile(int fd) { return Outcome(::fdatasync(fd) == 0); }

FileErrorOr<void*> MapRange(int fd, std::uint64_t offset, std::size_t length, bool writable) {
    if (length == 0) return FileError(EINVAL);
    const int protection = writable ? (PROT_READ | PROT_WRITE) : PROT_READ;
    void* view = ::mmap(nullptr, length, protection, MAP_SHARED, fd, static_cast<off_t>(offset));
    if (view == MAP_FAILED) return FileError::FromErrno();
    return view;
}

void UnmapRange(void* address, std::size_t length) {
    if (address && length) ::munmap(address, length);
}

FileError FlushRange(void* address, std::size_t length) {
    // A null address or a zero length is nothing to flush and counts as success.
    return Outcome(!address || !length || ::msync(address, length, MS_SYNC) == 0);
}

}  // namespace Posix
