#include "support/PrivateMounts.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

bool EnterPrivateMounts() {
    // Private mounts first, or what the test mounts would show in the machine's namespace.
    return ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}
