/*
 * Mounts a tmpfs capped at kib KiB on the folder inside the test's private mounts and detaches it
 * with the object.
 */
#include "support/SmallDisk.h"

#include <sys/mount.h>
#include <sys/stat.h>

#include "support/PrivateMounts.h"

SmallDisk::SmallDisk(const std::string& folder, std::size_t kib) : folder_(folder) {
    ::mkdir(folder.c_str(), 0700);
    const std::string options = "mode=0700,size=" + std::to_string(kib) + "k";
    mounted_ = EnterPrivateMounts() &&
               ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}
