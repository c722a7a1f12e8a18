#include "shell/EnvironmentChecks.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "base/runtime/StrUtil.h"
#include "base/runtime/Utf.h"
#include "platform/posix/MountTable.h"
#include "shell/InstallationLock.h"
#include "shell/LauncherApp.h"
#include "shell/LeftPatchPlan.h"
#include "shell/PathText.h"
#include "shell/resources/MessageSink.h"
#include "shell/resources/StringIds.h"
#include "shell/resources/StringTable.h"

namespace {

// Types as mountinfo names them; FUSE mounts carry their subtype after "fuse.".
constexpr std::string_view kNetworkTypes[] = {
    "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "9p", "afs", "ceph", "lustre", "glusterfs", "davfs",
    "fuse.sshfs", "fuse.glusterfs", "fuse.davfs", "fuse.rclone", "fuse.s3fs", "fuse.ceph",
};

// The path with every link resolved; a missing last component is kept as it is.
std::string Resolved(const std::string& path) {
    char buffer[PATH_MAX];
    if (realpath(path.c_str(), buffer)) return buffer;
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return path;
    if (!realpath(path.substr(0, slash).c_str(), buffer)) return path;
    return std::string(buffer) + path.substr(slash);
}

std::string CurrentFolder() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

// The path up to the end of its first component that is not UTF-8, each byte that is
// no part of a character written as \xNN, so that the player can tell which to rename.
WideString FirstFolderNotText(const std::string& path) {
    std::string shown;
    bool found = false;
    for (std::size_t i = 0; i < path.size();) {
        if (path[i] == '/' && found) break;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(path.data() + i);
        const std::size_t length = Utf8SequenceLength(bytes[0]);
        if (i + length <= path.size() && IsLegalUtf8(bytes, length)) {
            shown.append(path, i, length);
            i += length;
            continue;
        }
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", bytes[0]);
        shown += escaped;
        found = true;
        ++i;
    }
    return StrUtil::ToWide(String(shown.c_str()));
}

}  // namespace

bool IsNetworkFileSystem(const std::string& type) {
    for (std::string_view network : kNetworkTypes)
        if (type == network) return true;
    return false;
}

bool IsLocalFolder(const WideString& path, const std::string& mountTable) {
    const std::vector<MountEntry> mounts = ParseMountInfo(mountTable);
    const MountEntry* mount = FindMountOf(mounts, Resolved(StrUtil::ToNarrow(path).Std()));
    return !mount || !IsNetworkFileSystem(mount->type);
}

bool IsBrowserRecentEnough(const WebKitVersionNumber& version) {
    return version.major > kOldestWebKit.major ||
           (version.major == kOldestWebKit.major && version.minor >= kOldestWebKit.minor);
}

bool LauncherApp::CheckEnvironment(AppParams& params) {
    if (!IsLocalFolder(params.firewallRule.exePath, environment_.MountTable())) {
        ShowResourceMessage(StringId::NetworkDrive, MessageStyle::IconError);
        return false;
    }
    if (!CanWriteHere(params)) {
        // The elevated instance runs every check again; when even it cannot write, it says so.
        if (params.uac) ShowResourceMessage(StringId::NeedsAdministrator, MessageStyle::IconError);
        else RelaunchElevated(params.rip);
        return false;
    }
    if (!PathHasNoHash()) {
        ShowResourceMessage(StringId::PathWithHash, MessageStyle::IconError);
        return false;
    }
    bool usable = true;
    if (!IsBrowserRecentEnough(environment_.BrowserVersion())) {
        ShowResourceMessage(StringId::BrowserTooOld, MessageStyle::IconError);
        usable = false;
    }
    return FirewallStepPasses(params) && usable;
}

bool LauncherApp::CanWriteHere(const AppParams& params) {
    return environment_.CanCreateFileIn(String(params.binDir).Std()) &&
           environment_.CanCreateFileIn(String(params.gameRoot).Std());
}

bool LauncherApp::PathHasNoHash() { return CurrentFolder().find('#') == std::string::npos; }

bool LauncherApp::RemoveStalePatchScript(AppParams& params) {
    // The plan of an applier at work is its own: the update road waits for its end.
    if (CurrentInstallationLock() == InstallationLockState::HeldByApplier) return true;
    if (TakeLeftPatchPlan(params)) return true;
    GetMessageSink().Show(FormatPlayerString(StringId::PatchPlanLocked, {PatchPlanPath(params)}),
                          WideString(u"Launcher.exe"), MessageStyle::IconError);
    return false;
}

bool LauncherApp::PathIsText() {
    const std::string folder = CurrentFolder();
    String text;
    if (StrUtil::Utf8ToNarrow(text, String(folder.c_str()))) return true;
    GetMessageSink().Show(FormatPlayerString(StringId::FolderNameNotText, {FirstFolderNotText(folder)}),
                          WideString(u"Launcher.exe"), MessageStyle::IconError);
    return false;
}
