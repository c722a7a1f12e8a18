/*
 * Forks a child that leaves for a network namespace of its own, raises loopback there through an
 * ioctl on a datagram socket, and exits with body's result; the parent waits and turns the set-up
 * failure code into -1.
 */
#include "support/PrivateNetwork.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "support/HoldingChild.h"

namespace {

constexpr int kSetUpFailed = 121;

}  // namespace

bool CanMakePrivateNetwork() { return ::geteuid() == 0; }

bool SetLoopbackUp(bool up) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ifreq request{};
    std::strcpy(request.ifr_name, "lo");
    // The flags are read first so that only IFF_UP changes; the set call writes every flag back.
    bool done = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    if (done) {
        request.ifr_flags = static_cast<short>(up ? request.ifr_flags | IFF_UP : request.ifr_flags & ~IFF_UP);
        done = ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    }
    ::close(fd);
    return done;
}

bool EnterPrivateNetwork() { return ::unshare(CLONE_NEWNET) == 0 && SetLoopbackUp(true); }

int RunInPrivateNetwork(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (!EnterPrivateNetwork()) ::_exit(kSetUpFailed);
        ::_exit(body());
    }
    int code = 0;
    if (!WaitForChildExit(pid, code) || code == kSetUpFailed) return -1;
    return code;
}
