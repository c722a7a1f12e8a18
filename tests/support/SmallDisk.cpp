#include "support/SmallDisk.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

SmallDisk::SmallDisk(const std::string& folder, std::size_t kib) : folder_(folder) {
    ::mkdir(folder.c_str(), 0700);
    // Private mounts first, or the tmpfs would show in the machine's namespace.
    const std::string options = "mode=0700,size=" + std::to_string(kib) + "k";
    mounted_ = ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
               ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}
