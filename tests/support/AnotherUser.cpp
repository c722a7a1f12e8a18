/*
 * Acts as the uid 65534 user from inside root-run tests: chown to that user, dropping to it, a
 * lock held by such a user's process, and a child with fresh tmpfs /tmp and /run. Every identity
 * drop happens in a forked child, so the test process keeps root; answers come back as exit codes
 * read by WaitForChildExit.
 */
#include "support/AnotherUser.h"

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Exit code the child uses when its namespace or mounts fail; the parent maps it to -1, so a body
// that itself returns 120 reads the same way.
constexpr int kSetUpFailed = 120;

}  // namespace

bool CanActAsAnotherUser() { return geteuid() == 0; }

bool GiveToAnotherUser(const std::string& path) { return lchown(path.c_str(), kAnotherUid, kAnotherUid) == 0; }

bool GiveToAnotherUser(int fd) { return fchown(fd, kAnotherUid, kAnotherUid) == 0; }

// Groups and gid must change before the uid: once setuid leaves root, setgroups and setgid are no
// longer permitted.
bool BecomeAnotherUser() { return setgroups(0, nullptr) == 0 && setgid(kAnotherUid) == 0 && setuid(kAnotherUid) == 0; }

AnotherUsersLock::AnotherUsersLock(const std::string& path)
    : holder_([&] {
          if (!BecomeAnotherUser()) return false;
          // O_NOFOLLOW refuses a link left at path; the fd stays open in the holding child, so the
          // flock lasts until HoldingChild releases it.
          const int fd = open(path.c_str(), O_CREAT | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0644);
          return fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
      }) {}

int RunWithPrivateTmpAndRun(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // Private mounts first, or the tmpfs would show in the machine's namespace. /run
        // as a system has it: root's, writable by root alone.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777,size=16m") != 0 ||
            mount("tmpfs", "/run", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755,size=4m") != 0)
            _exit(kSetUpFailed);
        // _exit skips the atexit handlers and stream flushes inherited from the test process; only
        // the low 8 bits of body's result reach the parent.
        _exit(body());
    }
    int code = 0;
    if (!WaitForChildExit(pid, code) || code == kSetUpFailed) return -1;
    return code;
}

bool AnotherUserCan(const std::function<bool()>& act) {
    const pid_t pid = fork();
    if (pid < 0) return false;
    // act runs only if the identity drop worked; exit 0 means both succeeded.
    if (pid == 0) _exit(BecomeAnotherUser() && act() ? 0 : 1);
    int code = 1;
    return WaitForChildExit(pid, code) && code == 0;
}
