/*
 * Prepares and starts the payment updater from files shipped beside the game. Prepare creates
 * bin/ePay, fills it through CopyMissingFiles with the files of bin/ePay_original that it lacks,
 * and returns the updater's path only when that path is an executable regular file. Launch then
 * spawns the updater for the player and hands the child to the reaper, without waiting for it to
 * end.
 */
#include "workflow/game/PaymentUpdater.h"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "base/io/Path.h"
#include "platform/posix/FileMove.h"
#include "platform/posix/FileQueries.h"
#include "platform/posix/FolderListing.h"
#include "platform/posix/NewFolder.h"
#include "platform/posix/UniqueFd.h"
#include "platform/process/ChildReaper.h"
#include "platform/process/ProcessSpawn.h"
#include "platform/process/ProgramsUser.h"

namespace PaymentUpdater {

namespace {

std::string Child(const std::string& folder, const std::string& name) {
    return Path::JoinGeneric(String(folder.c_str()), String(name.c_str())).Std();
}

}  // namespace

bool CopyMissingFiles(const std::string& source, const std::string& target) {
    // The source is opened as a folder and listed through its descriptor. O_CLOEXEC keeps the
    // descriptor out of spawned children.
    const Posix::UniqueFd folder(::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const Posix::FileErrorOr<std::vector<Posix::ListedEntry>> entries =
        folder.Valid() ? Posix::ListFolder(folder.Get()) : Posix::FileError::FromErrno();
    // A failed listing counts as success only when the source does not exist at all, so a missing
    // "ePay_original" copies nothing. A source that exists but cannot be read fails.
    if (!entries.Ok()) return !Posix::Exists(source, Posix::Links::Refuse);
    for (const Posix::ListedEntry& entry : *entries) {
        // A link could name anything on the machine; only files of the folder itself are copied.
        if (entry.kind != Posix::ListedEntry::Kind::File) continue;
        const std::string destination = Child(target, entry.name);
        // Any existing entry under that name is left as it is, including a link, because links are
        // not followed here.
        if (Posix::Exists(destination, Posix::Links::Refuse)) continue;
        if (!CopyFileReplacing(Child(source, entry.name), destination).Ok()) return false;
    }
    return true;
}

bool Launch(const std::string& path) {
    // The same test as in Prepare, made again, because Launch may be given any path. A link to an
    // executable file passes, since links are followed.
    if (!Posix::IsRegularFile(path, Posix::Links::Follow) || access(path.c_str(), X_OK) != 0) return false;
    SpawnRequest request;
    request.program = path;
    request.argv = {path, "autoupdate.xml", "0", "0"};
    request.workingDir = Path::FolderOf(String(path.c_str())).Std();
    // When ForThePlayer returns false, nothing is spawned.
    if (!ForThePlayer(request)) return false;
    ProcessHandle updater = SpawnChild(request);
    if (!updater.IsValid()) return false;
    // The reaper takes the handle, so the ended child is collected without this call waiting for
    // it.
    ReapWhenEnded(std::move(updater));
    return true;
}

std::string Prepare(const std::string& bin) {
    const std::string target = Child(bin, "ePay");
    if (!Posix::MakeFolders(target, 0777).Ok()) return std::string();
    if (!CopyMissingFiles(Child(bin, "ePay_original"), target)) return std::string();
    const std::string updater = Child(bin, kProgram);
    // Every failure above yields the empty string, with no reason given.
    if (!Posix::IsRegularFile(updater, Posix::Links::Follow) || access(updater.c_str(), X_OK) != 0) return std::string();
    return updater;
}

}  // namespace PaymentUpdater
