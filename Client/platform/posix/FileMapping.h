#pragma once
// The small POSIX layer under memory-mapped files: open, size, reserve, map, flush.
// Every descriptor is opened with O_CLOEXEC so that started programs never inherit it.
#include <cstddef>
#include <cstdint>

#include "platform/posix/FileError.h"
#include "platform/posix/UniqueFd.h"

namespace Posix {

// The fixed alignment of mapped views that start inside a file.
constexpr std::uint64_t kMapGranularity = 65536;

// Opens an existing file for reading, or (write) for reading and writing, created
// with mode 0644 when missing and never through a link. Only regular files open, and
// the open does not block.
FileErrorOr<UniqueFd> OpenFile(const char* path, bool write);
void CloseFile(int fd);
FileErrorOr<std::uint64_t> FileSize(int fd);
// Makes the file exactly size bytes long; growth reserves the blocks first, so a full
// disk is a failed call here rather than a SIGBUS on a later store into the mapping.
FileError ResizeFile(int fd, std::uint64_t size);
// Sets the last-access and last-write times to now.
FileError TouchFile(int fd);
// Reads up to length bytes at offset, retrying short reads: the count read, which is
// less than length only at the end of the file.
FileErrorOr<std::size_t> ReadAt(int fd, void* destination, std::size_t length, std::uint64_t offset);
// Writes all bytes (EIO for a write that stores nothing).
FileError WriteAll(int fd, const void* data, std::size_t length);
// Copies from's bytes from its position to its end into to.
FileError CopyAll(int from, int to);
FileError SyncFile(int fd);

// Maps [offset, offset + length) of the file, shared; offset must be a multiple of the
// page size, and length more than 0 (EINVAL).
FileErrorOr<void*> MapRange(int fd, std::uint64_t offset, std::size_t length, bool writable);
void UnmapRange(void* address, std::size_t length);
FileError FlushRange(void* address, std::size_t length);

}  // namespace Posix
