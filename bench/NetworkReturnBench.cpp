// How long a download takes to get its speed back once the network returns. In a network
// namespace of its own (root), a web seed and a libtorrent seed named by the tracker give
// 256 KiB/s each to one patch of 6 MiB; once the download runs at a steady speed,
// loopback goes down for the outage (argv[1] seconds, 45 by default) and comes back.
// libtorrent keeps its default time-outs. Side by side, each round:
//   - the launcher's download engine, which asks every source again while nothing
//     arrives and once more when bytes return;
//   - the launcher's torrent session alone, driven as tightly: libtorrent's own retries
//     and back-off, what every download had before the engine asked again.
// Prints, per contender and round, the speed before, the seconds from the return until
// the speed is three quarters of it again (or that it was not within 120 s), and the
// seconds from the return to the download's end.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/runtime/StrUtil.h"
#include "engine/torrent/TorrentSession.h"
#include "support/PrivateNetwork.h"
#include "support/torrents/OutageDownload.h"
#include "support/torrents/SessionDriver.h"
#include "workflow/download/EngineThroughOutage.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kRecoveryBound(120);
constexpr std::chrono::seconds kEndBound(180);
constexpr int kRounds = 2;

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "NetworkReturnBench: %s\n", why.c_str());
    std::exit(1);
}

struct Round {
    OutageTimes times;
    double end = -1.0;  // seconds from the return to the download's end; -1: not within the bound
};

double SecondsSince(Clock::time_point moment) { return std::chrono::duration<double>(Clock::now() - moment).count(); }

Round WithTheEngine(std::chrono::seconds outage) {
    OutageSwarm swarm;
    EngineThroughOutage download(swarm);
    if (!download.Engine()) Fail("the engine did not start");
    auto driveUntil = [&](const std::function<bool()>& done, std::chrono::milliseconds bound) {
        return download.DriveUntil(done, bound);
    };
    Round round;
    round.times = MeasureOutage(driveUntil, [&] { return download.Received(); }, outage, kRecoveryBound);
    if (driveUntil([&] { return download.Complete(); }, kEndBound)) round.end = SecondsSince(round.times.back);
    if (download.Failed() || (round.end >= 0 && !swarm.Complete())) Fail("the engine's download went wrong");
    return round;
}

struct Finish : RefCounter {
    bool done = false;
    bool OnFinished() {
        done = true;
        return true;
    }
};

Round WithTheSessionAlone(std::chrono::seconds outage) {
    OutageSwarm swarm;
    RefPtr<TorrentSession> session =
        TorrentSession::Create(swarm.SessionConfig(), StrUtil::ToWide(String(swarm.Folder().c_str())), 0);
    RefPtr<ITorrent> torrent = session ? session->AddTorrent(u"patch.torrent") : nullptr;
    if (!torrent) Fail("the session did not take the torrent");
    RefPtr<Finish> finish(new Finish);
    torrent->Finished.Connect<&Finish::OnFinished>(finish.Get());
    torrent->Pause(false);
    auto driveUntil = [&](const std::function<bool()>& done, std::chrono::milliseconds bound) {
        bool held = false;
        DriveUntil(*session, [&] { return (held = done()) || finish->done; }, bound);
        return held;
    };
    Round round;
    round.times = MeasureOutage(
        driveUntil,
        [&] {
            TorrentProgress progress;
            torrent->GetProgress(progress);
            return progress.received;
        },
        outage, kRecoveryBound);
    if (driveUntil([&] { return finish->done; }, kEndBound)) round.end = SecondsSince(round.times.back);
    if (round.end >= 0 && !swarm.Complete()) Fail("the session's download is not byte for byte the patch");
    return round;
}

void Report(const char* name, const Round& round) {
    const OutageTimes& times = round.times;
    std::printf("  %-22s before %4.0f KiB/s, during %3.0f KiB/s; ", name, times.earlier / 1024, times.during / 1024);
    if (times.recovery >= 0) {
        std::printf("back near it after %5.1f s", times.recovery);
    } else {
        std::printf("not back near it within %d s (%3.0f KiB/s)", static_cast<int>(kRecoveryBound.count()),
                    times.after / 1024);
    }
    if (round.end >= 0) {
        std::printf(", done %5.1f s after the return\n", round.end);
    } else {
        std::printf(", not done within %d s\n", static_cast<int>(kEndBound.count()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::chrono::seconds outage(argc > 1 ? std::atoi(argv[1]) : 45);
    if (outage.count() <= 0) Fail("the outage is a number of seconds");
    if (!EnterPrivateNetwork()) Fail("a network namespace of its own needs root");
    std::printf("outage of %d s, sources 256 KiB/s each:\n", static_cast<int>(outage.count()));
    std::fflush(stdout);
    for (int round = 0; round < kRounds; ++round) {
        // Each round starts with the other contender, so that neither always goes first.
        const bool engineFirst = round % 2 == 0;
        const Round first = engineFirst ? WithTheEngine(outage) : WithTheSessionAlone(outage);
        const Round second = engineFirst ? WithTheSessionAlone(outage) : WithTheEngine(outage);
        std::printf("round %d:\n", round + 1);
        Report("download engine", engineFirst ? first : second);
        Report("session alone", engineFirst ? second : first);
        std::fflush(stdout);
    }
    return 0;
}
