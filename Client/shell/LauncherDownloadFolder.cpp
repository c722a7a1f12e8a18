/*
 * Recognizes a folder as a launcher download of the effective user: its name has the download
 * pattern's length and begins with the pattern's text before the first 'X', the folder is a
 * directory the user owns, and it holds a regular file of the user's, named by the string table's
 * torrent name. LauncherDownloadOf tries the executable's folder, then that folder's parent, and
 * returns the first that passes, or an empty string.
 */
#include "shell/LauncherDownloadFolder.h"

#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "base/io/Path.h"
#include "base/runtime/StrUtil.h"
#include "shell/resources/StringIds.h"
#include "shell/resources/StringTable.h"

namespace {

// A pattern without an 'X' keeps its whole text as the prefix, so only the exact pattern matches.
bool HasDownloadName(std::string_view name) {
    const std::string_view pattern(kLauncherDownloadPattern);
    const std::string_view prefix = pattern.substr(0, pattern.find('X'));
    return name.size() == pattern.size() && name.substr(0, prefix.size()) == prefix;
}

// lstat: a link is a name of its own, never what it points to.
bool IsOwned(const std::string& path, bool folder) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || info.st_uid != ::geteuid()) return false;
    return folder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
}

}  // namespace

bool IsOwnLauncherDownload(const std::string& folder) {
    const String path = Path::WithoutTrailingSlashes(String(folder.c_str()));
    // Trailing slashes go first, so "/a/b/" is judged by "b"; an empty path or "/" is refused
    // before any file is examined.
    if (path.IsEmpty() || path.Equals("/") || !HasDownloadName(Path::LastComponent(path).View())) return false;
    const std::string torrent = StrUtil::ToNarrow(LoadResString(StringId::LauncherTorrentName)).Std();
    // An empty torrent name refuses every folder.
    return !torrent.empty() && IsOwned(path.Std(), true) && IsOwned(path.Std() + "/" + torrent, false);
}

std::string LauncherDownloadOf(const std::string& ownPath) {
    const String ownFolder = Path::FolderOf(String(ownPath.c_str()));
    for (const std::string& candidate : {ownFolder.Std(), Path::FolderOf(ownFolder).Std()})
        if (!candidate.empty() && IsOwnLauncherDownload(candidate)) return candidate;
    return std::string();
}
