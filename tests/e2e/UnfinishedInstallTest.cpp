// An installation that the patch applier could not finish, as a player meets it: the
// update server offers 1.0.1 (with the sample applier), and a folder stands where the
// patch puts a new pack, so the applier stops, leaves the game at 1.0.0 with the cause
// in its log and starts the launcher again. That launcher says that the last
// installation did not finish, at which version the game stayed and where the
// applier's log is, and offers Install again; once the cause is gone, Install brings the
// game to 1.0.1. The run before keeps its log as Launcher.log.1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/SampleInstallRoad.h"
#include "shell/LauncherOnDisplay.h"
#include "support/RequiredEnvironment.h"

namespace fs = std::filesystem;

namespace {

constexpr int kInstallMs = 120000;

class UnfinishedInstall : public SampleInstallRoad {
protected:
    void SetUp() override {
        SampleInstallRoad::SetUp();
        if (!problem.empty()) return;
        from = Snapshot("1.0.0");
        to = Snapshot("1.0.1");
        std::ofstream(to + "/bin/README", std::ios::app) << "1.0.1: the next release.\n";
        fs::create_directories(to + "/data/Packs");
        std::ofstream(to + "/data/Packs/Next.pak") << "the pack of 1.0.1";
        std::string payload;
        if (!MakeSamplePatch(from, to, payload)) {
            problem = "the patch maker failed";
            return;
        }
        if (!Publish({"--current", "1.0.1", "--old-version", "0.9.0", "--tree", "1.0.0=" + from, "--tree",
                      "1.0.1=" + to, "--patch", "1.0.0,1.0.1," + payload, "--applier", SAMPLE_APPLIER_PATH})) {
            problem = "the update publisher failed";
        }
    }

    std::string Diagnosis() {
        return SampleInstallRoad::Diagnosis() + "\napplier: " + ReadAll(tree / "Personal/Logs/VaraRurezod.log");
    }

    std::string from, to;
};

}  // namespace

TEST_F(UnfinishedInstall, IsToldWithTheVersionAndTheAppliersLogAndInstallAgainFinishesIt) {
    if (!problem.empty()) SKIP_UNLESS_REQUIRED(problem);
    // A folder with a file in it where the patch puts its new pack.
    WriteWholeFile(tree / "data/Packs/Next.pak/in the way", "a folder");
    ASSERT_TRUE(StartTheLauncher());
    ASSERT_TRUE(driver.WaitForShown("patchInstall", kInstallMs)) << Diagnosis();
    ASSERT_TRUE(driver.Click("patchInstall")) << Diagnosis();

    // The applier stops and starts the launcher again, which tells what became of the install.
    ASSERT_TRUE(WaitForText(LogPath(), "page event InitialCheck.OnUnfinishedInstall", kInstallMs)) << Diagnosis();
    ASSERT_TRUE(driver.WaitForShown("roadNotice", kStepMs)) << Diagnosis();
    const std::string notice = driver.Text("roadNotice");
    const std::string appliersLog = fs::canonical(tree.Root()).string() + "/Personal/Logs/VaraRurezod.log";
    EXPECT_NE(notice.find("1.0.0"), std::string::npos) << notice;
    EXPECT_NE(notice.find(appliersLog), std::string::npos) << notice;
    EXPECT_NE(ReadAll(appliersLog).find("stopped"), std::string::npos) << ReadAll(appliersLog);
    EXPECT_FALSE(fs::exists(tree / "Patches/patching.cmd")) << "the plan stays for a second applier";
    // The run that handed the updates over keeps its log.
    EXPECT_NE(ReadAll(tree / "Personal/Logs/Launcher.log.1").find("page command 3000"), std::string::npos);
    ASSERT_TRUE(driver.WaitForShown("patchInstall", kInstallMs)) << Diagnosis();
    Photograph("install-unfinished");
    ASSERT_TRUE(ClickSelector("[data-locale=ru]")) << Diagnosis();
    ASSERT_TRUE(driver.WaitUntil("Texts.locale() === 'ru'", kStepMs)) << Diagnosis();
    EXPECT_NE(driver.Text("roadNotice").find("1.0.0"), std::string::npos) << driver.Text("roadNotice");
    Photograph("install-unfinished-ru");
    ASSERT_TRUE(ClickSelector("[data-locale=en]")) << Diagnosis();
    ASSERT_TRUE(driver.WaitUntil("Texts.locale() === 'en'", kStepMs)) << Diagnosis();

    // The player removes the folder in the way and installs again.
    fs::remove_all(tree / "data/Packs/Next.pak");
    ASSERT_TRUE(driver.Click("patchInstall")) << Diagnosis();
    ASSERT_TRUE(driver.WaitUntil("document.getElementById('installedVersion').innerText.trim() === '1.0.1'",
                                 kInstallMs))
        << Diagnosis();
    EXPECT_EQ(ReadAll(tree / "data/Packs/Next.pak"), "the pack of 1.0.1");
    EXPECT_TRUE(driver.WaitUntil("document.getElementById('roadNotice').hidden", kStepMs)) << Diagnosis();
    EXPECT_EQ(Log().find("page event InitialCheck.OnUnfinishedInstall"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("script error"), std::string::npos) << Log();
    ASSERT_TRUE(driver.Click("exit")) << Diagnosis();
}
