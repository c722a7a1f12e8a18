#include "shell/LauncherApp.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <locale>
#include <optional>
#include <unistd.h>

#include "base/io/Path.h"
#include "base/runtime/Log.h"
#include "base/runtime/StrUtil.h"
#include "base/runtime/Vector.h"
#include "shell/CommandLineParams.h"
#include "shell/InstallationLock.h"
#include "shell/LauncherConfig.h"
#include "shell/PreviousLauncher.h"
#include "shell/ProgramStarts.h"
#include "shell/RootTreeCheck.h"
#include "shell/SingleInstance.h"
#include "shell/html/HtmlScript.h"
#include "shell/resources/MessageSink.h"
#include "shell/resources/ResourceData.h"
#include "shell/resources/StringIds.h"
#include "shell/resources/StringTable.h"

namespace {

const WideString& MainPageAddress() {
    static const WideString address(u"vfs://Launcher/res/launcher.htm");
    return address;
}

// The mounted pack reads from this buffer, so it lives until the process ends.
ByteVector& UiArchive() {
    static ByteVector* archive = new ByteVector;
    return *archive;
}

// Numbers and text never follow the user's locale: the files we read and write
// use '.' decimals, and narrow text is UTF-8.
void UseNeutralLocale() {
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
    std::setlocale(LC_CTYPE, "C.UTF-8");
}

// A launcher started from its download folder ("/update", "/reinstall") leaves that
// folder removable: the self-update keeps every "Personal" folder, so a log or a
// settings file beside the download would stop "/droptemp" from deleting it. Its logs
// stay off (the restarted launcher truncates them anyway) and its settings are the
// installation's.
void KeepDownloadFolderRemovable(AppParams& params) {
    SetLogFolder(String());
    if (params.cmdPath.IsEmpty()) return;
    params.globalCfgPath = WideString(Path::JoinGeneric(String(params.cmdPath), String(LoadResString(StringId::GlobalCfg))));
    params.login = LoadUserSettings(params.globalCfgPath);
}

}  // namespace

bool IsInBinFolder() {
    char buffer[4096];
    if (!getcwd(buffer, sizeof buffer)) return false;
    return StrUtil::ToLowerAscii(Path::LastComponent(String(buffer)).View()) == "bin";
}

int LauncherApp::Run(int argc, const char* const* argv) {
    UseNeutralLocale();

    RefPtr<AppParams> params(new AppParams);
    SetAppParams(params.Get());
    CommandLineParams commandLine(*params, processes_.OwnExecutablePath());
    commandLine.ParseArguments(argc, argv);

    // Root works on nothing, and writes nothing (its log included), in a tree that
    // another user could change under it.
    if ((!params->update && !params->reinstall && !IsInBinFolder()) || !RootMayWorkHere(*params)) {
        SetAppParams(nullptr);
        return 0;
    }
    commandLine.ReadInstallation();
    if (params->update || params->reinstall) KeepDownloadFolderRemovable(*params);

    WaitForPreviousLauncher(*params, processes_, kPreviousLauncherWaitMs);

    if (std::unique_ptr<NamedMutex> instance = TakeSingleInstance()) {
        LoadResourceData(ResourceId::UiArchive, UiArchive());
        steps_.RegisterVfsProtocol(WideString(u"Resources/"), WideString(u"LauncherResources.pak"), UiArchive());
        if (PathIsText() && CheckEnvironment(*params)) {
            if (NeedsElevation()) {
                // The player's window; the elevated instance takes the lock and the rest.
                RunElevated(*params);
            } else if (LockInstallation(*params) && RemoveStalePatchScript(*params)) {
                RemoveLeftTemporaryFiles(*params);
                // The key travels as arguments of its own (see BuildApplierStart).
                RunVaraRurezod(RunMainWindow(*params));
            }
        }
        ReleaseInstallationLock();
        steps_.UnregisterVfsProtocol();
    }
    SetAppParams(nullptr);
    return 0;
}

WideString LauncherApp::RunMainWindow(AppParams& params) {
    WideString followUp;
    const bool ready =
        steps_.RunMainWindow(params, MainPageAddress(), LoadResString(StringId::MainWindowPositionKey), followUp);
    if (!ready) ShowResourceMessage(StringId::PageNeverReady, MessageStyle::IconError);
    return followUp;
}

void LauncherApp::RunVaraRurezod(const WideString& followUp) {
    std::optional<SpawnRequest> start = BuildApplierStart(followUp, AuthKey());
    if (!start) return;
    // The applier holds the installation's lock until it ends: a launcher started
    // meanwhile waits for it instead of handing the game to a second applier.
    start->handedDescriptor = InstallationLockDescriptor();
    if (StartSuccessor(start)) return;
    // The window has closed as if the update were under way: say that it is not.
    const std::string reason = std::strerror(errno);
    if (std::ostream* log = GetLog(WideString(kPageLogName)))
        *log << "cannot start the patch applier " << start->program << ": " << reason << std::endl;
    GetMessageSink().Show(FormatPlayerString(StringId::ApplierNotStarted,
                                             {StrUtil::ToWide(String(start->program.c_str())),
                                              StrUtil::ToWide(String(reason.c_str()))}),
                          WideString(u"Launcher.exe"), MessageStyle::IconError);
}

void LauncherApp::RunElevated(AppParams& params) {
    if (steps_.RunElevatedWindow(params, MainPageAddress(), LoadResString(StringId::MainWindowPositionKey),
                                 processes_.OwnExecutablePath()))
        return;
    ShowResourceMessage(StringId::NeedsAdministrator, MessageStyle::IconError);
}
