/*
 * Opens a settings file once and, only when the process runs with effective uid 0, hands that same
 * descriptor to JudgeSettingsFile before anything is read. A fault found there becomes EPERM.
 * ReadSettingsFile reads through the descriptor that OpenSettingsFile returns, and
 * FindSettingsFileOthersCanChange runs the same open over a list of paths.
 */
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
    // A result that fills the whole buffer may have been cut short, and one not beginning with '/'
    // names no path from root, so in either case the given path stands instead.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer || buffer[0] != '/') return path;
    return std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace

FileErrorOr<UniqueFd> OpenSettingsFile(const std::string& path, std::optional<TreeFault>* fault) {
    if (fault) fault->reset();
    FileErrorOr<UniqueFd> file = OpenRegularFile(path.c_str(), Links::Follow);
    if (!file.Ok() || ::geteuid() != 0) return file;
    std::optional<TreeFault> found = JudgeSettingsFile(file->Get(), path);
    if (!found) return file;
    // The fault names the file the kernel says the descriptor holds, so a path reached through
    // links is reported as the file that was judged.
    found->path = NameFromRoot(file->Get(), path);
    if (fault) *fault = std::move(found);
    return FileError(EPERM);
}

FileErrorOr<FileBytes> ReadSettingsFile(const std::string& path, std::size_t cap) {
    const FileErrorOr<UniqueFd> file = OpenSettingsFile(path);
    if (!file.Ok()) return file.Error();
    return ReadOpenFile(file->Get(), cap);
}

std::optional<TreeFault> FindSettingsFileOthersCanChange(const std::vector<std::string>& paths) {
    if (::geteuid() != 0) return std::nullopt;
    for (const std::string& path : paths) {
        std::optional<TreeFault> fault;
        const FileErrorOr<UniqueFd> file = OpenSettingsFile(path, &fault);
        if (file.Ok()) continue;
        if (fault) return fault;
        // Nothing is read from a name that holds no regular file.
        const int error = file.Error().Code();
        if (error == ENOENT || error == ENOTDIR || error == EISDIR || error == EINVAL) continue;
        // Any other open error means the file could not be checked, so it is reported with the
        // given path and that error.
        return TreeFault{path, 0, 0, file.Error()};
    }
    return std::nullopt;
}

}  // namespace Posix
