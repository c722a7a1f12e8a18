#pragma once
// A file of a torrent that the engine could not read or write, as libtorrent tells it:
// the system's error number, the file, and what was being done. A full disk (ENOSPC,
// EDQUOT) is one cause among others: a read-only file system, a folder that the
// launcher may not write, a file where a folder belongs.
#include <cerrno>

#include "base/runtime/String.h"

struct TorrentFileError {
    // The errno of the call that failed; 0 when the engine's error is not the system's.
    int code = 0;
    // The file's full path (UTF-8); empty when the error concerns no one file.
    String file;
    // What failed, in libtorrent's words ("file_open", "file_write", "mkdir", ...).
    String operation;
    // The error in the system's (or the engine's) words, for the log.
    String message;

    // No room on the disk or in the user's quota: freeing space helps.
    bool IsNoRoom() const { return code == ENOSPC || code == EDQUOT; }
};
