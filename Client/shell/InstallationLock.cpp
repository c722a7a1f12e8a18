/*
 * Keeps one process-wide record of the installation lock: its name, the held NamedMutex and the
 * state last seen. TakeInstallationLock clears any earlier hold and derives the name from the game
 * folder's device and inode. It then closes inherited descriptors on the lock file and tries the
 * mutex once. RetakeInstallationLock tries again only after HeldByApplier, and the other functions
 * read or clear the record.
 */
#include "shell/InstallationLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "base/runtime/NamedMutex.h"
#include "base/runtime/StrUtil.h"
#include "platform/posix/FolderListing.h"
#include "platform/posix/UniqueFd.h"
#include "shell/SingleInstance.h"

namespace {

// mutex is set only when Try finds the lock owned, and it is reset by ReleaseInstallationLock.
struct Lock {
    std::string name;
    std::unique_ptr<NamedMutex> mutex;
    InstallationLockState state = InstallationLockState::NotTaken;
};

Lock& TheLock() {
    static Lock lock;
    return lock;
}

// Closes every descriptor of this process that is open on the lock file: none of them
// is ours yet, so each came from whoever started us.
void DropInheritedHolds(const std::string& name) {
    const String path = NamedMutex::LockFilePath(name.c_str());
    struct stat lockFile {};
    if (path.IsEmpty() || ::lstat(path.CStr(), &lockFile) != 0) return;
    Posix::UniqueFd fds(::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fds.Valid()) return;
    const Posix::FileErrorOr<std::vector<Posix::ListedEntry>> entries = Posix::ListFolder(fds.Get());
    if (!entries.Ok()) return;
    for (const Posix::ListedEntry& entry : *entries) {
        bool number = false;
        const int fd = StrUtil::ParseInt(entry.name.c_str(), &number);
        // Skips entries that are not numbers, descriptors 0 to 2, and the descriptor that reads
        // the listing itself.
        if (!number || fd <= STDERR_FILENO || fd == fds.Get()) continue;
        struct stat info {};
        // Matching by device and inode also closes a descriptor that was opened on the lock file
        // under another path.
        if (::fstat(fd, &info) == 0 && info.st_dev == lockFile.st_dev && info.st_ino == lockFile.st_ino) ::close(fd);
    }
}

InstallationLockState Try(Lock& lock) {
    auto mutex = std::make_unique<NamedMutex>(lock.name.c_str(), 0, 0);
    if (mutex->IsOwned()) {
        lock.mutex = std::move(mutex);
        return lock.state = InstallationLockState::Ours;
    }
    if (mutex->Refused()) return lock.state = InstallationLockState::Refused;
    // A lock file that cannot be made at all in a folder of our own (the single instance's
    // is there) guards nothing: the run goes on without it.
    return lock.state = mutex->AlreadyExists() ? InstallationLockState::HeldByApplier : InstallationLockState::NotTaken;
}

}  // namespace

std::string InstallationLockName(const WideString& gameRoot) {
    struct stat folder {};
    if (gameRoot.IsEmpty() || ::stat(StrUtil::ToNarrow(gameRoot).CStr(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        return std::string();
    // A folder on device 2049 with inode 131 gives "installation-2049-131".
    return "installation-" + std::to_string(static_cast<unsigned long long>(folder.st_dev)) + "-" +
           std::to_string(static_cast<unsigned long long>(folder.st_ino));
}

InstallationLockState TakeInstallationLock(const WideString& gameRoot) {
    ReleaseInstallationLock();
    Lock& lock = TheLock();
    lock.name = InstallationLockName(gameRoot);
    // Without a game folder the state stays NotTaken, as ReleaseInstallationLock just set it.
    if (lock.name.empty()) return lock.state;
    DropInheritedHolds(lock.name);
    return Try(lock);
}

bool RetakeInstallationLock() {
    Lock& lock = TheLock();
    // From any other state nothing is retried; the state is only reported.
    if (lock.state == InstallationLockState::HeldByApplier) Try(lock);
    return lock.state == InstallationLockState::Ours;
}

InstallationLockState CurrentInstallationLock() { return TheLock().state; }

int InstallationLockDescriptor() {
    const Lock& lock = TheLock();
    return lock.state == InstallationLockState::Ours && lock.mutex ? lock.mutex->Handle() : -1;
}

void ReleaseInstallationLock() {
    Lock& lock = TheLock();
    lock.mutex.reset();
    lock.name.clear();
    lock.state = InstallationLockState::NotTaken;
}

// The name is the one last taken, and it is empty after a release.
WideString RefusedInstallationLockMessage() { return RefusedLockMessage(TheLock().name.c_str()); }
