#pragma once
// A folder that nobody can write, root included: it is bound onto itself read-only in
// the test's private mounts (PrivateMounts.h), so that writes there fail with EROFS as
// on a read-only file system; what it holds stays readable. Needs root. The mount goes
// with the object; a program started meanwhile in a mount namespace of its own (as the
// tests start the launcher) keeps it until it ends.
//
//   ReadOnlyFolder readOnly(dir / "Patches");
//   if (!readOnly.Mounted()) SKIP_UNLESS_REQUIRED("a read-only folder needs root and a mount namespace");
#include <string>

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::string& folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool Mounted() const { return mounted_; }

private:
    std::string folder_;
    bool mounted_ = false;
};
