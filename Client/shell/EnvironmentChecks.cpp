#include "shell/EnvironmentChecks.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "base/runtime/StrUtil.h"
#include "base/runtime/Utf.h"
#include "platform/posix/FileQueries.h"
#include "platform/posix/MountTable.h"
#include "shell/InstallationLock.h"
#include "shell/LauncherApp.h"
#include "shell/LeftPatchPlan.h"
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
    if (Posix::FileErrorOr<std::string> whole = Posix::ResolvedPath(path); whole.Ok()) return std::move(*whole);
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return path;
    const Posix::FileErrorOr<std::string> folder = Posix::ResolvedPath(path.substr(0, slash));
    return folder.Ok() ? *folder + path.substr(slash) : path;
}

// The folder as an administrator would type it: relative folders of the settings
// ("./", "../") are resolved against the current one.
std::string AbsoluteFolder(const std::string& folder) {
    Posix::FileErrorOr<std::string> resolved = Posix::ResolvedPath(folder.empty() ? "." : folder);
    return resolved.Ok() ? std::move(*resolved) : folder;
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
    needsElevation_ = false;
    if (!IsLocalFolder(params.firewallRule.exePath, environment_.MountTable())) {
        ShowResourceMessage(StringId::NetworkDrive, MessageStyle::IconError);
        return false;
    }
    const WriteAccess access = CanWriteHere(params);
    if (!access.Granted()) {
        if (!ElevationHelps(access, params)) {
            ReportUnwritable(access, params);
            return false;
        }
        // The rest of the checks concern this instance, which keeps the window.
        needsElevation_ = true;
    }
    if (!PathHasNoHash()) {
        ShowResourceMessage(StringId::PathWithHash, MessageStyle::IconError);
        return false;
    }
    bool usable = true;
    if (steps_.ShowsPages() && !IsBrowserRecentEnough(environment_.BrowserVersion())) {
        ShowResourceMessage(StringId::BrowserTooOld, MessageStyle::IconError);
        usable = false;
    }
    // The firewall is asked by the player's own instance, through polkit; an instance
    // that answers to another's window has no dialog to ask in.
    return (!steps_.ShowsPages() || FirewallStepPasses(params)) && usable;
}

WriteAccess LauncherApp::CanWriteHere(const AppParams& params) {
    for (const WideString& folder : {params.binDir, params.gameRoot}) {
        const std::string path = String(folder).Std();
        if (const int error = environment_.CreateFileErrorIn(path)) return {error, AbsoluteFolder(path)};
    }
    return {};
}

bool LauncherApp::ElevationHelps(const WriteAccess& access, const AppParams& params) {
    return (access.error == EACCES || access.error == EPERM) && !params.uac && !environment_.IsRoot();
}

void LauncherApp::ReportUnwritable(const WriteAccess& access, const AppParams& params) {
    // A player who started the elevated instance by hand (-UAC) without becoming root.
    if ((access.error == EACCES || access.error == EPERM) && params.uac && !environment_.IsRoot()) {
        ShowResourceMessage(StringId::NeedsAdministrator, MessageStyle::IconError);
        return;
    }
    const WideString folder = StrUtil::ToWide(String(access.folder.c_str()));
    const WideString text = access.error == EROFS
                                ? FormatPlayerString(StringId::FolderOnReadOnlySystem, {folder})
                                : FormatPlayerString(StringId::FolderNotWritable,
                                                     {folder, StrUtil::ToWide(String(std::strerror(access.error)))});
    ShowMessageAlsoOnStderr(text, MessageStyle::IconError);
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
