/*
 * Saves the fetched repair set's buffers as files in a folder: each Save method picks one buffer
 * and its file name and passes them to SaveToFolder, which checks its arguments and leaves the
 * space check and the write to SaveWithSpaceCheck.
 */
#include "engine/servers/RipPatchInfo.h"

#include <cerrno>

#include "engine/servers/FetchedFiles.h"

bool RipPatchInfo::SaveRipTorrent(const WideString& folder, int* error) const {
    return SaveToFolder(ripTorrentBytes, folder, ServerFileName(ripTorrentName), error);
}

bool RipPatchInfo::SaveLauncherTorrent(const WideString& folder, int* error) const {
    return SaveToFolder(launcherTorrentBytes, folder, ServerFileName(launcherTorrentName), error);
}

// No error pointer is passed, so a caller learns only that the save failed, not why.
bool RipPatchInfo::SaveVersionFile(const WideString& folder, const WideString& name) const {
    return SaveToFolder(versionFileBytes, folder, name);
}

bool RipPatchInfo::SaveToFolder(const ByteVector& bytes, const WideString& folder, const WideString& name,
                                int* error) {
    // An empty folder or name writes nothing and reports EINVAL.
    if (folder.IsEmpty() || name.IsEmpty()) {
        if (error) *error = EINVAL;
        return false;
    }
    return SaveWithSpaceCheck(bytes, folder, name, *DiskSpaceChecker::Create(folder), error);
}
