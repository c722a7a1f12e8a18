// Errors that name their cause, with the real Launcher.exe on the sample installation:
// a patches folder on a read-only mount is told as such (the folder and the cause, in
// both languages), never as a full disk, with the road's Try again; once the folder
// can be written, the update downloads; a Launcher.cfg that is no configuration is told as an
// installation whose server address cannot be read, not as the network's fault.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "e2e/SampleInstallRoad.h"
#include "shell/LauncherOnDisplay.h"
#include "support/ReadOnlyFolder.h"
#include "support/RequiredEnvironment.h"

namespace {

constexpr int kDownloadMs = 120000;

class ErrorRoad : public SampleInstallRoad {};

TEST_F(ErrorRoad, AReadOnlyPatchesFolderIsToldWithItsCauseAndTheDownloadGoesOnOnceItIsWritable) {
    if (!problem.empty()) SKIP_UNLESS_REQUIRED(problem);
    const std::string from = Snapshot("1.0.0");
    const std::string to = Snapshot("1.0.1");
    std::ofstream(to + "/bin/README", std::ios::app) << "1.0.1: the next release.\n";
    std::string payload;
    ASSERT_TRUE(MakeSamplePatch(from, to, payload));
    ASSERT_TRUE(Publish({"--current", "1.0.1", "--old-version", "0.9.0", "--tree", "1.0.0=" + from, "--tree",
                         "1.0.1=" + to, "--patch", "1.0.0,1.0.1," + payload, "--applier", SAMPLE_APPLIER_PATH}));
    auto readOnly = std::make_unique<ReadOnlyFolder>(tree / "Patches");
    if (!readOnly->Mounted()) SKIP_UNLESS_REQUIRED("a read-only folder needs root and a mount namespace");
    ASSERT_TRUE(StartTheLauncher());

    ASSERT_TRUE(WaitForText(LogPath(), "page event Downloader.OnFileError", kPageMs)) << Diagnosis();
    ASSERT_TRUE(WaitForTextKey("downloadState", "download.fileerror")) << Diagnosis();
    ASSERT_TRUE(driver.WaitForShown("roadRetry", kStepMs)) << Diagnosis();
    EXPECT_TRUE(driver.WaitUntil("document.getElementById('downloadState').textContent.indexOf('read-only file system') >= 0 && "
                                 "document.getElementById('downloadState').textContent.indexOf('" + tree / "Patches" +
                                     "') >= 0",
                                 kStepMs))
        << Diagnosis();
    Photograph("readonly-patches");
    ASSERT_TRUE(ClickSelector("[data-locale=ru]")) << Diagnosis();
    EXPECT_TRUE(driver.WaitUntil("document.getElementById('downloadState').textContent.indexOf('только для чтения') >= 0",
                                 kStepMs))
        << Diagnosis();
    Photograph("readonly-patches-ru");
    ASSERT_TRUE(ClickSelector("[data-locale=en]")) << Diagnosis();
    EXPECT_EQ(Log().find("page event Launcher.OnDiskSpaceError"), std::string::npos) << Log();

    // Try again asks for the update anew, and meets the same cause while it stands.
    ASSERT_TRUE(driver.Click("roadRetry")) << Diagnosis();
    ASSERT_TRUE(WaitForText(LogPath(), "page event Downloader.OnFileError", kPageMs, 2)) << Diagnosis();
    ASSERT_TRUE(driver.WaitForShown("roadRetry", kStepMs)) << Diagnosis();
    ExitTheLauncher();

    // Writable again (the launcher sees its mounts as they were when it started): the
    // next start downloads the update.
    readOnly.reset();
    ASSERT_TRUE(StartTheLauncher());
    ASSERT_TRUE(WaitForText(LogPath(), "page event Patching.OnDownloadComplete", kDownloadMs)) << Diagnosis();
    ASSERT_TRUE(driver.WaitForShown("patchInstall", kStepMs)) << Diagnosis();
    Photograph("readonly-patches-writable");
    EXPECT_EQ(Log().find("script error"), std::string::npos) << Log();
    ExitTheLauncher();
}

TEST_F(ErrorRoad, ALauncherCfgThatIsNoneIsToldAsSuchNotAsTheNetwork) {
    if (!problem.empty()) SKIP_UNLESS_REQUIRED(problem);
    ASSERT_TRUE(Publish({"--current", "1.0.0", "--tree", "1.0.0=" + Snapshot("1.0.0")}));
    std::ofstream(tree / "Profiles/Launcher.cfg", std::ios::trunc) << "<html><body>502 Bad Gateway</body></html>\n";
    ASSERT_TRUE(StartTheLauncher());
    ASSERT_TRUE(WaitForText(LogPath(), "page event Patching.OnServerError", kPageMs)) << Diagnosis();
    ASSERT_TRUE(WaitForTextKey("patchingStatus", "patching.network.12")) << Diagnosis();
    EXPECT_TRUE(driver.WaitForShown("roadRetry", kStepMs)) << Diagnosis();
    Photograph("launcher-cfg-unreadable");
    EXPECT_EQ(server->Requests().size(), 0u) << "the launcher asked a server";
    ExitTheLauncher();
}

}  // namespace
