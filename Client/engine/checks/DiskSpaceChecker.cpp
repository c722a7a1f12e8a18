/*
 * Decides whether a folder, or its nearest existing ancestor, has more free bytes than asked. It
 * measures through a function given at creation, and MeasureFreeBytes provides a statvfs-based
 * one.
 */
#include "engine/checks/DiskSpaceChecker.h"

#include <sys/statvfs.h>

#include "base/io/Path.h"
#include "platform/posix/FileQueries.h"

RefPtr<DiskSpaceChecker> DiskSpaceChecker::Create(const WideString& path, FreeBytes free) {
    // An empty absolute path makes every HasFreeSpace call return false.
    return RefPtr<DiskSpaceChecker>(new DiskSpaceChecker(String(MakeLongPath(path)), std::move(free)));
}

bool DiskSpaceChecker::MeasureFreeBytes(const String& folder, std::uint64_t& freeBytes) {
    struct statvfs info {};
    if (::statvfs(folder.CStr(), &info) != 0) return false;
    // Counts the blocks available to unprivileged users, multiplied by the fragment size.
    freeBytes = static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
    return true;
}

bool DiskSpaceChecker::HasFreeSpace(double bytes) const {
    if (path_.IsEmpty() || !free_) return false;
    // From the folder up to the first one that exists.
    String folder = path_;
    for (;;) {
        std::uint64_t freeBytes = 0;
        if (Posix::Exists(folder.Std(), Posix::Links::Follow)) return free_(folder, freeBytes) && static_cast<double>(freeBytes) > bytes;
        while (folder.Length() > 1 && Path::IsSeparator(folder[folder.Length() - 1])) folder.Resize(folder.Length() - 1);
        const String parent = Path::ParentPath(folder);
        // Reaching the root without finding an existing folder answers false.
        if (parent.IsEmpty() || parent.Equals(folder)) return false;
        folder = parent;
    }
}

WideString MakeLongPath(const WideString& path) {
    // Gives an empty path when the current directory is unknown.
    if (path.IsEmpty() || Path::CurrentDirectory().IsEmpty()) return WideString();
    return WideString(Path::AbsolutePath(String(path)));
}
