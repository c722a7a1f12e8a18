#include "workflow/repair/RipDownloadFunctor.h"

#include <string_view>

#include "base/io/Path.h"
#include "base/runtime/StrUtil.h"
#include "engine/checks/RepairThread.h"
#include "engine/servers/FetchedFiles.h"
#include "platform/names/OutsideNames.h"
#include "platform/posix/FileQueries.h"
#include "platform/posix/NewFolder.h"
#include "workflow/WorkflowValues.h"

bool IsLauncherRepair(const StringVector& damaged, const StringVector& launcherFiles) {
    // The names come in either form, '\' or '/'.
    for (const String& path : damaged) {
        const String generic = Path::Generic(path);
        if (Path::LastComponent(Path::FolderOf(generic)).Std().find("bin") == std::string::npos) continue;
        const String name = Path::FileName(generic);
        for (const String& launcherFile : launcherFiles) {
            if (Path::FileName(launcherFile) == name) return true;
        }
    }
    return false;
}

DownloadEngineOptions RipDownloadFunctor::RepairOptions(DownloadEngineOptions options) {
    options.alertsFirst = true;
    options.torrentsLog = false;
    options.reportEarlyStates = false;
    options.reportWhilePaused = false;
    options.countPauses = false;
    options.releaseOnComplete = false;
    options.completionTimeoutMs = 0;
    options.speedRule = Workflow::FullVersionDownload() ? DownloadSpeedRule::Game : DownloadSpeedRule::None;
    return options;
}

RefPtr<RipDownloadFunctor> RipDownloadFunctor::Create(RipDownloadView* view, AppParams* params, Rip* rip,
                                                      RipPatchInfo* info, const WideString& subfolder) {
    if (!params) return nullptr;
    WideString folder = params->patchesDir;
    if (!subfolder.IsEmpty()) {
        folder = WideString(Path::Join(StrUtil::ToNarrow(folder), StrUtil::ToNarrow(subfolder)));
        Posix::MakeFolders(Path::Generic(String(folder)).Std(), 0755);  // a failure shows when the session is made
    }
    return Create(view, DownloadEngineOptions::Production(folder), params, rip, info);
}

RefPtr<RipDownloadFunctor> RipDownloadFunctor::Create(RipDownloadView* view, const DownloadEngineOptions& options,
                                                      AppParams* params, Rip* rip, RipPatchInfo* info) {
    if (!view || !params || !rip || rip->entries.Empty() || !info) return nullptr;
    RefPtr<RipDownloadFunctor> functor(new RipDownloadFunctor(view, RepairOptions(options), params, rip, info));
    return functor->engine_ ? functor : nullptr;
}

RipDownloadFunctor::RipDownloadFunctor(RipDownloadView* view, const DownloadEngineOptions& options, AppParams* params,
                                       Rip* rip, RipPatchInfo* info)
    : view_(view), params_(params), rip_(rip), info_(info), folder_(options.folder),
      engine_(DownloadEngine::Create(options, this)) {}

bool RipDownloadFunctor::Run(WideString* torrentName) {
    if (torrent_ || !engine_) return false;
    // The damaged files, as the torrent names them below its top folder.
    StringVector wanted;
    for (const RipEntry& entry : rip_->entries) {
        if (entry.code == 0) continue;
        const String path = ConfinedEntryPath(entry.path);
        if (!path.IsEmpty()) wanted.PushBack(path);
    }
    int error = 0;
    if (!info_->SaveRipTorrent(folder_, &error) || !info_->SaveLauncherTorrent(folder_, &error)) {
        engine_->ReportUnsavedTorrents(error);
        return false;
    }
    if (wanted.Empty()) {
        view_->OnError();
        return false;
    }
    RefPtr<ITorrent> torrent = engine_->AddTorrent(ServerFileName(info_->ripTorrentName));
    if (torrent && torrentName) *torrentName = torrent->GetName();
    // The launcher's torrent only lists its files; it stays paused until the session ends.
    RefPtr<ITorrent> launcher = engine_->Session()->AddTorrent(ServerFileName(info_->launcherTorrentName));
    if (!torrent || !launcher) {
        view_->OnError();
        return false;
    }
    StringVector launcherFiles;
    launcher->GetSelectedFiles(launcherFiles);
    launcher = nullptr;
    // The torrent's name in the engine is lower-cased; the marker keeps the server's spelling.
    params_->demo.NameDownload(ServerFileName(info_->ripTorrentName));

    // Nothing of the torrent matched: there is nothing to download, and no share of it.
    std::int64_t selectedSize = 0;
    if (!engine_->SelectFiles(0, wanted, selectedSize) || selectedSize <= 0) {
        view_->OnError();
        return false;
    }
    // The repair removes this folder once the files are in place: it must be the
    // torrent's own, never the download folder itself or one outside it.
    rootFolder_ = torrent->GetRootFolder();
    const String root = StrUtil::ToNarrow(rootFolder_);
    const std::string_view top = root.View().substr(0, root.IsEmpty() ? 0 : root.Length() - 1);
    if (!root.View().ends_with('/') || !OutsideNames::IsPlainName(top)) {
        view_->OnError();
        return false;
    }
    torrent_ = torrent;
    if (IsLauncherRepair(wanted, launcherFiles)) {
        view_->OnLauncherRepair();
        return true;
    }
    if (!engine_->Start(view_->CreateTimer())) return false;
    view_->OnDownloadStart();
    return true;
}

bool RipDownloadFunctor::OnAllFinished() {
    result_ = new RipPatch(rip_.Get(), WideString(Path::Join(StrUtil::ToNarrow(folder_), StrUtil::ToNarrow(rootFolder_))));
    return true;
}

void RipDownloadFunctor::OnComplete() {
    view_->OnDownloadComplete();
    // The demo's full version is in: the next run is a full one.
    if (params_->demo.FetchCompleted()) view_->SetDemoState();
}
