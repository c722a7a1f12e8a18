/*
 * Records which files below the game folder this process has mapped. List resolves the folder,
 * then takes the running executable and every path in /proc/self/maps that lies below it. It
 * stores each one once, as a lower-cased relative path with '/' separators and no repeated
 * slashes. Contains normalises its argument the same way and compares linearly, so lookups ignore
 * letter case and the difference between '\' and '/'. List clears the previous set first, and a
 * folder that cannot be resolved leaves the set empty.
 */
#include "engine/checks/LoadedModules.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/io/Path.h"
#include "base/runtime/StrUtil.h"
#include "platform/posix/FileQueries.h"

namespace Game {
namespace {

// The resolved path; "" when there is none.
String RealPath(const String& path) {
    const Posix::FileErrorOr<std::string> resolved = Posix::ResolvedPath(path.Std());
    return resolved.Ok() ? String(resolved->c_str()) : String();
}

}  // namespace

String LoadedModules::Normalise(const String& relativePath) {
    String out;
    for (char c : relativePath.View()) {
        if (c == '\\') c = '/';
        // This drops leading slashes and collapses runs of them; for example, "\Bin//Game.EXE"
        // becomes "bin/game.exe".
        if (c == '/' && (out.IsEmpty() || out[out.Length() - 1] == '/')) continue;
        out.PushBack(StrUtil::ToLower(c));
    }
    return out;
}

void LoadedModules::AddIfInside(const String& root, const String& path) {
    // The byte-wise prefix test works because root ends in '/': "/game2/x" does not match
    // "/game/", and the folder itself fails the length test.
    if (path.Length() <= root.Length() || std::memcmp(path.CStr(), root.CStr(), root.Length()) != 0) return;
    const String relative = Normalise(path.Substr(root.Length()));
    // The same file shows up in several mapped regions, so repeats are dropped here.
    for (const String& known : paths_) {
        if (known.Equals(relative)) return;
    }
    paths_.PushBack(relative);
}

void LoadedModules::List(const String& folder) {
    paths_.Clear();
    String root = RealPath(folder);
    if (root.IsEmpty()) return;
    // The trailing '/' makes the prefix test match only whole folder names.
    if (root[root.Length() - 1] != '/') root.PushBack('/');

    const String exe = RealPath("/proc/self/exe");
    if (!exe.IsEmpty()) AddIfInside(root, exe);

    // The "e" mode is glibc's close-on-exec flag, so a started program does not inherit this
    // descriptor.
    FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps) return;
    char* line = nullptr;
    std::size_t capacity = 0;
    ssize_t length;
    while ((length = ::getline(&line, &capacity, maps)) > 0) {
        // "start-end perms offset dev inode   /path": the path starts at the first '/'.
        char* path = std::strchr(line, '/');
        if (!path) continue;
        std::size_t pathLength = std::strcspn(path, "\n");
        static const char kDeleted[] = " (deleted)";
        const std::size_t deletedLength = sizeof kDeleted - 1;
        // The kernel marks a mapping whose file has since been removed with " (deleted)";
        // stripping the mark lets that path still count.
        if (pathLength > deletedLength && std::memcmp(path + pathLength - deletedLength, kDeleted, deletedLength) == 0) {
            pathLength -= deletedLength;
        }
        AddIfInside(root, String(std::string_view(path, pathLength)));
    }
    std::free(line);
    std::fclose(maps);
}

bool LoadedModules::Contains(const String& relativePath) const {
    const String wanted = Normalise(relativePath);
    for (const String& known : paths_) {
        if (known.Equals(wanted)) return true;
    }
    return false;
}

}  // namespace Game
