// Play while the update road downloads a required update, as a player meets it: the
// update server releases 1.0.1 and serves the patch slowly. Play asks first; Cancel
// changes nothing, Play now starts the game, and the road's download, ended by the game
// step, is told as stopped on both panels; the game panel says that the game was
// started. Play again starts a second game; both games, once ended, are reaped by the
// launcher. Try again runs the road anew, which goes on from the bytes on the disk.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "e2e/SampleInstallRoad.h"
#include "shell/LauncherOnDisplay.h"
#include "support/ProcessScan.h"
#include "support/RequiredEnvironment.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDownloadMs = 120000;
const char* const kPatchFolder = "Patch_1.0.0-1.0.1";
// Slow enough that the player is still at the download when Play is pressed (the patch
// torrent carries the applier, some megabytes); the road's second run goes at full speed.
constexpr std::uint64_t kWebSeedRate = 128 * 1024;

class PlayDuringUpdate : public SampleInstallRoad {
protected:
    void SetUp() override {
        SampleInstallRoad::SetUp();
        if (!problem.empty()) return;
        const std::string from = Snapshot("1.0.0");
        const std::string to = Snapshot("1.0.1");
        std::ofstream(to + "/bin/README", std::ios::app) << "1.0.1: the next release.\n";
        std::string payload;
        if (!MakeSamplePatch(from, to, payload)) {
            problem = "the patch maker failed";
            return;
        }
        if (!Publish({"--current", "1.0.1", "--old-version", "0.9.0", "--tree", "1.0.0=" + from, "--tree",
                      "1.0.1=" + to, "--patch", "1.0.0,1.0.1," + payload, "--applier", SAMPLE_APPLIER_PATH})) {
            problem = "the update publisher failed";
            return;
        }
        server->SetFileRate(kWebSeedRate);
        StartTheLauncher();
    }

    std::uint64_t PatchSize() const {
        std::uint64_t size = 0;
        for (const auto& entry : fs::recursive_directory_iterator(work / ("site/" + std::string(kPatchFolder))))
            if (entry.is_regular_file()) size += entry.file_size();
        return size;
    }

    bool QuestionShown(const std::string& textKey) {
        return driver.WaitForShown("stepConfirm", kStepMs) &&
               WaitForTextKey("stepConfirmText", textKey);
    }
};

TEST_F(PlayDuringUpdate, AsksFirstTellsTheDownloadStoppedReapsEveryGameAndTryAgainGoesOn) {
    if (!problem.empty()) SKIP_UNLESS_REQUIRED(problem);
    const std::string log = LogPath();
    ASSERT_TRUE(WaitForTextKey("downloadState", "download.downloading", kDownloadMs)) << Diagnosis();
    if (driver.IsShown("gamePassword")) {
        EXPECT_TRUE(driver.Fill("gamePassword", "secret")) << Diagnosis();
    }

    // The question first; Cancel leaves the road's download as it was.
    ASSERT_TRUE(driver.Click("gamePlay")) << Diagnosis();
    ASSERT_TRUE(QuestionShown("game.ask.downloading")) << Diagnosis();
    Photograph("play-question");
    ASSERT_TRUE(driver.Click("stepNo")) << Diagnosis();
    ASSERT_TRUE(driver.WaitUntil("document.getElementById('stepConfirm').hidden", kStepMs)) << Diagnosis();
    EXPECT_EQ(Log().find("page command 70"), std::string::npos) << Log();

    // Play now: the game starts, and the panels say that the download stopped.
    ASSERT_TRUE(driver.Click("gamePlay")) << Diagnosis();
    ASSERT_TRUE(QuestionShown("game.ask.downloading")) << Diagnosis();
    ASSERT_TRUE(driver.Click("stepYes")) << Diagnosis();
    ASSERT_TRUE(WaitForText(log, "page event Game.OnRun", kStepMs)) << Diagnosis();
    EXPECT_TRUE(WaitForTextKey("gameState", "game.started")) << Diagnosis();
    EXPECT_TRUE(WaitForTextKey("downloadState", "download.stopped")) << Diagnosis();
    EXPECT_TRUE(WaitForTextKey("patchingStatus", "patching.stopped")) << Diagnosis();
    EXPECT_TRUE(driver.IsShown("roadRetry"));
    EXPECT_FALSE(driver.IsShown("patchInstall"));
    Photograph("play-download-stopped");
    const std::uint64_t stoppedAt = PayloadServedUnder(kPatchFolder);
    EXPECT_LT(stoppedAt, PatchSize());

    // Play again: no update left on the road's step, so a second game starts at once.
    ASSERT_TRUE(driver.Click("gamePlay")) << Diagnosis();
    ASSERT_TRUE(WaitForText(log, "page event Game.OnRun", kStepMs, 2)) << Diagnosis();
    EXPECT_FALSE(driver.IsShown("stepConfirm"));
    EXPECT_EQ(ProcessesOf(gameName).size(), 2u);

    // Both games end; the launcher reaps them, the last one started too.
    for (pid_t pid : ProcessesOf(gameName)) kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStepMs);
    while ((!ProcessesOf(gameName).empty() || !ZombieChildrenOf(launcher.Pid()).empty()) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(ProcessesOf(gameName).empty());
    EXPECT_TRUE(ZombieChildrenOf(launcher.Pid()).empty()) << "a game was left a zombie";

    // Try again: the road fetches only what had not arrived.
    server->SetFileRate(0);
    ASSERT_TRUE(driver.Click("roadRetry")) << Diagnosis();
    ASSERT_TRUE(driver.WaitForShown("patchInstall", kDownloadMs)) << Diagnosis();
    EXPECT_TRUE(WaitForTextKey("downloadState", "download.complete.patch")) << Diagnosis();
    EXPECT_LE(PayloadServedUnder(kPatchFolder), PatchSize() + 64 * 1024);
    Photograph("play-download-resumed");
    EXPECT_EQ(Log().find("script error"), std::string::npos) << Log();
    ExitTheLauncher();
}

}  // namespace
