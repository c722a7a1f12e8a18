// Play while the repair downloads a damaged pack, as a player meets it: the update
// server's web seed serves the repair slowly. Play asks first, saying that the repair
// stops; Cancel changes nothing; Play now starts the game, and the repair panel says
// that the repair stopped, with Repair and Check files offered again, while the pack
// stays as it was. Repair then checks the files again and fetches the pack at full
// speed, but puts it in place only once the game the launcher started has ended, and
// says so meanwhile.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/SampleInstallRoad.h"
#include "shell/LauncherOnDisplay.h"
#include "support/FileBytes.h"
#include "support/ProcessScan.h"
#include "support/RequiredEnvironment.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRepairMs = 120000;
// A pack that takes the slow web seed half a minute, and the rate that slows it.
constexpr std::size_t kPackSize = 4 * 1024 * 1024;
constexpr std::uint64_t kWebSeedRate = 128 * 1024;
const char* const kPack = "data/Packs/Large.pak";

class PlayDuringRepair : public SampleInstallRoad {
protected:
    void SetUp() override {
        SampleInstallRoad::SetUp();
        if (!problem.empty()) return;
        std::string pack(kPackSize, '\0');
        for (std::size_t i = 0; i < pack.size(); ++i) pack[i] = static_cast<char>((i * 131 + i / 4096) & 0xff);
        fs::create_directories(tree / "data/Packs");
        WriteWholeFile(tree / kPack, pack);
        intact = pack;
        if (!WriteVersionFile(tree.Root(), tree / "Profiles/game.version", "1.0.0") ||
            !Publish({"--current", "1.0.0", "--tree", "1.0.0=" + Snapshot("1.0.0")})) {
            problem = "the version writer or the update publisher failed";
            return;
        }
        StartTheLauncher();
    }

    bool QuestionShown(const std::string& textKey) {
        return driver.WaitForShown("stepConfirm", kStepMs) && WaitForTextKey("stepConfirmText", textKey);
    }

    std::string intact;
};

TEST_F(PlayDuringRepair, AsksFirstTellsTheRepairStoppedAndMovesThePackOnlyOnceTheGameHasEnded) {
    if (!problem.empty()) SKIP_UNLESS_REQUIRED(problem);
    const std::string log = LogPath();
    ASSERT_TRUE(WaitForText(log, "page event Patching.OnResponse", kPageMs)) << Diagnosis();
    if (driver.IsShown("gamePassword")) {
        EXPECT_TRUE(driver.Fill("gamePassword", "secret")) << Diagnosis();
    }

    // A damaged pack, found by the check; its repair downloads slowly.
    std::string damaged = intact;
    damaged[kPackSize / 2] ^= 0x5a;
    WriteWholeFile(tree / kPack, damaged);
    ASSERT_TRUE(driver.Click("fullCheckRun")) << Diagnosis();
    ASSERT_TRUE(WaitForText(log, "page event FullCheck.OnComplete", kStepMs)) << Diagnosis();
    server->SetFileRate(kWebSeedRate);
    ASSERT_TRUE(driver.WaitForShown("repairRun", kStepMs)) << Diagnosis();
    ASSERT_TRUE(driver.Click("repairRun")) << Diagnosis();
    ASSERT_TRUE(WaitForTextKey("repairStatus", "repair.downloading", kStepMs)) << Diagnosis();
    ASSERT_TRUE(WaitForTextKey("downloadState", "download.downloading", kRepairMs)) << Diagnosis();

    // The question first; Cancel leaves the repair as it was.
    ASSERT_TRUE(driver.Click("gamePlay")) << Diagnosis();
    ASSERT_TRUE(QuestionShown("steps.stops.repair")) << Diagnosis();
    Photograph("play-repair-question");
    ASSERT_TRUE(driver.Click("stepNo")) << Diagnosis();
    ASSERT_TRUE(driver.WaitUntil("document.getElementById('stepConfirm').hidden", kStepMs)) << Diagnosis();
    EXPECT_EQ(Log().find("page command 70"), std::string::npos) << Log();
    EXPECT_TRUE(WaitForTextKey("repairStatus", "repair.downloading")) << Diagnosis();

    // Play now: the game starts, the repair stopped and says so, its buttons are back.
    ASSERT_TRUE(driver.Click("gamePlay")) << Diagnosis();
    ASSERT_TRUE(QuestionShown("steps.stops.repair")) << Diagnosis();
    ASSERT_TRUE(driver.Click("stepYes")) << Diagnosis();
    ASSERT_TRUE(WaitForText(log, "page event Game.OnRun", kStepMs)) << Diagnosis();
    EXPECT_TRUE(WaitForTextKey("repairStatus", "repair.stopped")) << Diagnosis();
    EXPECT_TRUE(driver.WaitUntil("!document.getElementById('repairRun').disabled && "
                                 "!document.getElementById('fullCheckRun').disabled",
                                 kStepMs))
        << Diagnosis();
    EXPECT_TRUE(WaitForTextKey("downloadState", "download.stopped")) << Diagnosis();
    Photograph("play-repair-stopped");
    EXPECT_EQ(ReadAll(tree / kPack), damaged);
    EXPECT_EQ(ProcessesOf(gameName).size(), 1u);

    // Repair again while the game runs: the files are checked anew, the pack arrives,
    // and waits for the game.
    server->SetFileRate(0);
    ASSERT_TRUE(driver.Click("repairRun")) << Diagnosis();
    ASSERT_TRUE(WaitForTextKey("repairStatus", "repair.waitgame", kRepairMs)) << Diagnosis();
    Photograph("repair-waits-for-the-game");
    EXPECT_EQ(ReadAll(tree / kPack), damaged);
    EXPECT_EQ(Log().find("page event Repair.OnApply"), std::string::npos) << Log();

    // The game ends: the pack goes in place.
    for (pid_t pid : ProcessesOf(gameName)) kill(pid, SIGTERM);
    ASSERT_TRUE(WaitForText(log, "page event Repair.OnSuccess", kStepMs)) << Diagnosis();
    EXPECT_EQ(ReadAll(tree / kPack), intact);
    Photograph("repair-after-the-game");
    EXPECT_EQ(Log().find("script error"), std::string::npos) << Log();
    ExitTheLauncher();
}

}  // namespace
