#include "platform/posix/SettingsFile.h"

#include <unistd.h>

#include <cerrno>
#include <climits>

namespace Posix {

namespace {

// The name of what fd holds, from "/" and without links; path when the kernel cannot tell.
std::string NameFromRoot(int fd, const std::string& path) {
    char buffer[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), buffer, sizeof buffer);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer || buffer[0] != '/') return path;
    return std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace

int OpenSettingsFile(const std::string& path, std::optional<TreeFault>* fault) {
    if (fault) fault->reset();
    const int fd = OpenRegularFile(path.c_str(), Links::Follow);
    if (fd < 0 || ::geteuid() != 0) return fd;
    std::optional<TreeFault> found = JudgeSettingsFile(fd, path);
    if (!found) return fd;
    found->path = NameFromRoot(fd, path);
    ::close(fd);
    if (fault) *fault = std::move(found);
    errno = EPERM;
    return -1;
}

ReadOutcome ReadSettingsFile(const std::string& path, std::size_t cap, std::string& bytes) {
    bytes.clear();
    const int fd = OpenSettingsFile(path);
    if (fd < 0) return ReadOutcome::Failed;
    const ReadOutcome outcome = ReadOpenFile(fd, cap, bytes);
    ::close(fd);
    return outcome;
}

std::optional<TreeFault> FindSettingsFileOthersCanChange(const std::vector<std::string>& paths) {
    if (::geteuid() != 0) return std::nullopt;
    for (const std::string& path : paths) {
        std::optional<TreeFault> fault;
        const int fd = OpenSettingsFile(path, &fault);
        if (fd >= 0) {
            ::close(fd);
            continue;
        }
        if (fault) return fault;
        // Nothing is read from a name that holds no regular file.
        if (errno == ENOENT || errno == ENOTDIR || errno == EISDIR || errno == EINVAL) continue;
        return TreeFault{path, 0, 0, errno};
    }
    return std::nullopt;
}

}  // namespace Posix
