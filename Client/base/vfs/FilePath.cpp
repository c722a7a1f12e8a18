/*
 * Splits a path against a root into a forward-slash key and an inside flag, fills FileStat from
 * disk information, and holds the process-wide file system pointer behind a mutex.
 */
#include "base/vfs/FilePath.h"

#include <mutex>

#include "base/io/FileInfo.h"
#include "base/io/Path.h"
#include "base/vfs/IVFS.h"

namespace NVFS {

RelativePath MakeRelative(const String& path, const String& root) {
    RelativePath result;
    // An empty root keeps every path outside.
    if (root.IsEmpty()) {
        Path::ToForwardSlashes(result.path, path);
        return result;
    }
    if (path.Length() >= root.Length() && Path::Equal(path.CStr(), root.Length(), root.CStr(), root.Length())) {
        Path::ToForwardSlashes(result.path, path.Substr(root.Length()));
        result.inside = true;
        return result;
    }
    // A drive-letter path such as "C:\x" that does not start with the root stays outside.
    if (path.Length() > 2 && path[1] == ':' && Path::IsSeparator(path[2])) {
        Path::ToForwardSlashes(result.path, path);
        return result;
    }
    // Any other path counts as relative to the root, with one leading separator dropped: "/data/a"
    // gives "data/a", inside.
    Path::ToForwardSlashes(result.path, (!path.IsEmpty() && Path::IsSeparator(path[0])) ? String(path.Substr(1)) : path);
    result.inside = true;
    return result;
}

bool StatDiskFile(const String& path, FileStat* out) {
    Path::FileInfo info;
    if (!Path::GetFileInfo(path, info) || !info.isRegular) return false;
    if (out) {
        out->flags = 0;
        out->size = info.size;
        out->created = info.createdDos;
        out->modified = info.modifiedDos;
        out->accessed = info.accessedDos;
    }
    return true;
}

namespace {
std::mutex& GlobalLock() {
    static std::mutex lock;
    return lock;
}
RefPtr<IVFS>& GlobalSlot() {
    static RefPtr<IVFS> slot;
    return slot;
}
}  // namespace

void SetGlobalVFS(IVFS* vfs) {
    // The previous value is released only after the lock is dropped, so any destructor it runs
    // does not hold GlobalLock.
    RefPtr<IVFS> old;
    {
        std::lock_guard<std::mutex> guard(GlobalLock());
        old = GlobalSlot();
        GlobalSlot() = vfs;
    }
}

RefPtr<IVFS> GetGlobalVFS() {
    std::lock_guard<std::mutex> guard(GlobalLock());
    return GlobalSlot();
}

}  // namespace NVFS
