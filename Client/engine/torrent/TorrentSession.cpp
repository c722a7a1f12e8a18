#include "engine/torrent/TorrentSession.h"

#include <chrono>
#include <climits>
#include <ostream>
#include <vector>

#include <libtorrent/alert_types.hpp>
#include <libtorrent/error_code.hpp>
#include <libtorrent/operations.hpp>
#include <libtorrent/settings_pack.hpp>

#include "base/io/Path.h"
#include "base/runtime/Log.h"
#include "base/runtime/StrUtil.h"
#include "engine/torrent/GuardedCall.h"
#include "engine/torrent/PeerText.h"
#include "engine/torrent/SeedServerFilter.h"
#include "engine/torrent/Torrent.h"
#include "engine/torrent/TorrentSessionParams.h"
#include "platform/posix/FileQueries.h"

using TorrentEngine::Guarded;

namespace {

String Normalized(const String& path) {
    String normal(path);
    Path::NormalizeInPlace(normal);
    return normal;
}

// libtorrent's words for an alert, which name its torrent. A web seed's own leave out
// what the server answered ("404 Not Found"), and give the error code alone.
std::string AlertText(const lt::alert& alert) {
    if (const auto* seed = lt::alert_cast<lt::url_seed_alert>(&alert)) {
        const std::string why = seed->error ? seed->error.message() : std::string(seed->error_message());
        return std::string(seed->torrent_name()) + ": web seed " + seed->server_url() + " failed: " + why;
    }
    return alert.message();
}

// A line of the launcher's log for what holds a download up. The text carries what a
// tracker or a web seed answered: kept to one line of a bounded length.
void LogHoldUp(const lt::alert& alert) {
    constexpr std::size_t kMaxText = 512;
    if (std::ostream* log = GetLog(WideString(kLauncherLogName))) {
        *log << "torrent: " << StrUtil::ToNarrow(OutsideText(AlertText(alert), kMaxText)).CStr() << std::endl;
    }
}

// libtorrent's file errors are the system's errno values, or its own codes (a file too
// short, a mismatching size), which no errno names.
TorrentFileError FileErrorOf(const lt::file_error_alert& alert) {
    TorrentFileError error;
    const lt::error_code& code = alert.error;
    if (code.category() == boost::system::generic_category() || code.category() == boost::system::system_category()) {
        error.code = code.value();
    }
    error.file = String(alert.filename());
    error.operation = String(lt::operation_name(alert.op));
    error.message = String(code.message().c_str());
    return error;
}

lt::remove_flags_t RemovalFlags(const lt::torrent_handle& handle) {
    return Guarded(
        [&] { return handle.status({}).is_finished ? lt::session::delete_partfile : lt::remove_flags_t{}; },
        lt::remove_flags_t{});
}

// Waits up to kDeletionWait for the given number of torrents removed with a deletion
// to report it done or failed; the other alerts of a session that ends are dropped.
void AwaitDeletions(lt::session& engine, int deletions) {
    constexpr auto kDeletionWait = std::chrono::milliseconds(2000);
    const auto deadline = std::chrono::steady_clock::now() + kDeletionWait;
    std::vector<lt::alert*> alerts;
    while (deletions > 0) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= decltype(left)::zero() || !engine.wait_for_alert(std::chrono::duration_cast<lt::time_duration>(left)))
            return;
        engine.pop_alerts(&alerts);
        for (const lt::alert* alert : alerts) {
            if (alert->type() == lt::torrent_deleted_alert::alert_type ||
                alert->type() == lt::torrent_delete_failed_alert::alert_type)
                --deletions;
        }
    }
}

}  // namespace

RefPtr<TorrentSession> TorrentSession::Create(const TorrentSessionConfig& config, const WideString& folder,
                                              int uploadLimit) {
    const String normalized = Normalized(String(folder));
    if (!Posix::IsFolder(normalized.Std(), Posix::Links::Follow)) return nullptr;
    std::unique_ptr<lt::session> engine = Guarded(
        [&] {
            auto made = std::make_unique<lt::session>(TorrentEngine::MakeSessionParams(config));
            made->set_ip_filter(TorrentEngine::AdmitSeedServers(made->get_ip_filter(), config.seedUrls));
            return made;
        },
        nullptr);
    if (!engine) return nullptr;
    return RefPtr<TorrentSession>(new TorrentSession(WideString(normalized), config, std::move(engine), uploadLimit));
}

TorrentSession::TorrentSession(const WideString& folder, const TorrentSessionConfig& config,
                               std::unique_ptr<lt::session> engine, int uploadLimit)
    : folder_(folder), config_(config), engine_(std::move(engine)), uploadLimit_(uploadLimit) {}

TorrentSession::~TorrentSession() {
    // Whatever fails here, the engine goes down below.
    Guarded([&] {
        engine_->set_alert_notify({});
        // The files stay. A torrent that has every piece it wants also drops its part file
        // (the bytes of shared pieces that belong to files left out, kept in the session's
        // folder beside the torrent's own): nothing will resume from it. One that has not
        // keeps it for the download that takes up where this one stopped.
        int deletions = 0;
        for (const auto& entry : torrents_) {
            const lt::remove_flags_t flags = RemovalFlags(entry.first);
            engine_->remove_torrent(entry.first, flags);
            if (flags) ++deletions;
        }
        // The deletion is a job of the disk threads, which the engine's end below does
        // not wait for: the session waits, a bounded time, until each has been done.
        AwaitDeletions(*engine_, deletions);
        engine_->pause();
        lt::settings_pack stop;
        stop.set_bool(lt::settings_pack::enable_lsd, false);
        stop.set_bool(lt::settings_pack::enable_dht, false);
        stop.set_bool(lt::settings_pack::enable_natpmp, false);
        stop.set_bool(lt::settings_pack::enable_upnp, false);
        engine_->apply_settings(std::move(stop));
    });
    // Blocks until libtorrent has stopped: trackers hear "stopped" (bounded by its
    // stop_tracker_timeout), the disk threads finish their writes.
    engine_.reset();
}

RefPtr<ITorrent> TorrentSession::AddExistingTorrent(const WideString& torrentFile, const WideString& savePath) {
    return AddTorrentFile(torrentFile, savePath, true);
}

RefPtr<ITorrent> TorrentSession::AddTorrent(const WideString& torrentFile) {
    return AddTorrentFile(torrentFile, folder_, false);
}

RefPtr<ITorrent> TorrentSession::AddTorrentFile(const WideString& name, const WideString& savePath, bool mustExist) {
    // The last component, whichever separator the name uses.
    const String file = Path::FileName(String(name));
    const WideString torrentPath(Normalized(Path::Join(String(folder_), file)));
    const WideString resumePath(Normalized(Path::Join(String(folder_), file + String(".fastresume"))));
    RefPtr<Torrent> torrent = Torrent::Create(this, torrentPath, resumePath, savePath, mustExist, uploadLimit_);
    if (!torrent) return nullptr;
    torrents_[torrent->Handle()] = WeakPtr<Torrent>(torrent.Get());
    return RefPtr<ITorrent>(torrent.Get());
}

void TorrentSession::SetAlertNotify(std::function<void()> notify) {
    // Without the signal the owner's tick still takes the alerts.
    Guarded([&] { engine_->set_alert_notify(std::move(notify)); });
}

bool TorrentSession::ProcessAlerts() {
    // The alerts' memory belongs to the engine until the next pop: a nested call (a
    // handler's modal loop ticking the owner's timer) leaves the batch to the outer one.
    if (dispatching_) return true;
    // A handler may release the owner's last reference; the engine, and with it the
    // batch, must outlive the loop.
    RefPtr<TorrentSession> self(this);
    dispatching_ = true;
    std::vector<lt::alert*> alerts;
    if (!Guarded([&] { engine_->pop_alerts(&alerts); })) alerts.clear();
    for (const lt::alert* alert : alerts) {
        if (Counts().strong == 1) break;  // only this call holds the session: nobody listens any more
        // A handler's call into libtorrent that fails ends that handler, not the batch.
        Guarded([&] { Dispatch(*alert); });
    }
    dispatching_ = false;
    return true;
}

void TorrentSession::Dispatch(const lt::alert& alert) {
    const auto* about = dynamic_cast<const lt::torrent_alert*>(&alert);
    const RefPtr<Torrent> torrent = about ? FindTorrent(about->handle) : nullptr;
    // Nothing is told of a torrent that its owner has let go (it waits, paused, for the
    // session's end): below, an alert about a torrent has its torrent.
    if (about && !torrent) return;
    switch (alert.type()) {
    // The torrents' events.
    case lt::torrent_paused_alert::alert_type:
        torrent->Paused.Fire();
        break;
    case lt::torrent_resumed_alert::alert_type:
        torrent->Resumed.Fire();
        break;
    case lt::state_changed_alert::alert_type:
        torrent->OnStateChanged(lt::alert_cast<lt::state_changed_alert>(&alert)->state);
        break;
    case lt::peer_connect_alert::alert_type: {
        const auto* peer = lt::alert_cast<lt::peer_connect_alert>(&alert);
        torrent->OnPeerConnected(peer->pid, peer->endpoint);
        break;
    }
    case lt::peer_disconnected_alert::alert_type: {
        const auto* peer = lt::alert_cast<lt::peer_disconnected_alert>(&alert);
        torrent->OnPeerDisconnected(peer->pid, peer->endpoint);
        break;
    }
    case lt::torrent_finished_alert::alert_type:
        torrent->OnDownloadFinished();
        break;
    case lt::cache_flushed_alert::alert_type:
        torrent->OnCacheFlushed();
        break;
    case lt::torrent_deleted_alert::alert_type:
        torrent->Deleted.Fire();
        break;
    case lt::torrent_delete_failed_alert::alert_type:
        torrent->DeleteFailed.Fire();
        break;
    case lt::file_error_alert::alert_type:
        torrent->FileError.Fire(FileErrorOf(*lt::alert_cast<lt::file_error_alert>(&alert)));
        break;
    case lt::save_resume_data_alert::alert_type:
        torrent->SaveResumeData(lt::alert_cast<lt::save_resume_data_alert>(&alert)->params);
        break;
    case lt::file_prio_alert::alert_type:
        torrent->OnPrioritiesApplied();
        break;
    case lt::hash_failed_alert::alert_type:
        torrent->OnPieceFailed(static_cast<int>(lt::alert_cast<lt::hash_failed_alert>(&alert)->piece_index));
        break;
    // What holds a download up where no event tells it: a line of the launcher's log.
    case lt::tracker_error_alert::alert_type:  // a tracker failed, or refused the torrent
        // A listen address of the other family than the tracker's announces nowhere, and
        // says so on every announce: the address that can reach the tracker announces.
        if (lt::alert_cast<lt::tracker_error_alert>(&alert)->error != lt::errors::announce_skipped) LogHoldUp(alert);
        break;
    case lt::url_seed_alert::alert_type:        // a web seed failed: an HTTP error, a refused connection
    case lt::tracker_warning_alert::alert_type:
    case lt::torrent_error_alert::alert_type:   // the torrent stopped
    case lt::listen_failed_alert::alert_type:   // no peer reaches the session on that address
    case lt::session_error_alert::alert_type:
    case lt::alerts_dropped_alert::alert_type:  // a full queue lost alerts, an event among them perhaps
        LogHoldUp(alert);
        break;
    // Dropped on purpose: what the mask lets through besides is the engine's news
    // (checked, metadata, addresses, listening) or the public network's routine
    // failures (DHT, local discovery, UDP, scrapes), which hold no download up.
    default:
        break;
    }
}

RefPtr<Torrent> TorrentSession::FindTorrent(const lt::torrent_handle& handle) {
    const auto found = torrents_.find(handle);
    if (found == torrents_.end()) return nullptr;
    RefPtr<Torrent> torrent = found->second.Lock();
    if (!torrent) torrents_.erase(found);
    return torrent;
}

void TorrentSession::SetDownloadLimit(int kilobytesPerSecond) {
    const long long bytes = static_cast<long long>(kilobytesPerSecond) * 1024;
    lt::settings_pack limit;
    limit.set_int(lt::settings_pack::download_rate_limit,
                  bytes <= 0 ? 0 : (bytes > INT_MAX ? INT_MAX : static_cast<int>(bytes)));
    Guarded([&] { engine_->apply_settings(std::move(limit)); });
}

bool TorrentSession::IsPaused() {
    return Guarded([&] { return engine_->is_paused(); }, false);
}

void TorrentSession::Pause() {
    Guarded([&] { engine_->pause(); });
}

void TorrentSession::Resume() {
    Guarded([&] { engine_->resume(); });
}
