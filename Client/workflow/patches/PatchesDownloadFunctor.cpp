/*
 * Runs the patch download and makes a plan of the finished torrents. Create makes the patches
 * folder and the engine. Run saves the torrent files, adds each torrent (narrowing its selection
 * in demo runs) and starts the engine. The engine reports through the sink methods. OnAllFinished
 * then walks the torrents in order, keeping each version strictly above the one reached before,
 * fills one plan entry per torrent and checks the applier against the signed listings before
 * setting result_. A refusal sets failed_, logs, tells the view and leaves result_ null.
 */
#include "workflow/patches/PatchesDownloadFunctor.h"

#include <string>

#include "base/io/Path.h"
#include "base/runtime/Log.h"
#include "base/runtime/StrUtil.h"
#include "engine/checks/SignedListing.h"
#include "platform/posix/FileQueries.h"
#include "platform/posix/NewFolder.h"
#include "shell/DemoMarker.h"
#include "shell/html/HtmlScript.h"
#include "shell/resources/StringTable.h"
#include "workflow/VersionCompare.h"
#include "workflow/WorkflowValues.h"

namespace {

// String table entries: the applier's file name, and the suffix that marks a withheld demo patch.
constexpr int kApplierNameString = 140;
constexpr int kDemoSuffixString = 205;
const char16_t kVersionFileName[] = u"game.version";

}  // namespace

bool IsDemoWithheldPatch(const String& path) {
    const std::string name = Path::FileName(path).Std();
    const std::string suffix = String(LoadResString(kDemoSuffixString)).Std();
    const std::size_t dot = name.rfind('.');
    // Everything from the last dot on must be ".patch" exactly, so "a.patch.bak" and "a.PATCH" are
    // not withheld.
    if (dot == std::string::npos || name.compare(dot, std::string::npos, ".patch") != 0) return false;
    // The check dot >= suffix.size() keeps the start of the compare from going below zero when the
    // name is shorter than the suffix.
    return dot >= suffix.size() && name.compare(dot - suffix.size(), suffix.size(), suffix) == 0;
}

RefPtr<PatchesDownloadFunctor> PatchesDownloadFunctor::Create(PatchesDownloadView* view, const AppParams* params,
                                                              PatchInfos* patches, EarlierFullVersion earlier) {
    if (!params) return nullptr;
    DownloadEngineOptions options = DownloadEngineOptions::Production(params->patchesDir);
    return Create(view, options, patches,
                  params->demo.WithholdsDemoPatches() ? DemoPatches::Withhold : DemoPatches::Download, earlier);
}

RefPtr<PatchesDownloadFunctor> PatchesDownloadFunctor::Create(PatchesDownloadView* view,
                                                              const DownloadEngineOptions& options,
                                                              PatchInfos* patches, DemoPatches demoPatches,
                                                              EarlierFullVersion earlier) {
    // Null as well when the options name no folder.
    if (!view || !patches || options.folder.IsEmpty()) return nullptr;
    // The session needs its folder; a first download makes it.
    if (!Posix::MakeFolders(Path::Generic(String(options.folder)).Std(), 0755).Ok()) return nullptr;
    RefPtr<PatchesDownloadFunctor> functor(new PatchesDownloadFunctor(view, patches, options, demoPatches));
    // The engine is built on options_, not on the caller's options; the constructor has set
    // options_'s speed rule to Channel.
    functor->engine_ = DownloadEngine::Create(functor->options_, functor.Get());
    if (!functor->engine_) return nullptr;
    // The earlier full version is removed only once the engine exists, so a failed Create leaves
    // it in place.
    if (earlier == EarlierFullVersion::Remove) RemoveDownloadFolder(options.folder, WideString(kFullVersionFolder));
    return functor;
}

PatchesDownloadFunctor::PatchesDownloadFunctor(PatchesDownloadView* view, PatchInfos* patches,
                                               const DownloadEngineOptions& options, DemoPatches demoPatches)
    : view_(view),
      patches_(patches),
      options_(options),
      demoPatches_(demoPatches),
      applierName_(StrUtil::ToLowerAscii(LoadResString(kApplierNameString))) {
    options_.speedRule = DownloadSpeedRule::Channel;
    // Without parameters, both installed fields stay empty: the chain check then starts from the
    // first patch, and AcceptApplier finds no installed version file to load.
    if (AppParams* params = GetAppParams()) {
        if (RefPtr<Game::IGameVersion> installed = params->GetGameVersion()) installedVersion_ = installed->GetVersion();
        installedVersionFile_ = Path::JoinGeneric(String(params->gameRoot), String(params->versionFile));
    }
}

bool PatchesDownloadFunctor::Run() {
    // A download runs only once: an engine that has started, or that already holds torrents,
    // refuses.
    if (!engine_ || engine_->Started() || engine_->TorrentCount() > 0) return false;
    RefPtr<DiskSpaceChecker> checker = DiskSpaceChecker::Create(options_.folder, options_.freeBytes);
    int error = 0;
    // The torrent files are saved first, checked against the free space; a failure passes its
    // error code to the engine.
    if (!patches_->Save(options_.folder, *checker, &error)) {
        engine_->ReportUnsavedTorrents(error);
        return false;
    }
    if (!AddTorrents()) {
        // A torrent that failed to be added releases the engine, and the view hears of it.
        engine_->Release();
        view_->OnTorrentError();
        return false;
    }
    if (!engine_->Start(view_->CreateTimer())) return false;
    view_->OnDownloadStart();
    return true;
}

bool PatchesDownloadFunctor::AddTorrents() {
    // With no patches there is nothing to download, and adding fails.
    if (patches_->items.Empty()) return false;
    for (std::size_t i = 0; i < patches_->items.Size(); ++i) {
        if (!engine_->AddTorrent(patches_->items[i]->torrentFile)) return false;
        // Withholding goes by the index of the torrent just added, so it must come right after
        // AddTorrent.
        if (demoPatches_ == DemoPatches::Withhold && !WithholdDemoPatches(i)) return false;
    }
    return true;
}

bool PatchesDownloadFunctor::WithholdDemoPatches(std::size_t index) {
    StringVector files;
    engine_->TorrentAt(index)->GetSelectedFiles(files);
    StringVector kept;
    for (const String& path : files) {
        if (!IsDemoWithheldPatch(path)) kept.PushBack(path);
    }
    std::int64_t selected = 0;
    // The torrent keeps its selected files minus the withheld patches; a selection that fails
    // fails AddTorrents.
    return engine_->SelectExactFiles(index, kept, selected);
}

bool PatchesDownloadFunctor::OnAllFinished() {
    RefPtr<CumulativePatch> plan(new CumulativePatch);
    // One item per torrent, in the engine's order.
    plan->items.Resize(engine_->TorrentCount());
    RefPtr<Game::IGameVersion> listing;
    // Each patch leads on from where the one before it left the game: a step back, or
    // one that stays, would undo an update with files the studio once signed.
    WideString reached = installedVersion_;
    for (std::size_t i = 0; i < engine_->TorrentCount(); ++i) {
        MultiPatchItem& item = plan->items[i];
        item.version = i < patches_->items.Size() ? patches_->items[i]->patchedTo : WideString();
        // Example: installed "1.2", patches "1.3" then "1.3": the second is refused with "1.3 ->
        // 1.3". With no installed version, the first patch is not compared.
        if (!reached.IsEmpty() && CompareVersions(String(item.version), String(reached)) <= 0)
            return Refuse(u"chain", reached + WideString(u" -> ") + item.version);
        // listing is set for each torrent, so after the loop it is the last torrent's signed
        // version file.
        switch (FillPatchItem(*engine_->TorrentAt(i), item, *plan, listing)) {
        case ItemFill::Filled:
            break;
        case ItemFill::FileMissing:
            // A missing file is told as a torrent error, not as a refusal.
            OnTorrentError();
            return false;
        case ItemFill::NotVouched:
            return Refuse(u"version", item.version);
        }
        reached = item.version;
    }
    // After the loop, listing is null only when there were no torrents, since every filled item
    // has loaded one.
    if (listing && !AcceptApplier(*plan, *listing)) return Refuse(u"applier", plan->applierPath);
    result_ = plan;
    return true;
}

bool PatchesDownloadFunctor::Refuse(const char16_t* what, const WideString& detail) {
    // Told as failed: nothing is left that a new step would end.
    failed_ = true;
    // The refusal is logged only when the page log exists.
    if (std::ostream* log = GetLog(WideString(kPageLogName))) {
        *log << "patch download refused (" << String(WideString(what)).Std() << "): " << String(detail).Std()
             << " is not as the signed version files vouch for" << std::endl;
    }
    view_->OnRefused(what);
    return false;
}

PatchesDownloadFunctor::ItemFill PatchesDownloadFunctor::FillPatchItem(ITorrent& torrent, MultiPatchItem& item,
                                                                       CumulativePatch& plan,
                                                                       RefPtr<Game::IGameVersion>& listing) const {
    StringVector files;
    torrent.GetSelectedFiles(files);
    // Reset so that one torrent's listing never stands for the next.
    listing = nullptr;
    for (const String& path : files) {
        // Torrent paths are UTF-8 and were checked to stay below the folder.
        const String full = Path::Join(String(options_.folder), path);
        // Any selected file that cannot be read stops the fill; links are followed here.
        if (!Posix::IsReadableFile(full.Std(), Posix::Links::Follow)) return ItemFill::FileMissing;
        const WideString wideFull(full);
        // Lower-cased like applierName_, so the two names match whatever the ASCII case.
        const WideString name = StrUtil::ToLowerAscii(WideString(Path::FileName(path)));
        if (name == applierName_) {
            plan.applierPath = wideFull;  // the last patch's applier wins
        } else if (name == WideString(kVersionFileName)) {
            // It becomes the game's version file once this patch is applied: only the
            // signed file of the version the patch leads to may enter the plan.
            listing = Game::LoadSignedVersion(full);
            // A version file that does not load as signed, or that names another version than this
            // entry's, refuses the whole patch.
            if (!listing || listing->GetVersion() != item.version) return ItemFill::NotVouched;
            item.gameVersionFile = wideFull;
        } else {
            // Every other file is a patch file, in the order of the torrent's selection.
            item.patchFiles.PushBack(wideFull);
        }
    }
    // Without it nothing the patch brings is vouched for.
    return item.gameVersionFile.IsEmpty() ? ItemFill::NotVouched : ItemFill::Filled;
}

bool PatchesDownloadFunctor::AcceptApplier(CumulativePatch& plan, const Game::IGameVersion& lastListing) const {
    // A plan without an applier needs no check, and its applierRecords stay empty.
    if (plan.applierPath.IsEmpty()) return true;
    const String listedAs = String("bin/") + String(LoadResString(kApplierNameString));
    Vector<RefPtr<Game::GameFolder::Content>> held;
    Game::Records records;
    // The installed version file lists the applier that runs now: the same bytes again
    // are as good as the ones the new version lists.
    const RefPtr<Game::IGameVersion> installed = Game::LoadSignedVersion(installedVersionFile_);
    // The new version's listing comes first, then the installed one; an installed file that does
    // not load is null and skipped.
    const Game::IGameVersion* listings[] = {&lastListing, installed.Get()};
    for (const Game::IGameVersion* listing : listings) {
        const Game::GameFolder::Content* record = listing ? Game::ListedRecord(*listing, listedAs) : nullptr;
        if (!record) continue;
        records.push_back(record);
        // held keeps a reference to each record found, for the plan; records holds the raw
        // pointers that IsListedFile takes.
        held.PushBack(RefPtr<Game::GameFolder::Content>(const_cast<Game::GameFolder::Content*>(record)));
    }
    if (!Game::IsListedFile(String(plan.applierPath), records)) return false;
    // The records go with the plan only once the applier has been accepted.
    plan.applierRecords = held;
    return true;
}

// The completion timeout is off while Workflow::FutureUpdate() holds.
bool PatchesDownloadFunctor::CompletionTimeoutApplies() { return !Workflow::FutureUpdate(); }
