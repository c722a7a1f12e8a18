#pragma once
// Downloads the patch torrents that the patch request found, on the shared download
// engine, into the patches folder, and makes the plan of the downloaded files: per
// patch its version, its "game.version" and its patch files, and the applier that the
// last patch carried.
//
// The torrents are not signed; the version files in them are. So the plan is made only
// of what those vouch for: every patch brings the signed version file of the version
// it leads to, the chain leads only forward from the installed version, and the
// applier is one that the last patch's version file lists with its size and MD5, or
// the installed one, as the installed version file lists it. Anything else is refused
// ("Patching.OnTorrentError" naming what) and no plan is made.
#include "engine/servers/PatchInfo.h"
#include "shell/AppParams.h"
#include "workflow/download/DownloadEngine.h"
#include "workflow/patches/IPatchesDownloadFunctor.h"
#include "workflow/patches/PatchesDownloadView.h"

class PatchesDownloadFunctor final : public IPatchesDownloadFunctor, private IDownloadSink {
public:
    // What a download does with a full version fetched before, in the patches folder's
    // "Full/": the version update's patches take its place once the download exists; the
    // future patches, which may run beside a full-version download, leave it.
    enum class EarlierFullVersion { Keep, Remove };

    // The run's download: the patches folder of the parameters, the player's session
    // settings and the channel rule. Null without a view, patches or parameters, or
    // when the session cannot be created.
    static RefPtr<PatchesDownloadFunctor> Create(PatchesDownloadView* view, const AppParams* params,
                                                 PatchInfos* patches,
                                                 EarlierFullVersion earlier = EarlierFullVersion::Keep);
    // The same on chosen engine options (their folder is the patches folder).
    // demoState 1 withholds the demo's "_1" patches.
    static RefPtr<PatchesDownloadFunctor> Create(PatchesDownloadView* view, const DownloadEngineOptions& options,
                                                 PatchInfos* patches, int demoState,
                                                 EarlierFullVersion earlier = EarlierFullVersion::Keep);

    bool Run() override;
    RefPtr<CumulativePatch> GetResult() override { return result_; }
    bool Working() const override { return engine_ && engine_->Working() && !result_ && !failed_; }

    DownloadEngine* Engine() const { return engine_.Get(); }

private:
    PatchesDownloadFunctor(PatchesDownloadView* view, PatchInfos* patches, const DownloadEngineOptions& options,
                           int demoState);
    ~PatchesDownloadFunctor() override = default;

    // Engine events.
    void OnChecking() override { view_->OnChecking(); }
    void OnConnecting() override { view_->OnConnecting(); }
    void OnProgress(const TorrentProgress& sum, std::int64_t total) override { view_->OnProgress(sum, total); }
    void OnPeersInfo(const Vector<TorrentPeerInfo>& peers) override { view_->OnPeersInfo(peers); }
    void OnPeersLost() override { view_->OnPeersLost(); }
    void OnTorrentError() override {
        failed_ = true;
        view_->OnTorrentError();
    }
    void OnDiskSpaceError() override {
        failed_ = true;
        view_->OnDiskSpaceError();
    }
    void OnFileError(const String& folder, int code) override {
        failed_ = true;
        view_->OnFileError(folder, code);
    }
    void OnDamagedData() override { view_->OnDamagedData(); }
    // The road's failure, which offers to try again, then the reason.
    void OnSourcesFailed(bool damaged) override {
        OnTorrentError();
        view_->OnSourcesFailed(damaged);
    }
    bool OnAllFinished() override;
    void OnComplete() override { view_->OnDownloadComplete(); }
    void OnCompleteTimeout() override {
        failed_ = true;
        view_->OnDownloadCompleteTimeout();
    }
    bool CompletionTimeoutApplies() override;

    bool AddTorrents();
    // The demo's files of the torrent at index, without its "_1" patches.
    bool WithholdDemoPatches(std::size_t index);
    enum class ItemFill { Filled, FileMissing, NotVouched };
    // The torrent's selected files into the plan. NotVouched: the torrent lacks the
    // signed version file of the version the patch leads to, which listing receives.
    ItemFill FillPatchItem(ITorrent& torrent, MultiPatchItem& item, CumulativePatch& plan,
                           RefPtr<Game::IGameVersion>& listing) const;
    // The plan's applier, as the last patch's version file or the installed one lists
    // it; their records go with the plan. True for a plan without an applier.
    bool AcceptApplier(CumulativePatch& plan, const Game::IGameVersion& lastListing) const;
    // Refuses the finished download: the page and the log hear what.
    bool Refuse(const char16_t* what, const WideString& detail);

    RefPtr<PatchesDownloadView> view_;
    RefPtr<PatchInfos> patches_;
    DownloadEngineOptions options_;
    RefPtr<DownloadEngine> engine_;
    RefPtr<CumulativePatch> result_;
    int demoState_;
    // The page was told that the download cannot go on.
    bool failed_ = false;
    WideString applierName_;  // lower-cased
    // The installation the chain starts from: its version, and its signed version
    // file (gameRoot + versionFile of the run's parameters).
    WideString installedVersion_;
    String installedVersionFile_;
};

// The demo does not download the patches whose file name ends in "_1.patch" (the
// extension exactly so, in small letters).
bool IsDemoWithheldPatch(const String& path);
