#pragma once
// A disk that fills up: a tmpfs of a few KiB mounted on a folder of the test's, in a
// mount namespace that the test process enters for it, so that the machine never sees
// the mount; what the test starts afterwards shares it. Needs root. The mount goes with
// the object, the namespace with the test process.
//
//   SmallDisk disk(dir / "tmp", 64);
//   if (!disk.Mounted()) SKIP_UNLESS_REQUIRED("a small disk needs root and a mount namespace");
#include <cstddef>
#include <string>

class SmallDisk {
public:
    SmallDisk(const std::string& folder, std::size_t kib);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }

private:
    std::string folder_;
    bool mounted_ = false;
};
