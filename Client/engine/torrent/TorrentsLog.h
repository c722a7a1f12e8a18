#pragma once
// Watches the torrents of one download step: relays their state changes and finishes
// as events of its own, keeps every peer seen, and writes "torrents.log": a line when a
// torrent starts, on each finish the statistics of its peers, and (LogFailedPiece) a
// line for each piece that fails its check. UI thread only.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/runtime/Event.h"
#include "base/runtime/RefCounter.h"
#include "base/runtime/Vector.h"
#include "engine/torrent/ITorrent.h"

class TorrentsLog;

// One peer's line of the statistics.
struct PeerStats {
    WideString key;
    WideString endpoint;
    WideString id;
    WideString client;  // the last one known
    int upSpeed = 0;
    int downSpeed = 0;
    std::uint32_t totalDownload = 0;
    std::uint32_t totalUpload = 0;
};

class TorrentState final : public RefCounter {
public:
    // The state outlives its torrent (the log keeps it to the end): the owner keeps the
    // torrent alive as long as it calls TorrentsLog::UpdateAll.
    TorrentState(TorrentsLog* owner, ITorrent* torrent) : owner_(owner), torrent_(torrent) {}

    bool OnStateChanged(ITorrent::State state);
    bool OnFinished();
    // Adds the torrent's current peers; a known endpoint only updates its totals.
    void UpdatePeers();

    ITorrent::State LastState() const { return lastState_; }

private:
    ~TorrentState() override = default;
    // Every peer seen so far, ordered by endpoint text.
    Vector<PeerStats> Statistics() const;

    TorrentsLog* owner_;
    ITorrent::State lastState_ = ITorrent::State::Unknown;
    ITorrent* torrent_;
    std::map<std::u16string, TorrentPeerInfo> peers_;
};

// A line of "torrents.log" for a piece of the torrent that failed its check, naming
// the sources that sent it (texts safe for a log line; none when unknown).
void LogFailedPiece(ITorrent& torrent, int piece, const std::vector<std::string>& sources);

class TorrentsLog {
public:
    Event<ITorrent::State> StateChanged;
    Event<> Finished;

    TorrentsLog() = default;
    TorrentsLog(const TorrentsLog&) = delete;
    TorrentsLog& operator=(const TorrentsLog&) = delete;

    void AddTorrent(ITorrent* torrent);
    // Some watched torrent last reported this state.
    bool AnyInState(ITorrent::State state) const;
    // Notes every watched torrent's peers; not once the torrents are gone.
    void UpdateAll();

private:
    Vector<RefPtr<TorrentState>> states_;
};
