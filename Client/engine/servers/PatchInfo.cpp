/*
 * Writes fetched torrents to disk, each under the last component of its server name.
 */
#include "engine/servers/PatchInfo.h"

#include <cerrno>

#include "engine/servers/FetchedFiles.h"

bool PatchInfo::SaveToFolder(const WideString& folder) const {
    const WideString name = ServerFileName(torrentFile);
    // A name with no last component writes nothing and fails.
    return !name.IsEmpty() && WriteFetchedFile(folder, name, torrentBytes);
}

bool PatchInfos::Save(const WideString& folder) const {
    if (items.Empty() || folder.IsEmpty()) return false;
    return Save(folder, *DiskSpaceChecker::Create(folder));
}

bool PatchInfos::Save(const WideString& folder, const IDiskSpaceChecker& checker, int* error) const {
    if (items.Empty() || folder.IsEmpty()) {
        // An empty list or folder is reported as EINVAL.
        if (error) *error = EINVAL;
        return false;
    }
    for (const RefPtr<PatchInfo>& patch : items) {
        // Torrents written before a failing one are left in the folder.
        if (!SaveWithSpaceCheck(patch->torrentBytes, folder, ServerFileName(patch->torrentFile), checker, error)) {
            return false;
        }
    }
    return true;
}
