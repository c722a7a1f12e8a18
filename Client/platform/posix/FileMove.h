#pragma once
// Putting a file in place so that a crash leaves the old file or the new one, never a
// part of one: the bytes go to a new temporary file in the target's folder, reach the
// disk, and the temporary file is renamed over the target; the rename reaches the disk
// through a flush of the folder. Each operation answers a Posix::FileError, and a
// failure leaves the old target as it was and no temporary file behind.
//
// The launcher may run as root over folders the player can write, so nothing here is
// reached through a link: the temporary file is created under a fresh name (O_EXCL),
// the rename replaces a link at the target's name instead of following it, and a
// source to copy is opened without following a link and without blocking.
//
//   FileReplacement file(target, ReplacedFileMode(target, 0644));
//   if (file.Descriptor() < 0) return file.Error();
//   if (const Posix::FileError error = Posix::WriteAll(file.Descriptor(), data, size); !error.Ok()) file.Fail(error);
//   return file.Commit();
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/posix/FileError.h"
#include "platform/posix/UniqueFd.h"

// One new file on its way to target. The temporary file exists from construction; it
// replaces target on Commit, or is removed when the object goes without one.
class FileReplacement {
public:
    // mode: the permission bits the new file ends with (umask does not apply).
    FileReplacement(const std::string& target, mode_t mode);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // The temporary file's descriptor, or -1 when it could not be created (Error says why).
    int Descriptor() const { return fd_; }
    // The temporary file's name, for a reader that must open it again by name; the open
    // must not follow a link there.
    const std::string& TemporaryPath() const { return temporary_; }
    Posix::FileError Error() const { return error_; }
    // Marks the new file as bad: Commit then fails with error (EIO when error is Ok) and
    // leaves target alone. The first error marked stays.
    void Fail(Posix::FileError error);

    // Flushes the new file, renames it over target and flushes the folder.
    Posix::FileError Commit();
    // Commit, handing the descriptor over open instead of closing it (for a file written
    // on after it is in place, like a log).
    Posix::FileErrorOr<Posix::UniqueFd> CommitKeepingOpen();

private:
    Posix::FileError Place(bool keepOpen);
    void Discard();

    std::string target_;
    std::string temporary_;
    mode_t mode_;
    int fd_ = -1;
    Posix::FileError error_;
};

// The permission bits a rewritten file keeps: those of the regular file now at target
// (never of a link's target), else fallback. Set-user-ID, set-group-ID and sticky bits
// are never kept: a root-owned copy of a player's file must not carry them.
mode_t ReplacedFileMode(const std::string& target, mode_t fallback);

// Replaces target with a file that fill writes into the descriptor it is given.
Posix::FileError ReplaceFileThrough(const std::string& target, mode_t mode,
                                    const std::function<Posix::FileError(int fd)>& fill);
// Replaces target with size bytes.
Posix::FileError ReplaceFileWithBytes(const std::string& target, const void* data, std::size_t size, mode_t mode);
// An empty file at target, replacing what was there.
Posix::FileError WriteEmptyFileReplacing(const std::string& target);
// A new empty file at target, replacing what was there, left open for writing.
Posix::FileErrorOr<Posix::UniqueFd> OpenFreshFileReplacing(const std::string& target, mode_t mode);

// The permission bits of a copy: the source's (without the bits ReplacedFileMode
// drops), with extra ones added; or fixed ones.
struct CopyMode {
    static CopyMode OfSource(mode_t extra = 0) { return CopyMode{true, extra}; }
    static CopyMode Fixed(mode_t mode) { return CopyMode{false, mode}; }
    mode_t For(mode_t sourceMode) const { return fromSource ? ((sourceMode & 0777) | bits) : bits; }

    bool fromSource;
    mode_t bits;
};

// A copy of the regular file source (not a link, not a FIFO or a device: EISDIR for a
// folder, ELOOP for a link, EINVAL for the rest) through a temporary file in target's
// folder, renamed over target; source stays.
Posix::FileError CopyFileReplacing(const std::string& source, const std::string& target,
                                   CopyMode mode = CopyMode::OfSource());

// What the bytes that are to take target's name must pass before they do, looked at
// where they are: a copy's temporary file, or the file a move renames. The bytes looked
// at are the ones that stay. Ok lets them go on; anything else is the error the
// replacement fails with, target left as it was.
using ReplacementCheck = std::function<Posix::FileError(const std::string& path)>;
// CopyFileReplacing with the check between the copy and the rename.
Posix::FileError CopyFileReplacing(const std::string& source, const std::string& target, CopyMode mode,
                                   const ReplacementCheck& check);

// rename() over target after flushing source; across file systems, a copy through a
// temporary file in target's folder, then source is removed. A link as source is
// refused (ELOOP).
Posix::FileError MoveFileReplacing(const std::string& source, const std::string& target);
// MoveFileReplacing with the check: on source itself once flushed, just before the
// rename, and across file systems on the copy too, before it is renamed. A source the
// check refuses stays where it is.
Posix::FileError MoveFileReplacing(const std::string& source, const std::string& target,
                                   const ReplacementCheck& check);

// Whether name is one that a replacement gives its temporary file: ".", the target's
// name, ".launcher-" and the six letters or digits that mkostemp fills in
// (".Launcher.cfg.launcher-q1W2e3"). Nothing else: a player's ".bashrc.backup" is not one.
bool IsReplacementTemporaryName(std::string_view name);
// Removes from folder what replacements cut short (a crash, a kill, a power cut) left
// there: the regular files of this user named as IsReplacementTemporaryName says, each
// unlinked through a descriptor of the folder, which is opened without following a link.
// Links, folders and everything else stay. The number of files removed.
int RemoveLeftReplacements(const std::string& folder);
