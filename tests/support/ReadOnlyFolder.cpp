/*
 * Binds the folder onto itself in the test's private mounts, then remounts the bind read-only; a
 * failed remount undoes the bind, so Mounted() is false.
 */
#include "support/ReadOnlyFolder.h"

#include <sys/mount.h>

#include <filesystem>
#include <system_error>

#include "support/PrivateMounts.h"

ReadOnlyFolder::ReadOnlyFolder(const std::string& folder) : folder_(folder) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    // A bind mount takes the read-only flag only when remounted.
    mounted_ = EnterPrivateMounts() && ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0;
    if (mounted_ && ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        ::umount2(folder.c_str(), MNT_DETACH);
        mounted_ = false;
    }
}

ReadOnlyFolder::~ReadOnlyFolder() {
    // MNT_DETACH unmounts even while files in the folder are still open.
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}
