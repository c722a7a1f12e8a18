#pragma once
// What the start-up checks ask of the system they run on. The checks decide; this
// only answers, so tests can put any machine behind it.
#include <string>

#include "base/runtime/RefCounter.h"
#include "platform/gtk/WebKitVersion.h"
#include "shell/firewall/IFirewall.h"

class IEnvironmentProbe {
public:
    virtual ~IEnvironmentProbe() = default;

    // The process's mount table in the kernel's mountinfo form.
    virtual std::string MountTable() = 0;
    // 0 when this process can create a file in folder (one is made and removed), else
    // the system's reason (errno): a player without the right (EACCES, EPERM) differs
    // from a read-only file system (EROFS), which no elevation can help.
    virtual int CreateFileErrorIn(const std::string& folder) = 0;
    // The effective user is root.
    virtual bool IsRoot() = 0;
    virtual WebKitVersionNumber BrowserVersion() = 0;
    // Null when no firewall service runs.
    virtual RefPtr<IFirewall> CreateFirewall() = 0;
};

// The running system.
class SystemEnvironmentProbe final : public IEnvironmentProbe {
public:
    std::string MountTable() override;
    int CreateFileErrorIn(const std::string& folder) override;
    bool IsRoot() override;
    WebKitVersionNumber BrowserVersion() override;
    RefPtr<IFirewall> CreateFirewall() override;
};

// The process's one SystemEnvironmentProbe.
IEnvironmentProbe& SystemEnvironment();
