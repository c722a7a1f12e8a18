/*
 * Forks a child that runs take and keeps what it took, such as a lock on an open fd, until
 * released, through two pipes: the child reports over ready, then blocks reading release until the
 * parent closes its end. Also waits for exit codes and runs a body in a time-bounded child.
 */
#include "support/HoldingChild.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace {

// How long the constructor waits for the child's one-byte answer before killing it.
constexpr int kAnswerMs = 10000;

}  // namespace

HoldingChild::HoldingChild(const std::function<bool()>& take) {
    int ready[2];
    int release[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return;
    if (pipe2(release, O_CLOEXEC) != 0) {
        close(ready[0]);
        close(ready[1]);
        return;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        close(release[1]);
        const char held = take() ? 1 : 0;
        if (write(ready[1], &held, 1) != 1 || !held) _exit(2);
        char ignored;
        // read returns 0 once the parent closes release[1] or exits, which ends the hold.
        while (read(release[0], &ignored, 1) > 0) {
        }
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    char held = 0;
    pollfd answer{ready[0], POLLIN, 0};
    // Holds only when the child answered 1 within kAnswerMs; a failed fork, a timeout, or a 0 or
    // missing byte leaves the object not holding.
    const bool holds = pid > 0 && poll(&answer, 1, kAnswerMs) == 1 && read(ready[0], &held, 1) == 1 && held == 1;
    close(ready[0]);
    if (!holds) {
        close(release[1]);
        int code = 0;
        // A take that never answered may hang there.
        if (pid > 0 && kill(pid, SIGKILL) == 0) WaitForChildExit(pid, code);
        return;
    }
    pid_ = pid;
    release_ = release[1];
}

HoldingChild::~HoldingChild() { Release(); }

bool HoldingChild::Release() {
    // pid_ is reset after the wait, so after an explicit Release the destructor's call returns
    // false.
    if (pid_ <= 0) return false;
    close(release_);
    release_ = -1;
    int code = -1;
    const bool ended = WaitForChildExit(pid_, code);
    pid_ = -1;
    return ended && code == 0;
}

bool WaitForChildExit(pid_t pid, int& code) {
    int status = 0;
    pid_t ended;
    do {
        ended = waitpid(pid, &status, 0);
    } while (ended < 0 && errno == EINTR);
    // A child ended by a signal gives false, not a code.
    if (ended != pid || !WIFEXITED(status)) return false;
    code = WEXITSTATUS(status);
    return true;
}

int RunInChild(const std::function<int()>& body, unsigned boundSeconds) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // After boundSeconds SIGALRM ends a body that has not changed its handling,
        // WaitForChildExit then returns false, and the result is -1.
        alarm(boundSeconds);
        _exit(body());
    }
    int code = -1;
    return WaitForChildExit(pid, code) ? code : -1;
}
