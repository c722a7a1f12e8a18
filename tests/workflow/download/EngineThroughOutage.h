#pragma once
// The download engine on an OutageSwarm's patch, its window timer driven in step with
// the clock: what the network-return test and benchmark measure (with MeasureOutage).
#include <chrono>
#include <functional>

#include "base/runtime/StrUtil.h"
#include "support/ManualTimerHost.h"
#include "support/torrents/OutageDownload.h"
#include "support/torrents/SessionDriver.h"
#include "workflow/download/DownloadEngine.h"
#include "workflow/download/IDownloadSink.h"

class EngineThroughOutage final : private IDownloadSink {
public:
    // Starts the engine; Engine() is null when it did not start.
    explicit EngineThroughOutage(const OutageSwarm& swarm) {
        DownloadEngineOptions options;
        options.folder = StrUtil::ToWide(String(swarm.Folder().c_str()));
        options.session = swarm.SessionConfig();
        options.torrentsLog = false;
        engine_ = DownloadEngine::Create(options, this);
        if (!engine_ || !engine_->AddTorrent(u"patch.torrent") || !engine_->Start(Timer::Create(2, &timers_))) {
            engine_ = nullptr;
        }
    }

    DownloadEngine* Engine() const { return engine_.Get(); }
    bool Complete() const { return complete_; }
    bool Failed() const { return failed_; }

    // Ticks until done holds, the download completes or the bound passes; true when
    // done held.
    bool DriveUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
        bool held = false;
        TickUntil(
            timers_, [&] { return (held = done()) || complete_; }, bound, 20);
        return held;
    }
    // The payload bytes received so far.
    std::int64_t Received() const {
        TorrentProgress progress;
        if (engine_ && engine_->Session()) engine_->TorrentAt(0)->GetProgress(progress);
        return progress.received;
    }

private:
    void OnChecking() override {}
    void OnConnecting() override {}
    void OnProgress(const TorrentProgress&, std::int64_t) override {}
    void OnPeersInfo(const Vector<TorrentPeerInfo>&) override {}
    void OnPeersLost() override {}
    void OnTorrentError() override { failed_ = true; }
    void OnDamagedData() override { failed_ = true; }
    void OnSourcesFailed(bool) override { failed_ = true; }
    void OnDiskSpaceError() override { failed_ = true; }
    void OnFileError(const String&, int) override { failed_ = true; }
    bool OnAllFinished() override { return true; }
    void OnComplete() override { complete_ = true; }
    void OnCompleteTimeout() override { failed_ = true; }

    ManualTimerHost timers_;
    RefPtr<DownloadEngine> engine_;
    bool complete_ = false;
    bool failed_ = false;
};
