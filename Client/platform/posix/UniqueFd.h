#pragma once
// A descriptor with one owner, closed when the owner goes: moved, never copied. The
// walks from "/", the moves, the new folders and the deletions of this folder hold
// their descriptors in it.
//
//   Posix::UniqueFd folder(::openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
//   if (!folder.Valid()) return Posix::FileError::FromErrno();
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace Posix {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.fd_, -1));
        return *this;
    }

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    // Hands the descriptor to a holder outside this folder, which closes it; -1 after.
    int Release() { return std::exchange(fd_, -1); }
    // Closes the descriptor held (errno is kept) and holds fd instead.
    void Reset(int fd = -1) {
        if (fd_ >= 0) {
            const int saved = errno;
            ::close(fd_);
            errno = saved;
        }
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

}  // namespace Posix
