#pragma once
// A download that loses its network for a while, and how long it takes to get its speed
// back. A web seed and a libtorrent seed named by the tracker give kSourceRate each to
// one patch; once the download runs at a steady speed, loopback goes down for the outage
// and comes back. Run it in a network of the caller's own (RunInPrivateNetwork), whose
// loopback it takes down; tests and the network-return benchmark share it.
//
//     OutageSwarm swarm;
//     ... a session on swarm.Folder() with swarm.SessionConfig() downloads "patch.torrent" ...
//     const OutageTimes times = MeasureOutage(driveUntil, received, std::chrono::seconds(12));
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/torrent/TorrentSessionConfig.h"
#include "support/TempDir.h"
#include "support/torrents/LoopbackSwarm.h"

class OutageSwarm {
public:
    static constexpr int kSourceRate = 256 * 1024;  // bytes per second from each source

    OutageSwarm();

    // The download folder; it holds "patch.torrent".
    const std::string& Folder() const { return downloads_.Path(); }
    // Loopback only, with the swarm's web seed.
    TorrentSessionConfig SessionConfig() const;
    // Every payload file arrived, byte for byte.
    bool Complete() const;

private:
    LoopbackSwarm swarm_;
    TempDir downloads_;
};

struct OutageTimes {
    std::chrono::steady_clock::time_point back;  // when the network came back
    double earlier = 0.0;   // bytes per second before the outage; 0 when the download never got going
    double during = 0.0;    // bytes per second at the end of the outage
    double recovery = -1;   // seconds from the return until the speed was near the earlier one; -1: not within the bound
    double after = 0.0;     // bytes per second when that wait ended
};

// Drives the owner's loop until done holds or the bound passes; true when it held.
using DriveUntilFn = std::function<bool(const std::function<bool()>& done, std::chrono::milliseconds bound)>;

// Speeds are bytes received over 2 s; near is three quarters of the earlier speed, more
// than one source gives. received: the download's payload bytes so far.
OutageTimes MeasureOutage(const DriveUntilFn& driveUntil, const std::function<std::int64_t()>& received,
                          std::chrono::milliseconds outage, std::chrono::milliseconds bound);
