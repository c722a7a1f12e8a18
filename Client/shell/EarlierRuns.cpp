// What the start-up does about earlier runs and the applier: the installation's lock,
// and the temporary files that cut-short replacements left.
#include "base/io/Path.h"
#include "base/runtime/StrUtil.h"
#include "platform/posix/FileMove.h"
#include "shell/InstallationLock.h"
#include "shell/LauncherApp.h"
#include "shell/resources/MessageSink.h"

bool LauncherApp::LockInstallation(AppParams& params) {
    // A self-update's run installs the launcher only; the game's own run takes the lock.
    if (params.update || params.reinstall) return true;
    if (TakeInstallationLock(params.gameRoot) != InstallationLockState::Refused) return true;
    GetMessageSink().Show(RefusedInstallationLockMessage(), WideString(u"Launcher.exe"), MessageStyle::IconError);
    return false;
}

void LauncherApp::RemoveLeftTemporaryFiles(AppParams& params) {
    if (CurrentInstallationLock() != InstallationLockState::Ours) return;
    const String root(params.gameRoot);
    const String folders[] = {String(params.binDir), Path::JoinGeneric(root, "Profiles"), Path::JoinGeneric(root, "Personal"),
                              Path::JoinGeneric(root, "Personal/Logs"), String(params.patchesDir)};
    for (const String& folder : folders) RemoveLeftReplacements(folder.Std());
}
