// A download whose network goes away and comes back, in a network namespace of the test's
// own: loopback is taken down while a web seed and a libtorrent seed (named by the
// tracker) deliver, and brought back.
#include <gtest/gtest.h>

#include <chrono>
#include <utility>

#include <libtorrent/settings_pack.hpp>

#include "engine/torrent/TorrentSession.h"
#include "support/PrivateNetwork.h"
#include "support/RequiredEnvironment.h"
#include "EngineThroughOutage.h"

namespace {

// Runs in the private network. The outage is long for libtorrent: its web-seed and
// connect time-outs are shortened so that 12 s leave its sources where 45 s leave them
// with its defaults (the web seed cut, its new connection failed and its 30 s wait
// begun, the tracker's announce failed).
void DownloadThroughAnOutage() {
    OutageSwarm swarm;
    EngineThroughOutage download(swarm);
    ASSERT_TRUE(download.Engine());
    lt::settings_pack quick;
    quick.set_int(lt::settings_pack::urlseed_timeout, 4);
    quick.set_int(lt::settings_pack::peer_connect_timeout, 2);
    static_cast<TorrentSession*>(download.Engine()->Session())->Engine().apply_settings(std::move(quick));

    const OutageTimes times = MeasureOutage(
        [&](const std::function<bool()>& done, std::chrono::milliseconds bound) { return download.DriveUntil(done, bound); },
        [&] { return download.Received(); }, std::chrono::seconds(12), std::chrono::seconds(15));
    ASSERT_GT(times.earlier, OutageSwarm::kSourceRate * 1.2) << "both sources give before the outage";
    EXPECT_LT(times.during, times.earlier / 10) << "nothing arrives while the network is away";
    EXPECT_GE(times.recovery, 0.0) << times.after / 1024 << " KiB/s after 15 s against " << times.earlier / 1024
                                   << " KiB/s before";

    // And on to the end, every byte right: no source was lost to a bad piece.
    ASSERT_TRUE(download.DriveUntil([&] { return download.Complete(); }, std::chrono::seconds(30)));
    EXPECT_FALSE(download.Failed());
    EXPECT_TRUE(swarm.Complete());
}

TEST(NetworkReturn, TheDownloadIsBackNearItsEarlierSpeedSoonAfterTheNetworkComesBack) {
    if (!CanMakePrivateNetwork()) SKIP_UNLESS_REQUIRED("only root can make a network of the test's own");
    EXPECT_EQ(RunInPrivateNetwork([] {
                  DownloadThroughAnOutage();
                  return ::testing::Test::HasFailure() ? 1 : 0;
              }),
              0);
}

}  // namespace
