/*
 * Builds argv-based spawn requests for the patch applier, a restarted launcher and a
 * pkexec-elevated launcher, and starts them without waiting, giving each child to a reaper.
 * RestartLauncher joins them: it builds the restart request, lets CheckedStart compare the program
 * with its listing, and only on a passing verdict starts it as a successor and calls the caller's
 * callback; a differing program is reported to the window instead.
 */
#include "shell/ProgramStarts.h"

#include <cstdlib>

#include "base/io/Path.h"
#include "base/runtime/StrUtil.h"
#include "platform/process/ChildReaper.h"
#include "platform/process/ProcessInfo.h"
#include "shell/LauncherDownloadFolder.h"
#include "shell/relay/PlayerLink.h"
#include "shell/resources/StringIds.h"
#include "shell/resources/StringTable.h"

namespace {

std::string Narrow(const WideString& text) { return StrUtil::ToNarrow(text).Std(); }

// An empty key adds nothing, so "-authkey" is never followed by an empty argument.
void AppendKey(std::vector<std::string>& argv, const WideString& key) {
    if (key.IsEmpty()) return;
    argv.push_back("-authkey");
    argv.push_back(Narrow(key));
}

}  // namespace

std::optional<SpawnRequest> BuildApplierStart(const WideString& followUp, const WideString& key) {
    if (followUp.IsEmpty()) return std::nullopt;
    SpawnRequest request;
    // This request sets no workingDir, and the "./" name is relative to the current folder.
    request.program = "./" + Narrow(LoadResString(StringId::PatchApplier));
    // argv[0] repeats the program; the follow-up stays a single argument whatever spaces it holds.
    request.argv = {request.program, Narrow(followUp)};
    AppendKey(request.argv, key);
    return request;
}

std::optional<SpawnRequest> BuildRestartStart(const AppParams& params, const std::string& ownPath, bool inPlace,
                                              const WideString& key) {
    if (ownPath.empty()) return std::nullopt;
    const String own = Path::Generic(String(ownPath.c_str()));
    SpawnRequest request;
    if (inPlace) {
        request.program = own.Std();
        request.argv = {request.program};
        request.workingDir = Path::FolderOf(own).Std();
    } else {
        // With cmdPath "/games/x" the target is "/games/x/bin/Launcher.exe", started in
        // "/games/x/bin".
        const String target = Path::JoinGeneric(String(params.cmdPath), String("bin/Launcher.exe"));
        request.program = target.Std();
        request.argv = {request.program};
        // Only the download folder itself is named, never the temporary folder around it.
        const std::string download = LauncherDownloadOf(own.Std());
        if (!download.empty()) request.argv.insert(request.argv.end(), {"-droptemp", download});
        request.workingDir = Path::FolderOf(target).Std();
    }
    // "-UAC" follows any "-droptemp DOWNLOAD" and precedes the key.
    if (params.uac) request.argv.push_back("-UAC");
    AppendKey(request.argv, key);
    return request;
}

std::optional<SpawnRequest> BuildElevatedStart(const std::string& ownPath, bool rip) {
    // ownPath goes to pkexec as given, not turned into the generic form that BuildRestartStart
    // uses.
    const std::string pkexec = FindExecutableInPath("pkexec");
    if (ownPath.empty() || pkexec.empty()) return std::nullopt;
    SpawnRequest request;
    request.program = pkexec;
    request.argv = {pkexec, ownPath, "-UAC"};
    if (rip) request.argv.push_back("-rip");
    return request;
}

bool StartDetached(const std::optional<SpawnRequest>& request) {
    if (!request) return false;
    ProcessHandle child = SpawnChild(*request);
    if (!child.IsValid()) return false;
    // Not waited for; should the launcher outlive it, the main loop reaps it.
    ReapWhenEnded(std::move(child));
    return true;
}

bool StartSuccessor(std::optional<SpawnRequest> request) {
    if (!request) return false;
    PlayerLink* link = ThePlayerLink();
    // HandTo comes before the spawn; TakeBack undoes it when the spawn fails, and HandedTo runs
    // only once the child exists.
    if (link) link->HandTo(*request);
    if (!StartDetached(request)) {
        if (link) link->TakeBack();
        return false;
    }
    if (link) link->HandedTo();
    return true;
}

RefPtr<CheckedStart> RestartLauncher(IMainWindow* window, bool inPlace, std::function<void()> started) {
    const AppParams* params = GetAppParams();
    if (!params) return nullptr;
    // Null without parameters or without an own path; no check is begun then.
    const std::optional<SpawnRequest> start = BuildRestartStart(*params, GetOwnExecutablePath(), inPlace, AuthKey());
    if (!start) return nullptr;
    // The name the program is listed under, e.g. "bin/Launcher.exe".
    const String listedAs = String("bin/") + Path::LastComponent(String(start->program.c_str()));
    ProgramCheck::Request request = StartOfProgram(*params, String(start->program.c_str()), listedAs);
    // After a self-update the launcher that starts is the updated installation's.
    if (!inPlace) request.listings.front().path = Path::JoinGeneric(String(params->cmdPath), String(params->versionFile));
    return CheckedStart::Begin(
        window, request,
        [start, started = std::move(started)](const ProgramCheck::Verdict&) {
            // The restarted launcher speaks to the player's window after this instance.
            StartSuccessor(start);
            if (started) started();
        },
        [window](const ProgramCheck::Verdict& verdict) { TellProgramDiffers(window, verdict.file); });
}
