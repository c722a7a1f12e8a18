#include "platform/ipc/RuntimePath.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/NewFolder.h"
#include "platform/settings/UserFolders.h"

namespace {

constexpr char kFolderName[] = "brennic-launcher";
// Only root can make a folder here.
constexpr char kRootParent[] = "/run";

// $XDG_RUNTIME_DIR without trailing separators; "" when unset or not absolute.
std::string RuntimeDirVariable() {
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    if (!runtimeDir || runtimeDir[0] != '/') return std::string();
    std::string folder = runtimeDir;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string MadeFallbackFolder() {
    // A fresh home may have no cache folder yet; the base directory rules give it mode 0700.
    if (geteuid() != 0) Posix::MakeFolder(UserCacheFolder(), 0700);
    const std::string folder = FallbackRuntimeFolder();
    Posix::MakeFolder(folder, 0700);  // one that exists already is checked like any other
    return folder;
}

}  // namespace

std::string FallbackRuntimeFolder() {
    return (geteuid() == 0 ? std::string(kRootParent) : UserCacheFolder()) + "/" + kFolderName;
}

std::string OwnRuntimeFolder() {
    const std::string runtimeDir = RuntimeDirVariable();
    if (IsPrivateFolder(runtimeDir)) return runtimeDir;
    const std::string folder = MadeFallbackFolder();
    return IsPrivateFolder(folder) ? folder : std::string();
}

std::string RuntimeObjectPath(const std::string& name, const std::string& suffix) {
    const std::string folder = OwnRuntimeFolder();
    return folder.empty() ? std::string() : folder + "/" + name + "." + suffix;
}

std::string RuntimeFolderOfSession(const EnvironmentBlock& session) {
    const std::string runtimeDir = session.Get("XDG_RUNTIME_DIR");
    if (!runtimeDir.empty() && runtimeDir[0] == '/') return runtimeDir;
    std::string cache = session.Get("XDG_CACHE_HOME");
    if (cache.empty() || cache[0] != '/') {
        const std::string home = session.Get("HOME");
        cache = home.empty() ? std::string() : home + "/.cache";
    }
    return cache.empty() || cache[0] != '/' ? std::string() : cache + "/" + kFolderName;
}

bool IsPrivateFolder(const std::string& folder) {
    struct stat info {};
    // lstat: a link must not lead us into somebody else's folder.
    return !folder.empty() && lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}
