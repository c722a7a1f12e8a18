#include "workflow/download/DownloadEngine.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <ostream>
#include <vector>

#include "base/io/Path.h"
#include "base/runtime/Log.h"
#include "engine/torrent/TorrentSession.h"
#include "shell/html/HtmlScript.h"
#include "shell/resources/StringTable.h"
#include "workflow/Settings.h"
#include "workflow/WorkflowValues.h"
#include "workflow/download/DownloaderEvents.h"
#include "workflow/download/DownloaderLog.h"
#include "workflow/game/GameProcess.h"

namespace {

constexpr int kSeedUrlsString = 147;

// libtorrent's states that the torrents report; anything else is an error.
constexpr int kQueued = 0;
constexpr int kChecking = 1;
constexpr int kMetadata = 2;
constexpr int kDownloading = 3;
constexpr int kFinished = 4;
constexpr int kSeeding = 5;
constexpr int kAllocating = 6;
constexpr int kCheckingResume = 7;

// Whole kB/s for the session from a limit: 0 (unlimited) for no limit or a value that
// is not a number; a positive limit below 1 kB/s stays a limit.
int SessionLimit(float kilobytesPerSecond) {
    if (!(kilobytesPerSecond > 0.0f)) return 0;
    if (kilobytesPerSecond >= static_cast<float>(INT_MAX / 1024)) return INT_MAX / 1024;
    return std::max(1, static_cast<int>(kilobytesPerSecond));
}

int SaturatedSum(int a, int b) {
    return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{a} + b, INT_MIN, INT_MAX));
}

}  // namespace

DownloadEngineOptions DownloadEngineOptions::Production(const WideString& folder) {
    DownloadEngineOptions options;
    options.folder = folder;
    options.session.SetSeedUrls(String(LoadResString(kSeedUrlsString)));
    options.uploadLimit = Settings::uploadLimit.GetInt();
    return options;
}

RefPtr<DownloadEngine> DownloadEngine::Create(const DownloadEngineOptions& options, IDownloadSink* sink) {
    if (!sink) return nullptr;
    RefPtr<TorrentSession> session = TorrentSession::Create(options.session, options.folder, options.uploadLimit);
    if (!session) return nullptr;
    return Create(options, session.Get(), sink);
}

RefPtr<DownloadEngine> DownloadEngine::Create(const DownloadEngineOptions& options, ITorrentSession* session,
                                              IDownloadSink* sink) {
    if (!sink || !session) return nullptr;
    return RefPtr<DownloadEngine>(new DownloadEngine(options, session, sink));
}

DownloadEngine::DownloadEngine(const DownloadEngineOptions& options, ITorrentSession* session, IDownloadSink* sink)
    : options_(options), session_(session), sink_(sink) {
    if (!options_.gameForeground) options_.gameForeground = &IsGameForeground;
    if (!options_.gameRunning) options_.gameRunning = &IsGameRunning;
}

DownloadEngine::~DownloadEngine() { Release(); }

RefPtr<ITorrent> DownloadEngine::AddTorrent(const WideString& torrentFile) {
    if (!session_ || timer_) return nullptr;
    RefPtr<ITorrent> torrent = session_->AddTorrent(torrentFile);
    if (torrent) torrents_.PushBack(Watched{torrent, nullptr});
    return torrent;
}

bool DownloadEngine::SelectFiles(std::size_t index, const StringVector& names, std::int64_t& selectedSize) {
    selectedSize = 0;
    if (index >= torrents_.Size() || !torrents_[index].torrent->SelectFiles(names, selectedSize)) return false;
    if (!names.Empty()) torrents_[index].wanted = selectedSize;
    return true;
}

bool DownloadEngine::SelectExactFiles(std::size_t index, const StringVector& paths, std::int64_t& selectedSize) {
    selectedSize = 0;
    if (index >= torrents_.Size() || !torrents_[index].torrent->SelectExactFiles(paths, selectedSize)) return false;
    torrents_[index].wanted = selectedSize;
    return true;
}

bool DownloadEngine::Start(const RefPtr<ITimer>& timer) {
    if (timer_ || !session_ || torrents_.Empty() || !timer) return false;
    for (std::size_t i = 0; i < torrents_.Size(); ++i) {
        ITorrent& torrent = *torrents_[i].torrent;
        // The log's record first, so that its last state is current when ours runs.
        if (options_.torrentsLog) log_.AddTorrent(&torrent);
        torrent.StateChanged.Connect<&DownloadEngine::OnTorrentState>(this);
        torrent.Paused.Connect<&DownloadEngine::OnTorrentPaused>(this);
        torrent.Resumed.Connect<&DownloadEngine::OnTorrentResumed>(this);
        torrent.FileError.Connect<&DownloadEngine::OnFileError>(this);
        torrents_[i].watch = new FinishWatch(this, i);
        torrent.Finished.Connect<&FinishWatch::OnFinished>(torrents_[i].watch.Get());
        torrent.Pause(false);
    }
    ApplySpeedLimit();
    checker_ = DiskSpaceChecker::Create(options_.folder, options_.freeBytes);
    timer->OnTick.Connect<&DownloadEngine::OnTimerTick>(this);
    if (!checker_ || !timer->Start(DownloadEngineOptions::kTickMs)) {
        // Nothing would drive the torrents: they go with the session.
        timer->OnTick.Disconnect(this);
        Release();
        return false;
    }
    timer_ = timer;
    if (options_.makeWakeup) wakeup_ = options_.makeWakeup([this] { OnAlertsWaiting(); });
    if (wakeup_) {
        std::shared_ptr<UiWakeup> wakeup = wakeup_;
        session_->SetAlertNotify([wakeup] { wakeup->Notify(); });
    }
    return true;
}

void DownloadEngine::OnAlertsWaiting() {
    RefPtr<DownloadEngine> keep(this);  // the sink may let go of the engine
    RefPtr<ITorrentSession> session = session_;
    if (!session || !timer_) return;
    session->ProcessAlerts();
    // Every torrent finished and the step has its result: no need to wait for the tick.
    if (phase_ == Complete && !completeSent_) FinishDownload();
}

void DownloadEngine::Release() {
    Disconnect();
    if (wakeup_) {
        if (session_) session_->SetAlertNotify({});
        wakeup_.reset();
    }
    if (timer_) {
        timer_->OnTick.Disconnect(this);
        timer_->Stop();
        timer_ = nullptr;
    }
    torrents_.Clear();
    session_ = nullptr;
}

void DownloadEngine::Disconnect() {
    for (Watched& watched : torrents_) {
        ITorrent& torrent = *watched.torrent;
        torrent.StateChanged.Disconnect(this);
        torrent.Paused.Disconnect(this);
        torrent.Resumed.Disconnect(this);
        torrent.FileError.Disconnect(this);
        if (watched.watch) {
            torrent.Finished.Disconnect(watched.watch.Get());
            watched.watch->Detach();
        }
    }
}

bool DownloadEngine::OnTimerTick(std::int64_t elapsedMs) {
    // The session may go inside the step's tick (completion): hold it for the alerts.
    RefPtr<ITorrentSession> session = session_;
    if (options_.alertsFirst && session) session->ProcessAlerts();
    OnTick(elapsedMs);
    if (!options_.alertsFirst && session && session_) session->ProcessAlerts();
    return true;
}

bool DownloadEngine::OnTick(std::int64_t elapsedMs) {
    RefPtr<DownloadEngine> keep(this);  // the sink may let go of the engine
    StepTick(elapsedMs);
    CompletionWatch(elapsedMs);
    return true;
}

void DownloadEngine::StepTick(std::int64_t elapsedMs) {
    switch (phase_) {
    case Starting:
        // The state change to downloading may come before the torrent's resume, which
        // puts the phase back here (or not at all): bytes on their way say it as well.
        if (!BytesArrived()) break;
        phase_ = Downloading;
        [[fallthrough]];
    case Downloading:
        ApplySpeedLimit();
        ReportProgress(elapsedMs);
        break;
    case PausedWithRoom:
        if (options_.reportWhilePaused) {
            ApplySpeedLimit();
            ReportProgress(elapsedMs);
        }
        break;
    case NoRoom:
        sink_->OnDiskSpaceError();
        break;
    case FileFailed:
        // The cause stays until the player has seen to it; "Try again" starts anew.
        if (!fileFaultSent_) {
            fileFaultSent_ = true;
            sink_->OnFileError(FailedFolder(fileFault_), fileFault_.code);
        }
        break;
    case Complete:
        FinishDownload();
        break;
    default:
        break;
    }
}

void DownloadEngine::FinishDownload() {
    if (options_.releaseOnComplete) {
        if (completeSent_) return;
        ReportFinalProgress();
        Release();
    } else if (!completeSent_) {
        ReportFinalProgress();
    }
    completeSent_ = true;
    sink_->OnComplete();
}

bool DownloadEngine::BytesArrived() {
    TorrentProgress sum;
    SumProgress(sum);
    return sum.totalDone > std::max<std::int64_t>(lastDone_, 0);
}

std::int64_t DownloadEngine::SumProgress(TorrentProgress& sum) {
    sum = TorrentProgress();
    std::int64_t total = 0;
    for (const Watched& watched : torrents_) {
        TorrentProgress progress;
        watched.torrent->GetProgress(progress);
        const std::int64_t size = watched.wanted >= 0 ? watched.wanted : watched.torrent->GetTotalSize();
        sum.numPeers += progress.numPeers;
        sum.totalDone += std::clamp<std::int64_t>(progress.wantedDone, 0, size);
        sum.downloadRate += progress.downloadRate;
        sum.received += progress.received;
        sum.piecesHad += progress.piecesHad;
        sum.uploaded += progress.uploaded;
        sum.uploadRate += progress.uploadRate;
        total += size;
    }
    return total;
}

void DownloadEngine::SendProgress(TorrentProgress sum, std::int64_t total) {
    // What the page sees never goes back, whatever a re-check finds.
    reportedDone_ = std::max(reportedDone_, sum.totalDone);
    sum.totalDone = reportedDone_;
    sum.wantedDone = reportedDone_;
    sum.percent = total > 0 ? static_cast<int>(static_cast<double>(reportedDone_) * 100.0 / static_cast<double>(total)) : 0;
    progressComplete_ = reportedDone_ == total;
    sink_->OnProgress(sum, total);
}

void DownloadEngine::SendPeers() {
    Vector<TorrentPeerInfo> collected;
    for (const Watched& watched : torrents_) watched.torrent->GetPeers(collected);
    // One source serves every torrent of the download (the web seed, a peer that seeds
    // each patch), and a web seed added again keeps its old connection for a moment: the
    // player sees each address once, with what all its connections carry.
    std::vector<TorrentPeerInfo> peers;
    for (const TorrentPeerInfo& peer : collected) {
        auto same = std::find_if(peers.begin(), peers.end(),
                                 [&peer](const TorrentPeerInfo& seen) { return seen.endpoint == peer.endpoint; });
        if (same == peers.end()) {
            peers.push_back(peer);
            continue;
        }
        same->downSpeed = SaturatedSum(same->downSpeed, peer.downSpeed);
        same->upSpeed = SaturatedSum(same->upSpeed, peer.upSpeed);
        same->totalDownload += peer.totalDownload;
        same->totalUpload += peer.totalUpload;
    }
    std::stable_sort(peers.begin(), peers.end(),
                     [](const TorrentPeerInfo& a, const TorrentPeerInfo& b) { return a.downSpeed > b.downSpeed; });
    Vector<TorrentPeerInfo> sorted;
    double speed = 0.0;
    for (TorrentPeerInfo& peer : peers) {
        speed += peer.downSpeed;
        sorted.PushBack(std::move(peer));
    }
    speed_.currentSpeed = static_cast<float>(speed / 1024.0);
    sink_->OnPeersInfo(sorted);
}

void DownloadEngine::ReportProgress(std::int64_t elapsedMs) {
    TorrentProgress sum;
    const std::int64_t total = SumProgress(sum);
    if (sum.totalDone != lastDone_) {
        lastDone_ = sum.totalDone;
        stallMs_ = 0;
        SendProgress(sum, total);
        SendPeers();
    } else {
        stallMs_ += elapsedMs;
        if (stallMs_ > DownloadEngineOptions::kStallMs) {
            stallMs_ = 0;
            sink_->OnPeersLost();
            sum.downloadRate = 0;
            sum.numPeers = 0;
            SendProgress(sum, total);
            if (options_.reportEarlyStates && log_.AnyInState(kChecking)) sink_->OnChecking();
        }
    }
    WatchDamage();
    if (phase_ == Downloading) {
        RetryWhileStalled(sum.received, elapsedMs);
        WatchStuck(sum.piecesHad, elapsedMs);
    }
    if (options_.torrentsLog) log_.UpdateAll();
}

void DownloadEngine::WatchDamage() {
    if (damagedTold_) return;
    for (const Watched& watched : torrents_) {
        if (watched.torrent->FailedPieceChecks() >= DownloadEngineOptions::kDamagedPieceChecks) {
            damagedTold_ = true;
            sink_->OnDamagedData();
            return;
        }
    }
}

void DownloadEngine::WatchStuck(int piecesHad, std::int64_t elapsedMs) {
    // Progress here is a piece that passes its check: bytes that arrive count for
    // nothing when they fail it, as a damaged source's do, again and again.
    if (piecesHad != piecesHad_) {
        piecesHad_ = piecesHad;
        stuckMs_ = 0;
        return;
    }
    stuckMs_ += elapsedMs;
    // Every byte came and the download does not finish: a piece failed its check after
    // all, or libtorrent lost one. The files are checked again once, which tells what
    // is missing and asks for it; the sources are asked again meanwhile.
    if (progressComplete_ && !rechecked_ && stuckMs_ > DownloadEngineOptions::kStallMs) {
        rechecked_ = true;
        stuckMs_ = 0;
        for (const Watched& watched : torrents_) {
            if (!watched.finished && watched.torrent->GetState() == kDownloading) watched.torrent->Recheck();
        }
        return;
    }
    if ((rechecked_ && stuckMs_ > DownloadEngineOptions::kStallMs) ||
        (damagedTold_ && stuckMs_ > DownloadEngineOptions::kDamagedGiveUpMs)) {
        GiveUp();
    }
}

void DownloadEngine::GiveUp() {
    phase_ = NoSources;
    // Nothing downloads for nobody; trying again starts a new download over the files.
    for (const Watched& watched : torrents_) watched.torrent->Pause(true);
    sink_->OnSourcesFailed(damagedTold_);
}

void DownloadEngine::RetryWhileStalled(std::int64_t received, std::int64_t elapsedMs) {
    if (received != lastReceived_) {
        lastReceived_ = received;
        quietMs_ = 0;
        nextRetryMs_ = DownloadEngineOptions::kRetryMs;
        // The first source back (a web seed, mostly) ends the stall; the trackers, which
        // name the peers, were out of reach until now.
        if (retried_) {
            retried_ = false;
            RetrySources();
        }
        return;
    }
    quietMs_ += elapsedMs;
    if (quietMs_ < nextRetryMs_) return;
    nextRetryMs_ += quietMs_ < DownloadEngineOptions::kFastRetriesMs ? DownloadEngineOptions::kRetryMs
                                                                      : DownloadEngineOptions::kSlowRetryMs;
    retried_ = RetrySources() || retried_;
}

bool DownloadEngine::RetrySources() {
    // What is paused, checking or done has no source to miss.
    if (!session_ || session_->IsPaused()) return false;
    bool any = false;
    for (const Watched& watched : torrents_) {
        ITorrent& torrent = *watched.torrent;
        if (watched.finished || torrent.IsPaused() || torrent.GetState() != kDownloading) continue;
        torrent.RetrySources();
        any = true;
    }
    return any;
}

void DownloadEngine::ReportFinalProgress() {
    if (progressComplete_) return;
    // A download faster than one tick has had no report yet: the page sees it whole.
    TorrentProgress sum;
    const std::int64_t total = SumProgress(sum);
    lastDone_ = sum.totalDone;
    SendProgress(sum, total);
    SendPeers();
}

void DownloadEngine::ApplySpeedLimit() {
    switch (options_.speedRule) {
    case DownloadSpeedRule::Channel:
        ApplyChannelLimit();
        break;
    case DownloadSpeedRule::Game:
        ApplyGameLimit();
        break;
    case DownloadSpeedRule::None:
        break;
    }
}

float DownloadEngine::GameLimit() const {
    if (options_.gameForeground()) return Settings::prepatch_limit_active.GetFloat();
    if (options_.gameRunning()) return Settings::prepatch_limit_run.GetFloat();
    return -1.0f;
}

void DownloadEngine::ApplyChannelLimit() {
    if (!session_) return;
    // A pause of the last decision lasts one tick.
    if (session_->IsPaused()) session_->Resume();
    float limit = -1.0f;
    const float requested = Workflow::RequestedChannel();
    if (Workflow::FutureUpdate()) {
        limit = GameLimit();
    } else {
        const ChannelDecision decision = AdjustForChannel(speed_, requested);
        if (requested >= kChannelEpsilon) limit = speed_.currentLimit;
        if (decision.pause) session_->Pause();
    }
    if (Settings::logEnabled.GetBool()) {
        WriteDownloaderLog(speed_.currentSpeed, speed_.currentLimit, requested);
    }
    session_->SetDownloadLimit(SessionLimit(limit));
}

void DownloadEngine::ApplyGameLimit() {
    const float limit = GameLimit();
    const float applied = std::isfinite(limit) && limit > 0.0f ? limit : -1.0f;
    for (const Watched& watched : torrents_) {
        ITorrent& torrent = *watched.torrent;
        // A paused torrent reads 0, so this also resumes what the engine paused.
        if (std::fabs(applied - torrent.GetDownloadLimit()) > kChannelEpsilon) torrent.SetDownloadLimit(applied);
    }
}

void DownloadEngine::CompletionWatch(std::int64_t elapsedMs) {
    if (options_.completionTimeoutMs <= 0 || !progressComplete_ || timeoutSent_ || completeSent_ ||
        !sink_->CompletionTimeoutApplies()) {
        completionMs_ = 0;
        return;
    }
    completionMs_ += elapsedMs;
    if (completionMs_ > options_.completionTimeoutMs) {
        timeoutSent_ = true;
        sink_->OnCompleteTimeout();
    }
}

bool DownloadEngine::OnTorrentState(int state) {
    switch (state) {
    case kQueued:
        break;
    case kChecking:
    case kCheckingResume:
        if (options_.reportEarlyStates && (phase_ == Starting || phase_ == Downloading)) sink_->OnChecking();
        break;
    case kMetadata:
    case kAllocating:
        if (options_.reportEarlyStates && phase_ == Starting) sink_->OnConnecting();
        break;
    case kDownloading:
        if (!PhaseSettled()) phase_ = Downloading;
        break;
    case kFinished:
    case kSeeding:
        break;
    default:
        sink_->OnTorrentError();
        break;
    }
    return true;
}

bool DownloadEngine::OnTorrentPaused() {
    if (PhaseSettled()) return true;
    if (!checker_ || !checker_->HasFreeSpace(DownloadEngineOptions::kPauseFreeBytes)) {
        phase_ = NoRoom;
        return true;
    }
    if (!options_.countPauses) {
        phase_ = PausedWithRoom;
        return true;
    }
    // Every resume counts, whatever paused the torrent, so the count may be below 0.
    if (++pausedCount_ >= 0) phase_ = PausedWithRoom;
    return true;
}

bool DownloadEngine::OnTorrentResumed() {
    if (PhaseSettled()) return true;
    if (!options_.countPauses) {
        phase_ = Starting;
        return true;
    }
    if (--pausedCount_ == 0) phase_ = Starting;
    return true;
}

bool DownloadEngine::PhaseSettled() const {
    // After a failed write libtorrent goes on (upload mode, resumes, state alerts that
    // were on their way), but the download cannot end whole: the disk stays the reason.
    // A download without sources stays stopped whatever its paused torrents report.
    return phase_ == Complete || phase_ == NoSources || fileError_;
}

bool DownloadEngine::OnFileError(const TorrentFileError& error) {
    // The first cause stays the reason: what fails after it (every later write of a
    // full disk) mostly follows from it.
    if (phase_ == Complete || fileError_) return true;
    fileError_ = true;
    // libtorrent tells the file, the operation and the system's words only here.
    if (std::ostream* log = GetLog(WideString(kPageLogName))) {
        *log << "download: " << error.operation.CStr() << " failed on \"" << error.file.CStr()
             << "\": " << error.message.CStr() << " (" << ErrorName(error.code).CStr() << ")" << std::endl;
    }
    if (error.IsNoRoom()) {
        phase_ = NoRoom;
    } else {
        fileFault_ = error;
        phase_ = FileFailed;
    }
    return true;
}

void DownloadEngine::ReportUnsavedTorrents(int error) {
    TorrentFileError fault;
    fault.code = error;
    if (error == EINVAL) {
        sink_->OnTorrentError();
    } else if (error == 0 || fault.IsNoRoom()) {
        sink_->OnDiskSpaceError();
    } else {
        sink_->OnFileError(FailedFolder(fault), error);
    }
}

String DownloadEngine::FailedFolder(const TorrentFileError& error) const {
    String folder = error.file.IsEmpty() ? String(options_.folder) : Path::ParentPath(error.file);
    folder = Path::AbsolutePath(folder);
    // A folder is named without its closing separator, as the player types it.
    while (folder.Length() > 1 && Path::IsSeparator(folder[folder.Length() - 1])) {
        folder = folder.Substr(0, folder.Length() - 1);
    }
    return folder;
}

bool DownloadEngine::FinishWatch::OnFinished() {
    if (engine_) engine_->OnTorrentFinished(index_);
    return true;
}

void DownloadEngine::OnTorrentFinished(std::size_t index) {
    RefPtr<DownloadEngine> keep(this);  // the sink may let go of the engine
    if (phase_ == Complete || phase_ == NoSources || index >= torrents_.Size()) return;
    // A torrent may report its finish more than once: each has its own flag.
    torrents_[index].finished = true;
    for (const Watched& watched : torrents_) {
        if (!watched.finished) return;
    }
    for (const Watched& watched : torrents_) {
        const int state = watched.torrent->GetState();
        if (state != kFinished && state != kSeeding) {
            sink_->OnTorrentError();
            return;
        }
    }
    // libtorrent checks a piece from the bytes it holds, so a piece whose write failed
    // (a full disk) may count as had while its file has a hole: after a file error a
    // finish is no complete download, and the disk stays the reason.
    if (fileError_) {
        if (phase_ != FileFailed) phase_ = NoRoom;
        return;
    }
    if (sink_->OnAllFinished()) phase_ = Complete;
}
