// The download panel of the real page in the real WebKitGTK, on a private Xvfb: the
// update server's answer starts the download (300), and the download's events, as
// the launcher sends them, move the panel through its states. The panel's look and its
// bar's fill are checked in each state, and a screenshot of each is saved under the
// build folder.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <glib.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/runtime/StrUtil.h"
#include "shell/LauncherOnDisplay.h"
#include "shell/SourcePageOnXvfb.h"

namespace {

constexpr int kPaintMs = 700;
constexpr int kReport = 4546;

// "Test.Report" answers with command 4546: the download panel's look (its class among
// lost, failed and done, or none) and its bar's fill in whole percent, as "look:fill".
constexpr char kProbeScript[] = R"JS(
    App.module("Test", {
        Report: function () {
            var panel = document.getElementById("download");
            var look = ["lost", "failed", "done"].filter(function (name) { return panel.classList.contains(name); });
            var fill = Math.round(parseFloat(panel.querySelector(".fill").style.width) || 0);
            App.send(4546, (panel.hidden ? "hidden " : "") + look.join() + ":" + fill);
        }
    });
)JS";

// One state of the panel: the events that lead to it, then its look and picture.
struct Step {
    std::vector<std::pair<const char16_t*, WideStringVector>> events;
    const char* look;
    const char* screenshot;
};

struct PanelRun {
    PageDialog* dialog = nullptr;
    Display* display = nullptr;
    std::vector<Step> steps;
    std::size_t next = 0;
    std::vector<std::string> looks;

    // Sends the next state's events, and in a while photographs the panel and asks the
    // page for its look.
    void ShowNext() {
        for (const auto& [name, arguments] : steps[next].events)
            dialog->View().SendEventArgs(WideString(name), arguments);
        ++next;
        g_timeout_add(kPaintMs, &PanelRun::TakeAndReport, this);
    }
    static gboolean TakeAndReport(gpointer data) {
        PanelRun& run = *static_cast<PanelRun*>(data);
        SaveScreenPng(run.display, std::string(LAUNCHER_BUILD_DIR "/") + run.steps[run.next - 1].screenshot);
        run.dialog->View().SendEventArgs(WideString(u"Test.Report"), {});
        return G_SOURCE_REMOVE;
    }
    // The page's report of the state shown: the next one follows, or the run ends.
    void OnReport(const std::string& look) {
        looks.push_back(look);
        if (next == steps.size()) dialog->EndDialog(2);
        else ShowNext();
    }
};

}  // namespace

using DownloadPanelPage = SourcePageOnXvfb;

TEST_F(DownloadPanelPage, ThePatchDownloadShowsProgressSizesSpeedsPeersAndEachState) {
    const std::vector<std::pair<const char16_t*, WideStringVector>> peers = {
        {u"Downloader.OnPeersInfo",
         Args({u"127.0.0.2 : 6881", u"2147483648", u"3145728", u"0", u"0", u"[::1] : 6969", u"1048576", u"524288",
               u"65536", u"2048", u"10.0.0.7 : 51413", u"4096", u"0", u"0", u"0"})}};
    PanelRun run;
    run.display = display;
    run.steps = {
        {{{u"Patching.OnDownloadStart", {}}, {u"Downloader.OnConnecting", {}}}, ":0", "download-connecting.png"},
        // 37 % of 13.5 GiB: the sizes are past 32 bits.
        {{{u"Downloader.OnProgress",
           Args({u"37", u"5368709120", u"14495514624", u"3670016", u"67584", u"123456789012"})},
          peers[0]},
         ":37", "download-progress.png"},
        {{{u"Downloader.OnPeersLost", {}},
          {u"Downloader.OnProgress", Args({u"37", u"5368709120", u"14495514624", u"0", u"0", u"123456789012"})},
          {u"Downloader.OnPeersInfo", {}}},
         "lost:37", "download-peers-lost.png"},
        {{{u"Launcher.OnDiskSpaceError", {}}}, "failed:37", "download-disk-space.png"},
        {{{u"Locale.OnLoad", Args({u"en"})},
          {u"Downloader.OnProgress",
           Args({u"100", u"14495514624", u"14495514624", u"1048576", u"0", u"123456789012"})},
          {u"Patching.OnDownloadComplete", {}}},
         "done:100", "download-complete-en.png"},
    };
    ASSERT_TRUE(files->AddProbeScript(kProbeScript));
    PageDialog dialog(Toolkit(), &timers, "vfs://Launcher/res/launcher.htm", "");
    run.dialog = &dialog;
    dialog.onCommand = [&](PageDialog& d, int code, const WideString& argument) {
        // The road: no unfinished update, the files are writable, the server names two
        // patches, and the page downloads them.
        if (code == 80) d.View().SendEvent(WideString(u"InitialCheck.OnReadyToUpdate"));
        if (code == 45) d.View().SendEvent(WideString(u"CheckAttributes.OnSuccessChecking"));
        if (code == 30) d.View().SendEventArgs(WideString(u"Patching.OnAnswer"), Args({u"false", u"1.0.1", u"1.0.2"}));
        if (code == 300 && run.next == 0) run.ShowNext();
        if (code == kReport) run.OnReport(StrUtil::ToNarrow(argument).Std());
    };
    EXPECT_EQ(RunBounded(dialog, 30000), 2);

    std::vector<int> codes;
    for (const auto& [code, argument] : dialog.commands) codes.push_back(code);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 300), 1);
    ASSERT_EQ(run.looks.size(), run.steps.size());
    for (std::size_t i = 0; i < run.steps.size(); ++i)
        EXPECT_EQ(run.looks[i], run.steps[i].look) << run.steps[i].screenshot;
}
