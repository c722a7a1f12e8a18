#include "workflow/launcherupdate/LauncherUpdateFunctor.h"

#include <sys/stat.h>

#include "base/io/Path.h"
#include "base/runtime/StrUtil.h"
#include "engine/gamedata/CreateGameVersion.h"
#include "engine/gamedata/GameVersion5.h"
#include "platform/posix/FileMove.h"
#include "platform/posix/FileQueries.h"
#include "shell/AppParams.h"
#include "shell/LauncherDownloadFolder.h"
#include "shell/resources/StringIds.h"
#include "shell/resources/StringTable.h"
#include "workflow/launcherupdate/DownloadedLauncherCheck.h"
#include "workflow/launcherupdate/LauncherFileTarget.h"
#include "workflow/launcherupdate/LauncherTree.h"
#include "workflow/launcherupdate/ReinstallMark.h"
#include "workflow/launcherupdate/UpdateFolders.h"

namespace {

// The version that a signed version file names; "" for anything else.
String SignedVersionIn(const std::string& path) {
    return StrUtil::ToNarrow(Game::VersionTextOfFile(Game::GameVersionFormat, String(path.c_str())));
}

// The copy keeps the source's permission bits (an executable stays executable) and is
// owner-writable, so that the next update can replace it.
bool CopyOwnFile(const std::string& source, const std::string& target) {
    return CopyFileReplacing(source, target, CopyMode::OfSource(S_IRUSR | S_IWUSR)).Ok();
}

}  // namespace

RefPtr<LauncherUpdateFunctor> LauncherUpdateFunctor::Create(LauncherUpdateView* view) {
    LauncherUpdateRequest request;
    if (const AppParams* params = GetAppParams()) {
        request.folder = StrUtil::ToNarrow(params->cmdPath).Std();
        request.update = params->update;
        request.reinstall = params->reinstall;
        request.dropTemp = params->dropTemp;
    }
    request.ownFolder = Path::CurrentDirectory().Std();
    return Create(view, request);
}

RefPtr<LauncherUpdateFunctor> LauncherUpdateFunctor::Create(LauncherUpdateView* view,
                                                            const LauncherUpdateRequest& request) {
    if (!view) return nullptr;
    return RefPtr<LauncherUpdateFunctor>(new LauncherUpdateFunctor(view, request));
}

bool LauncherUpdateFunctor::Run() {
    RefPtr<LauncherUpdateFunctor> self(this);
    if (!request_.update && !request_.reinstall) {
        if (request_.dropTemp) {
            view_->OnDeleteTempDir();
            DeleteLauncherDownload(request_.folder, request_.ownFolder);
        }
        view_->OnNoNeedUpdate();
        return true;
    }
    view_->OnNeedUpdate();
    std::vector<std::string> locked;
    switch (Install(request_.reinstall, locked)) {
    case Updated:
        view_->OnUpdated();
        break;
    case NotUpdated:
        view_->OnNotUpdated();
        break;
    case LockedFiles: {
        WideStringVector paths;
        for (const std::string& path : locked) paths.PushBack(StrUtil::ToWide(String(path.c_str())));
        view_->OnLockedFiles(paths);
        break;
    }
    }
    return true;
}

LauncherUpdateFunctor::InstallResult LauncherUpdateFunctor::Install(bool reinstall, std::vector<std::string>& locked) {
    const std::string installation = CheckedInstallation(request_.folder, request_.ownFolder);
    // Without a new version file that may replace the installed one nothing is
    // touched: the installation keeps its own.
    if (installation.empty() || !Posix::IsRegularFile(VersionSource(), Posix::Links::Refuse) ||
        !VersionFileFits(installation, reinstall))
        return NotUpdated;
    if (reinstall && !TestTree(installation, locked)) return LockedFiles;
    if (!TestTargets(installation, locked)) return LockedFiles;
    // A reinstall marks the installation before it changes anything there: from now on
    // the version file may name a game whose files are gone.
    if (reinstall && !MarkReinstall(installation)) return NotUpdated;
    // The new launcher is in place before anything else goes: whenever this run ends
    // (a crash, a kill, a power cut), the game root holds a launcher that starts, and
    // this download's launcher, started again, finishes the job.
    if (!MoveVersionFile(installation) || !CopyOwnFiles(installation)) return NotUpdated;
    if (reinstall && !ClearInstallation(installation)) return NotUpdated;
    // Only now is the version file moved rather than copied: a new attempt after a
    // failed copy still finds it.
    Posix::RemoveFile(VersionSource());
    return Updated;
}

bool LauncherUpdateFunctor::ClearInstallation(const std::string& installation) {
    // What was just installed stays, and so does the installation's update-server
    // address: without it the new launcher could not find its server.
    std::vector<std::string> kept = InstalledTargets(installation);
    kept.push_back(installation + "/" + StrUtil::ToNarrow(LoadResString(StringId::LauncherCfg)).Std());
    kept.push_back(ReinstallMarkPath(installation));
    return DeleteTree(installation, kept);
}

bool LauncherUpdateFunctor::MarkReinstall(const std::string& installation) {
    // The download this launcher runs from: while it holds the new launcher, a launcher
    // of the installation can finish a reinstall cut short.
    return WriteReinstallMark(installation, LauncherDownloadOf(request_.ownFolder + "/Launcher.exe"));
}

std::string LauncherUpdateFunctor::TargetOf(const std::string& installation, const std::string& name) const {
    return installation + "/" + LauncherFileTarget(name).relative;
}

bool LauncherUpdateFunctor::TestTargets(const std::string& installation, std::vector<std::string>& locked) {
    std::vector<FolderEntry> entries;
    if (!ListFolder(request_.ownFolder, entries)) return true;
    bool passed = true;
    for (const FolderEntry& entry : entries) {
        // Sub-folders are not copied, so their names in bin are not in the way.
        if (entry.directory) continue;
        const std::string target = TargetOf(installation, entry.name);
        if (Posix::Exists(target, Posix::Links::Refuse) && !TestFile(target, locked)) passed = false;
    }
    return passed;
}

std::string LauncherUpdateFunctor::VersionSource() const { return request_.ownFolder + "/" + kLauncherVersionFileName; }

bool LauncherUpdateFunctor::VersionFileFits(const std::string& installation, bool reinstall) const {
    // The launcher that started this one checked it already; this is the second line.
    const std::string installed = TargetOf(installation, kLauncherVersionFileName);
    return LauncherVersionFits(SignedVersionIn(VersionSource()), SignedVersionIn(installed), reinstall);
}

bool LauncherUpdateFunctor::MoveVersionFile(const std::string& installation) {
    // The installed version file is only ever replaced by a complete new one.
    return CopyOwnFile(VersionSource(), TargetOf(installation, kLauncherVersionFileName));
}

bool LauncherUpdateFunctor::CopyOwnFiles(const std::string& installation) {
    std::vector<std::string> names;
    if (!OwnFiles(names)) return false;
    for (const std::string& name : names) {
        if (LauncherFileTarget(name).versionFile) continue;
        if (!CopyOwnFile(request_.ownFolder + "/" + name, TargetOf(installation, name))) return false;
    }
    return true;
}

bool LauncherUpdateFunctor::OwnFiles(std::vector<std::string>& names) const {
    names.clear();
    std::vector<FolderEntry> entries;
    if (!ListFolder(request_.ownFolder, entries)) return false;
    for (const FolderEntry& entry : entries)
        if (!entry.directory && Posix::IsRegularFile(request_.ownFolder + "/" + entry.name, Posix::Links::Refuse))
            names.push_back(entry.name);
    return true;
}

std::vector<std::string> LauncherUpdateFunctor::InstalledTargets(const std::string& installation) const {
    std::vector<std::string> names, targets;
    OwnFiles(names);
    for (const std::string& name : names) targets.push_back(TargetOf(installation, name));
    return targets;
}
