/*
 * Replaces a file by writing a new temporary file beside the target and renaming it over the
 * target, so the target's name leads to either the old bytes or all of the new ones.
 * FileReplacement creates the temporary file with mkostemp when it is constructed and keeps the
 * first error in error_. On Commit it sets the mode, flushes, closes, renames and flushes the
 * folder; a failure at any step, or destruction without a Commit, unlinks the temporary file. The
 * free functions wrap it: one fills the descriptor through a callback, the copy streams another
 * file in, and the move renames directly or falls back to that copy across file systems. The last
 * two recognise and remove temporary files that an interrupted replacement left behind.
 */
#include "platform/posix/FileMove.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/posix/FileMapping.h"
#include "platform/posix/FileQueries.h"
#include "platform/posix/FolderListing.h"
#include "platform/posix/RegularFile.h"
#include "platform/posix/UniqueFd.h"

namespace {

// Between the target's name and what mkostemp fills in: it sets the launcher's
// temporary files apart from a player's own dot files, which the clean-up must not meet.
constexpr std::string_view kTemporaryMark = ".launcher-";
constexpr std::size_t kFilled = 6;  // mkostemp's "XXXXXX"

// For "cfg/a.cfg" this gives "cfg", for "/a.cfg" it gives "/", and for a bare "a.cfg" it gives
// ".", so the result can always be joined with "/".
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}


// A failure to flush a folder is not reported: some file systems refuse it, and the
// rename has happened by then.
void SyncFolder(const std::string& folder) {
    Posix::UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Valid()) ::fsync(dir.Get());
}

}  // namespace

using Posix::FileError;
using Posix::FileErrorOr;
using Posix::UniqueFd;

// A target that is empty or ends in "/" names no file, so EISDIR is stored, no temporary file is
// made and Descriptor() stays -1.
FileReplacement::FileReplacement(const std::string& target, mode_t mode) : target_(target), mode_(mode) {
    if (target.empty() || target.back() == '/') {
        error_ = FileError(EISDIR);
        return;
    }
    // For "cfg/Launcher.cfg" the template is "cfg/.Launcher.cfg.launcher-XXXXXX", in the target's
    // folder so that the later rename stays on one file system.
    temporary_ = FolderOf(target) + "/." + NameOf(target);
    temporary_ += kTemporaryMark;
    temporary_.append(kFilled, 'X');
    // mkostemp creates with O_EXCL: the bytes land in a file of our own, never through a link.
    fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        error_ = FileError::FromErrno();
        temporary_.clear();
    }
}

FileReplacement::~FileReplacement() { Discard(); }

// Only the first failure is kept, and an Ok argument becomes EIO, so any call to Fail makes Commit
// fail.
void FileReplacement::Fail(FileError error) {
    if (error_.Ok()) error_ = error.Ok() ? FileError(EIO) : error;
}

void FileReplacement::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) Posix::RemoveFile(temporary_);
    temporary_.clear();
}

FileError FileReplacement::Commit() { return Place(false); }

FileErrorOr<UniqueFd> FileReplacement::CommitKeepingOpen() {
    if (const FileError error = Place(true); !error.Ok()) return error;
    // Setting fd_ to -1 stops the destructor's Discard from closing the descriptor that the caller
    // now owns.
    return UniqueFd(std::exchange(fd_, -1));
}

// Each step runs only while every earlier one succeeded. Mode and data reach the disk before the
// rename, so the name never leads to bits or bytes still held in memory. fchmod sets exactly
// mode_, whatever bits mkostemp created the file with. A second Commit after a successful one
// finds fd_ at -1 and fails with EBADF.
FileError FileReplacement::Place(bool keepOpen) {
    FileError error = error_;
    if (error.Ok() && fd_ < 0) error = FileError(EBADF);
    if (error.Ok() && ::fchmod(fd_, mode_) != 0) error = FileError::FromErrno();
    if (error.Ok() && ::fsync(fd_) != 0) error = FileError::FromErrno();
    // The close may be the first to tell of a failed write.
    if (error.Ok() && !keepOpen && ::close(std::exchange(fd_, -1)) != 0) error = FileError::FromErrno();
    if (error.Ok() && ::rename(temporary_.c_str(), target_.c_str()) != 0) error = FileError::FromErrno();
    if (!error.Ok()) {
        // The error is stored so that Error() reports it; Discard then closes and unlinks the
        // temporary file, and the target keeps its old content.
        error_ = error;
        Discard();
        return error;
    }
    // The temporary name now belongs to the target, so Discard must not remove it.
    temporary_.clear();
    SyncFolder(FolderOf(target_));
    return FileError();
}

mode_t ReplacedFileMode(const std::string& target, mode_t fallback) {
    struct stat info {};
    // lstat makes a link at target yield fallback; masking keeps only the nine permission bits, so
    // 04755 becomes 0755.
    if (::lstat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 0777;
    return fallback & 0777;
}

FileError ReplaceFileThrough(const std::string& target, mode_t mode, const std::function<FileError(int fd)>& fill) {
    FileReplacement file(target, mode);
    if (file.Descriptor() >= 0) {
        if (const FileError error = fill(file.Descriptor()); !error.Ok()) file.Fail(error);
    }
    return file.Commit();
}

FileError ReplaceFileWithBytes(const std::string& target, const void* data, std::size_t size, mode_t mode) {
    return ReplaceFileThrough(target, mode, [&](int fd) { return Posix::WriteAll(fd, data, size); });
}

FileError WriteEmptyFileReplacing(const std::string& target) {
    return ReplaceFileThrough(target, 0644, [](int) { return FileError(); });
}

FileErrorOr<UniqueFd> OpenFreshFileReplacing(const std::string& target, mode_t mode) {
    FileReplacement file(target, mode);
    return file.CommitKeepingOpen();
}

FileError CopyFileReplacing(const std::string& source, const std::string& target, CopyMode mode) {
    return CopyFileReplacing(source, target, mode, ReplacementCheck());
}

FileError CopyFileReplacing(const std::string& source, const std::string& target, CopyMode mode,
                            const ReplacementCheck& check) {
    struct stat info {};
    const FileErrorOr<UniqueFd> in = Posix::OpenRegularFile(source.c_str(), Posix::Links::Refuse, &info);
    if (!in.Ok()) return in.Error();
    FileReplacement file(target, mode.For(info.st_mode));
    if (file.Descriptor() >= 0) {
        if (const FileError error = Posix::CopyAll(in->Get(), file.Descriptor()); !error.Ok()) {
            file.Fail(error);
        } else if (check) {
            if (const FileError refused = check(file.TemporaryPath()); !refused.Ok()) file.Fail(refused);
        }
    }
    return file.Commit();
}

FileError MoveFileReplacing(const std::string& source, const std::string& target) {
    return MoveFileReplacing(source, target, ReplacementCheck());
}

FileError MoveFileReplacing(const std::string& source, const std::string& target, const ReplacementCheck& check) {
    {
        const FileErrorOr<UniqueFd> file = Posix::OpenRegularFile(source.c_str(), Posix::Links::Refuse);
        if (!file.Ok()) return file.Error();
        if (::fsync(file->Get()) != 0) return FileError::FromErrno();
    }
    if (check) {
        if (const FileError refused = check(source); !refused.Ok()) return refused;
    }
    if (::rename(source.c_str(), target.c_str()) == 0) {
        SyncFolder(FolderOf(target));
        return FileError();
    }
    // EXDEV means that source and target are on different file systems; any other rename failure
    // is returned as it is.
    if (errno != EXDEV) return FileError::FromErrno();
    // Across file systems the bytes that land are a copy's: the check looks at them.
    if (const FileError error = CopyFileReplacing(source, target, CopyMode::OfSource(), check); !error.Ok())
        return error;
    // The copy is in place: a source that stays behind costs only space.
    Posix::RemoveFile(source);
    return FileError();
}

bool IsReplacementTemporaryName(std::string_view name) {
    // ".", at least one character of the target's name, the mark, then the filled part.
    if (name.size() < 2 + kTemporaryMark.size() + kFilled || name.front() != '.') return false;
    const std::string_view tail = name.substr(name.size() - kTemporaryMark.size() - kFilled);
    if (tail.substr(0, kTemporaryMark.size()) != kTemporaryMark) return false;
    for (const char c : tail.substr(kTemporaryMark.size())) {
        const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alphanumeric) return false;
    }
    return true;
}

int RemoveLeftReplacements(const std::string& folder) {
    const UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir.Valid()) return 0;
    const FileErrorOr<std::vector<Posix::ListedEntry>> entries = Posix::ListFolder(dir.Get());
    if (!entries.Ok()) return 0;
    int removed = 0;
    for (const Posix::ListedEntry& entry : *entries) {
        // The listed kind may be out of date, so fstatat, without following links, checks again
        // that a regular file owned by the effective user is there.
        if (entry.kind != Posix::ListedEntry::Kind::File || !IsReplacementTemporaryName(entry.name)) continue;
        struct stat info {};
        if (::fstatat(dir.Get(), entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != ::geteuid())
            continue;
        // The unlink is made relative to dir, so renaming the folder's path in the meantime cannot
        // redirect it; a failed unlink is not counted.
        if (::unlinkat(dir.Get(), entry.name.c_str(), 0) == 0) ++removed;
    }
    return removed;
}
