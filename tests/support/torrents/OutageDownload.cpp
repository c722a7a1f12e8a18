/*
 * Builds a loopback swarm that serves one 6 MiB patch from a rate-capped seed and web seed, and
 * measures how a download's speed drops and recovers around a loopback outage. OutageSwarm
 * publishes the torrent, writes it into the download folder and caps both sources. MeasureOutage
 * drives the caller's loop and samples the received byte count through a Speedometer on every
 * turn. It waits for a steady start, takes one window, cuts loopback, restores it and waits for
 * the speed to come back. A step that fails returns the times gathered so far.
 */
#include "support/torrents/OutageDownload.h"

#include <deque>
#include <utility>

#include "support/PrivateNetwork.h"
#include "support/torrents/SessionDriver.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kWindow = std::chrono::seconds(2);
constexpr double kNear = 0.75;
constexpr std::int64_t kSteady = 1 << 20;  // bytes received before the earlier speed is taken

const Payload& Patch() {
    static const Payload payload = {{"a.patch", PatternBytes(6 << 20, 31)}, {"game.version", "1.0.2"}};
    return payload;
}

// The bytes received over the last window, sampled whenever the owner's loop turns.
class Speedometer {
public:
    explicit Speedometer(const std::function<std::int64_t()>& received) : received_(received) {}

    void Sample() {
        const Clock::time_point now = Clock::now();
        // Each turn of the owner's loop appends one (time, total bytes) pair; the front is then
        // dropped while the second sample is already a whole window old, so the front stays the
        // newest sample at least 2 s back.
        samples_.emplace_back(now, received_());
        while (samples_.size() > 2 && now - samples_[1].first >= kWindow) samples_.pop_front();
    }
    // Bytes per second; 0 until a whole window was seen.
    double Speed() const {
        // Example: a front at 0 s with 0 bytes and a back at 2.5 s with 1,280,000 bytes give
        // 512,000 bytes per second.
        if (samples_.size() < 2 || samples_.back().first - samples_.front().first < kWindow) return 0.0;
        const double seconds = std::chrono::duration<double>(samples_.back().first - samples_.front().first).count();
        return static_cast<double>(samples_.back().second - samples_.front().second) / seconds;
    }
    std::int64_t Total() const { return samples_.empty() ? 0 : samples_.back().second; }

private:
    std::function<std::int64_t()> received_;
    std::deque<std::pair<Clock::time_point, std::int64_t>> samples_;
};

}  // namespace

OutageSwarm::OutageSwarm() {
    TorrentOptions options;
    options.pieceSize = 64 * 1024;
    options.trackers.push_back(swarm_.TrackerUrl());
    const std::string torrent = swarm_.Publish("patch", Patch(), options);
    downloads_.WriteFile("patch.torrent", torrent);
    swarm_.Seed().LimitUploads(kSourceRate);
    swarm_.Http().SetFileRate(kSourceRate);
}

TorrentSessionConfig OutageSwarm::SessionConfig() const {
    TorrentSessionConfig config = LoopbackSessionConfig();
    config.seedUrls.PushBack(String(swarm_.WebSeedUrl().c_str()));
    return config;
}

bool OutageSwarm::Complete() const {
    for (const PayloadFile& file : Patch()) {
        if (downloads_.ReadFile("patch/" + file.path) != file.bytes) return false;
    }
    return true;
}

OutageTimes MeasureOutage(const DriveUntilFn& driveUntil, const std::function<std::int64_t()>& received,
                          std::chrono::milliseconds outage, std::chrono::milliseconds bound) {
    OutageTimes times;
    Speedometer speed(received);
    auto sampleUntil = [&](const std::function<bool()>& done, std::chrono::milliseconds limit) {
        return driveUntil(
            [&] {
                speed.Sample();
                return done();
            },
            limit);
    };
    auto sampleFor = [&](std::chrono::milliseconds span) { sampleUntil([] { return false; }, span); };

    // The download gets 20 s to pass 1 MiB; if it does not, earlier stays 0.
    if (!sampleUntil([&] { return speed.Total() >= kSteady; }, std::chrono::seconds(20))) return times;
    // One whole window of sampling, so that Speed no longer answers 0.
    sampleFor(kWindow);
    times.earlier = speed.Speed();
    if (!SetLoopbackUp(false)) return times;
    sampleFor(outage);
    times.during = speed.Speed();
    if (!SetLoopbackUp(true)) return times;
    times.back = Clock::now();
    // Example: an earlier 524,288 bytes per second sets the target at 393,216; recovery stays -1
    // when the bound passes first.
    if (sampleUntil([&] { return speed.Speed() >= times.earlier * kNear; }, bound)) {
        times.recovery = std::chrono::duration<double>(Clock::now() - times.back).count();
    }
    // Taken whether or not the target was reached.
    times.after = speed.Speed();
    return times;
}
