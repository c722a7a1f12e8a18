#include "engine/checks/ListedPlacement.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "base/io/Path.h"
#include "platform/posix/FileQueries.h"
#include "platform/posix/ParentFolder.h"

namespace Game {

namespace {

// The code the check refuses the bytes with; no file operation gives it.
constexpr Posix::FileError kRefusedBytes(EBADMSG);

// The source, in the letter case on disk when only that differs. Only the file itself:
// a link there could name anything.
bool FindSource(const String& path, String& found) {
    found = path;
    if (!Posix::Exists(found.Std(), Posix::Links::Refuse) && !Path::ResolveCase(path, found)) return false;
    return Posix::IsRegularFile(found.Std(), Posix::Links::Refuse);
}

// A read-only file is made writable by its owner; a link in its place is left as it is,
// and what it names untouched.
void MakeOwnerWritable(const String& path) {
    struct stat info {};
    if (::lstat(path.CStr(), &info) == 0 && S_ISREG(info.st_mode) && !(info.st_mode & S_IWUSR))
        ::fchmodat(AT_FDCWD, path.CStr(), info.st_mode | S_IWUSR, AT_SYMLINK_NOFOLLOW);
}

// The same for the entry name in the open folder.
void MakeOwnerWritable(const Posix::ParentFolder& folder) {
    struct stat info {};
    if (::fstatat(folder.Descriptor(), folder.Name().c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode) && !(info.st_mode & S_IWUSR))
        ::fchmodat(folder.Descriptor(), folder.Name().c_str(), info.st_mode | S_IWUSR, AT_SYMLINK_NOFOLLOW);
}

Posix::ParentFolder TargetFolder(const String& root, const String& relative) {
    return Posix::ParentFolder(root.Std(), relative.Std(), Posix::ParentFolder::Missing::Create,
                               Posix::ParentFolder::Links::FollowTrusted);
}

// Whether the target's folder is open; placement tells why not. A read-only file at the
// target is made writable by its owner before it is replaced.
bool Reached(const Posix::ParentFolder& folder, Placement& placement) {
    if (!folder.Error().Ok()) {
        placement.outcome = PlacementOutcome::NoFolder;
        placement.error = folder.Error();
        return false;
    }
    MakeOwnerWritable(folder);
    return true;
}

// The check plugged into the move or the copy. A file that passed and has not changed
// since passes again without being read: a move's source is checked before its folder
// is opened, and once more just before its rename.
class RecordCheck {
public:
    RecordCheck(const Records& records, CheckGate* gate) : records_(records), gate_(gate) {}

    Posix::FileError operator()(const std::string& path) {
        const String file(path.c_str());
        if (path == passed_ && StillTheFile(file, identity_)) return Posix::FileError();
        FileIdentity identity;
        if (!IsListedFile(file, records_, &identity, gate_)) return kRefusedBytes;
        passed_ = path;
        identity_ = identity;
        return Posix::FileError();
    }

private:
    const Records& records_;
    CheckGate* gate_;
    std::string passed_;
    FileIdentity identity_;
};

}  // namespace

Placement PlaceListedFile(const PlacementOrder& order) {
    Placement placement;
    if (!FindSource(order.source, placement.source)) {
        placement.source = String();
        placement.outcome = PlacementOutcome::NoSource;
        return placement;
    }
    const std::string source = placement.source.Std();
    RecordCheck check(order.records, order.gate);
    // A move's bytes are the source's: refused, they leave the game as it was, without
    // even a folder made for them.
    if (order.kind == PlacementKind::Move) {
        MakeOwnerWritable(placement.source);
        if (!check(source).Ok()) {
            placement.outcome = PlacementOutcome::NotListed;
            return placement;
        }
    }
    const Posix::ParentFolder folder = TargetFolder(order.root, order.relative);
    if (!Reached(folder, placement)) return placement;
    const ReplacementCheck plugged = [&check](const std::string& path) { return check(path); };
    const Posix::FileError error = order.kind == PlacementKind::Move
                                       ? MoveFileReplacing(source, folder.EntryPath(), plugged)
                                       : CopyFileReplacing(source, folder.EntryPath(), order.mode, plugged);
    placement.error = error;
    placement.outcome = error.Ok()                ? PlacementOutcome::Placed
                        : error == kRefusedBytes ? PlacementOutcome::NotListed
                                                 : PlacementOutcome::Failed;
    return placement;
}

Placement PlaceEmptyFile(const String& root, const String& relative) {
    Placement placement;
    const Posix::ParentFolder folder = TargetFolder(root, relative);
    if (!Reached(folder, placement)) return placement;
    placement.error = WriteEmptyFileReplacing(folder.EntryPath());
    placement.outcome = placement.error.Ok() ? PlacementOutcome::Placed : PlacementOutcome::Failed;
    return placement;
}

}  // namespace Game
