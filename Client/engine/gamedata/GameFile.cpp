/*
 * Opens one game file read-only by path, first with '\' turned into '/', then under the letter
 * case found on disk; the GameFile owns the descriptor and its destructor closes it. Reads use
 * pread at explicit offsets, so no file position is shared, and the two fadvise calls only shape
 * read-ahead.
 */
#include "engine/gamedata/GameFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/io/Path.h"
#include "platform/posix/FileQueries.h"
#include "platform/posix/RegularFile.h"

namespace Game {
namespace {

String DiskForm(const String& path) {
    String disk = path;
    Path::ReplaceChar(disk, '\\', '/');
    return disk;
}

}  // namespace

GameFile::~GameFile() {
    if (fd_ >= 0) ::close(fd_);
}

Posix::FileError GameFile::OpenExact(const String& path) {
    struct stat info {};
    Posix::FileErrorOr<Posix::UniqueFd> file = Posix::OpenRegularFile(path.CStr(), Posix::Links::Follow, &info);
    if (!file.Ok()) return file.Error();
    fd_ = file->Release();
    size_ = static_cast<std::uint64_t>(info.st_size);
    return Posix::FileError();
}

// A second Open on an already open GameFile returns false. Only ENOENT and ENOTDIR lead to case
// resolution, and the resolved path is tried only when its text differs from the path that just
// failed.
bool GameFile::Open(const String& path) {
    if (fd_ >= 0) return false;
    const String disk = DiskForm(path);
    const Posix::FileError exact = OpenExact(disk);
    if (exact.Ok()) return true;
    if (exact.Code() != ENOENT && exact.Code() != ENOTDIR) return false;
    String resolved;
    return Path::ResolveCase(disk, resolved) && !resolved.Equals(disk) && OpenExact(resolved).Ok();
}

// EINTR retries the same pread; end of file or any other error stops the loop, e.g. 100 bytes
// asked at offset 950 of a 1000-byte file give 50.
std::size_t GameFile::ReadAt(std::uint64_t offset, void* destination, std::size_t length) {
    auto* out = static_cast<unsigned char*>(destination);
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd_, out + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

void GameFile::AdviseSequential() { ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL); }

void GameFile::Prefetch(std::uint64_t offset, std::uint64_t length) {
    ::posix_fadvise(fd_, static_cast<off_t>(offset), static_cast<off_t>(length), POSIX_FADV_WILLNEED);
}

bool IsGameFolder(const String& path) {
    const String disk = DiskForm(path);
    if (Posix::Exists(disk.Std(), Posix::Links::Follow)) return Posix::IsFolder(disk.Std(), Posix::Links::Follow);
    String resolved;
    return Path::ResolveCase(disk, resolved) && Posix::IsFolder(resolved.Std(), Posix::Links::Follow);
}

}  // namespace Game
