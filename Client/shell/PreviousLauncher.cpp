#include "shell/PreviousLauncher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/io/Path.h"
#include "base/runtime/StrUtil.h"
#include "platform/process/ProcessHandle.h"

bool IsStartedByPreviousLauncher(const AppParams& params, const std::string& ownPath, const std::string& parentPath) {
    if (parentPath.empty()) return false;
    const String parent = Path::Generic(String(parentPath.c_str()));
    const String ownName = Path::LastComponent(Path::Generic(String(ownPath.c_str())));
    if (ownName.IsEmpty() || !Path::LastComponent(parent).Equals(ownName)) return false;
    // The installation named after the switch may be any folder, even "/": a program
    // under it counts only when it is this launcher's own program.
    return !(params.update || params.reinstall) || Path::IsSameOrInside(parent, String(params.cmdPath));
}

PreviousLauncherOutcome WaitForPreviousLauncher(const AppParams& params, IProcessQuery& query, int limitMs) {
    const pid_t parentPid = query.ParentProcessId();
    if (parentPid <= 0) return PreviousLauncherOutcome::NotWaited;
    if (!IsStartedByPreviousLauncher(params, query.OwnExecutablePath(), query.ProcessImagePath(parentPid)))
        return PreviousLauncherOutcome::NotWaited;
    ProcessHandle parent = ProcessHandle::Open(parentPid);
    if (!parent.IsValid()) return PreviousLauncherOutcome::NotWaited;
    // A launcher of another user is no earlier run of ours: the elevated instance's
    // parent is the player's launcher, which keeps the window and relays to it.
    struct stat owner {};
    if (stat(("/proc/" + std::to_string(parentPid)).c_str(), &owner) != 0 || owner.st_uid != geteuid())
        return PreviousLauncherOutcome::NotWaited;
    if (parent.WaitForExit(limitMs) == WaitResult::Exited) return PreviousLauncherOutcome::Ended;
    parent.Kill();
    return PreviousLauncherOutcome::Killed;
}
