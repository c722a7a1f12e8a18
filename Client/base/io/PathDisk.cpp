// Path helpers that ask the file system.
#include "base/io/Path.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/posix/FileQueries.h"
#include "platform/posix/FolderListing.h"
#include "platform/posix/UniqueFd.h"

namespace Path {

String CurrentDirectory() {
    char buffer[1024];
    // A path longer than the 1024-byte buffer makes getcwd fail, which gives the empty result.
    return ::getcwd(buffer, sizeof buffer) ? String(buffer) : String("");
}

String TempPath() {
    const char* folder = std::getenv("TMPDIR");
    String result(folder && *folder ? folder : "/tmp/");
    EnsureTrailingSeparator(result, '/');
    return result;
}

String TempFileName(const String& folder, const char* prefix) {
    String pattern(folder.IsEmpty() ? String("./") : folder);
    EnsureTrailingSeparator(pattern, '/');
    pattern.Append(prefix);
    pattern.Append("XXXXXX");
    // mkstemp replaces the six X's in place and creates the file, so pattern then holds the final
    // path. Only the descriptor is closed; the empty file stays.
    const int fd = ::mkstemp(pattern.Data());
    if (fd < 0) return String("");
    ::close(fd);
    return pattern;
}

namespace {
// The entry of folder whose name equals name ignoring ASCII case (of several, the first
// by name); false when none.
bool FindStoredName(const String& folder, const String& name, String& stored) {
    const Posix::UniqueFd dir(::open(folder.IsEmpty() ? "." : folder.CStr(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.Valid()) return false;
    const Posix::FileErrorOr<std::vector<Posix::ListedEntry>> entries = Posix::ListFolder(dir.Get());
    if (!entries.Ok()) return false;
    for (const Posix::ListedEntry& entry : *entries) {
        // strcasecmp ignores only ASCII letter case, and the first match in ListFolder's order
        // wins.
        if (::strcasecmp(entry.name.c_str(), name.CStr()) == 0) {
            stored = entry.name.c_str();
            return true;
        }
    }
    return false;
}

// Anything at all is at path, a link that leads nowhere too.
bool Exists(const String& path) { return Posix::Exists(path.Std(), Posix::Links::Refuse); }
}  // namespace

bool ResolveCase(const String& path, String& out) {
    if (path.IsEmpty()) return false;
    // A path that exists as written is returned unchanged, without listing any folder.
    if (Exists(path)) {
        out = path;
        return true;
    }
    String resolved;
    std::size_t i = 0;
    while (i < path.Length() && IsSeparator(path[i])) resolved.PushBack(path[i++]);
    while (i < path.Length()) {
        std::size_t end = i;
        while (end < path.Length() && !IsSeparator(path[end])) ++end;
        const String name = path.Substr(i, end - i);
        String candidate = resolved + name;
        // The components "." and "..", and any that exist as typed, are kept. Only a missing
        // component is looked up by case in the folder resolved so far. For /home/Data/x with
        // /home/data on disk, "Data" is missing, the listing of /home/ gives "data", and
        // resolution goes on from /home/data.
        if (!name.Equals(".") && !name.Equals("..") && !Exists(candidate)) {
            String stored;
            if (!FindStoredName(resolved, name, stored)) return false;
            candidate = resolved + stored;
        }
        resolved = candidate;
        while (end < path.Length() && IsSeparator(path[end])) resolved.PushBack(path[end++]);
        i = end;
    }
    out = resolved;
    return true;
}

String ProperCase(const String& path, char sep) {
    String resolved;
    if (!ResolveCase(path, resolved)) return path;
    if (sep != '/') ReplaceChar(resolved, '/', sep);
    return resolved;
}

String AbsolutePath(const String& path) {
    const char sep = LastSeparator(path);
    // The trailing separator is noted before normalizing and put back on the result.
    const bool trailing = !path.IsEmpty() && IsSeparator(path[path.Length() - 1]);
    String full(path);
    // A relative or empty path is placed under the current directory, using the separator the path
    // itself uses.
    if (path.IsEmpty() || !IsSeparator(path[0])) {
        full = CurrentDirectory();
        EnsureTrailingSeparator(full, sep);
        full.Append(path);
    }
    String result = ProperCase(Normalize(full, sep), sep);
    if (trailing) EnsureTrailingSeparator(result, sep);
    return result;
}

std::uint32_t FileTimeToDos(std::time_t time) {
    std::tm local {};
    // Times before 1980, or a failed localtime_r, give day 1, month 1, year offset 0 at 00:00.
    if (!::localtime_r(&time, &local) || local.tm_year < 80) return (0u << 25) | (1u << 21) | (1u << 16);
    if (local.tm_year > 207) return 0xFF9FBF7Du;  // 2107-12-31 23:59:58
    // The date packs the year since 1980 from bit 9 up, the month 1 to 12 in bits 5 to 8 and the
    // day in bits 0 to 4. The clock halves the seconds, so 14:30:45 packs as 14<<11 | 30<<5 | 22.
    const std::uint32_t date = static_cast<std::uint32_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                                          local.tm_mday);
    const std::uint32_t clock =
        static_cast<std::uint32_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    return (date << 16) | clock;
}

}  // namespace Path
