/*
 * Keeps one ref-counted TorrentState per watched torrent, which relays the torrent's StateChanged
 * and Finished events to the TorrentsLog owner and collects every peer endpoint seen. Peers are
 * collected only when the owner's UpdateAll polls them, and a finish writes what has been
 * collected, so a peer that never appeared in a poll before the finish is missing from its lines.
 * Every line goes through GetLog under one file name and is dropped when GetLog yields no stream.
 */
#include "engine/torrent/TorrentsLog.h"

#include <ostream>

#include "base/runtime/Log.h"
#include "base/runtime/StrUtil.h"
#include "engine/torrent/PeerText.h"

namespace {

// Built on the first call and shared by every later one.
const WideString& LogName() {
    static const WideString name(u"torrents.log");
    return name;
}

// The torrent's file name (the name is its whole path), safe for one log line.
String ShownName(ITorrent& torrent) {
    // Keeps only what follows the last slash or backslash: "a/b\c.torrent" gives "c.torrent", and
    // a name that ends in a separator gives an empty text.
    const WideString name = torrent.GetName();
    std::size_t start = 0;
    for (std::size_t i = 0; i < name.Length(); ++i) {
        if (name[i] == u'/' || name[i] == u'\\') start = i + 1;
    }
    return StrUtil::ToNarrow(LogSafeText(name.Substr(start)));
}

// One line, with the log's time prefix; nothing when the log cannot be opened.
void WriteLine(const String& text) {
    // std::endl flushes the stream after each line, so each line is written out at once.
    if (std::ostream* log = GetLog(LogName())) *log << text.CStr() << std::endl;
}

}  // namespace

void LogFailedPiece(ITorrent& torrent, int piece, const std::vector<std::string>& sources) {
    String from;
    for (const std::string& source : sources) {
        if (!from.IsEmpty()) from += String(", ");
        from += String(source.c_str());
    }
    // With sources {"a", "b"} the tail reads "sent by: a, b"; an empty list gives "unknown".
    WriteLine(StrUtil::Format("Piece %d of %s failed its check; sent by: %s", piece, ShownName(torrent).CStr(),
                              from.IsEmpty() ? "unknown" : from.CStr()));
}

bool TorrentState::OnStateChanged(int state) {
    // Stored before the event fires, so a handler that calls AnyInState already sees the new
    // state.
    lastState_ = state;
    owner_->StateChanged.Fire(state);
    return true;
}

bool TorrentState::OnFinished() {
    WriteLine(String("Torrent ") + ShownName(*torrent_) + String(" finished"));
    WriteLine(String("Statistics:"));
    for (const PeerStats& peer : Statistics()) {
        // The id is 20 bytes of the peer's choosing; libtorrent's name for its client says
        // who it is, where it knows one.
        const String client =
            peer.client.IsEmpty() ? String() : String(", client: ") + StrUtil::ToNarrow(peer.client);
        WriteLine(StrUtil::Format("ip: %s, id:%s%s, dl: %u, up: %u", StrUtil::ToNarrow(peer.endpoint).CStr(),
                                  StrUtil::ToNarrow(peer.id).CStr(), client.CStr(),
                                  static_cast<unsigned>(peer.totalDownload), static_cast<unsigned>(peer.totalUpload)));
    }
    // Fired after the statistics lines, so the owner's handlers run with the finish fully logged.
    owner_->Finished.Fire();
    return true;
}

void TorrentState::UpdatePeers() {
    Vector<TorrentPeerInfo> current;
    torrent_->GetPeers(current);
    for (const TorrentPeerInfo& peer : current) {
        // Keyed by endpoint text. The first sighting copies the whole info; later ones refresh
        // only the totals and a newly known client. Speeds and id therefore stay as first seen,
        // and peers that have left are kept.
        const auto [entry, inserted] = peers_.try_emplace(peer.endpoint.Std(), peer);
        if (!inserted) {
            entry->second.totalDownload = peer.totalDownload;
            entry->second.totalUpload = peer.totalUpload;
            // Known only once the handshake (or a web seed's answer) has come.
            if (!peer.client.IsEmpty()) entry->second.client = peer.client;
        }
    }
}

Vector<PeerStats> TorrentState::Statistics() const {
    Vector<PeerStats> statistics;
    for (const auto& [key, peer] : peers_) {
        PeerStats stats;
        stats.key = WideString(key);
        stats.endpoint = peer.endpoint;
        stats.id = peer.id;
        stats.client = peer.client;
        stats.upSpeed = peer.upSpeed;
        stats.downSpeed = peer.downSpeed;
        stats.totalDownload = peer.totalDownload;
        stats.totalUpload = peer.totalUpload;
        statistics.PushBack(std::move(stats));
    }
    return statistics;
}

void TorrentsLog::AddTorrent(ITorrent* torrent) {
    if (!torrent) return;
    // states_ holds the reference, so the raw pointers given to Connect stay valid while this log
    // lives; adding the same torrent twice watches it twice and logs its start twice.
    RefPtr<TorrentState> state(new TorrentState(this, torrent));
    states_.PushBack(state);
    torrent->StateChanged.Connect<&TorrentState::OnStateChanged>(state.Get());
    torrent->Finished.Connect<&TorrentState::OnFinished>(state.Get());
    WriteLine(String("Starting downloading torrent: ") + ShownName(*torrent));
}

bool TorrentsLog::AnyInState(int state) const {
    for (const RefPtr<TorrentState>& watched : states_) {
        if (watched->LastState() == state) return true;
    }
    return false;
}

void TorrentsLog::UpdateAll() {
    for (const RefPtr<TorrentState>& watched : states_) watched->UpdatePeers();
}
