// Errors that name their cause, on the real page in the real WebKitGTK, in both
// languages: a download folder that cannot be written is named with the cause and the
// owner of the download (the update road, the repair, the launcher's own download)
// offers to try again; a server that answers slowly is told with Try again, and goes
// quiet when it answers; a damaged Launcher.cfg is told as such, not as a network
// fault; and the footer's status line drops an error or warning once its cause has
// gone. A scripted launcher answers the page's commands; a screenshot of each state is
// saved under the build folder's "screenshots". Skipped when no display can be had.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glib.h>

#include "base/runtime/StrUtil.h"
#include "shell/LauncherOnDisplay.h"
#include "shell/SourcePageOnXvfb.h"

namespace {

constexpr int kBoundMs = 30000;
constexpr int kReport = 4343;

// "Test.Report" answers with command 4343: one line per element, "ID|CLASS|SHOWN|
// ENABLED|TEXT", the footer's status line among them. "Test.Click" clicks an element.
constexpr char kProbeScript[] = R"JS(
    var ids = ["roadInitial", "roadRequest", "roadRetry", "patchingStatus", "download", "downloadState",
               "repairStatus", "repairRun", "launcherUpdate", "launcherUpdateStatus", "launcherUpdateRetry",
               "fastCheck", "status"];
    function shown(el) {
        if (el.closest("[hidden]")) return false;
        var r = el.getBoundingClientRect();
        return r.width > 0 && r.height > 0;
    }
    function report() {
        App.send(4343, ids.map(function (id) {
            var el = document.getElementById(id);
            return [id, el.className, shown(el) ? "shown" : "hidden", el.disabled ? "disabled" : "enabled",
                    el.textContent.replace(/\s+/g, " ").trim()].join("|");
        }).join("\n"));
    }
    App.module("Test", {
        Report: function () { requestAnimationFrame(function () { requestAnimationFrame(report); }); },
        Click: function (id) { document.getElementById(id).click(); }
    });
)JS";

using PageEvent = std::vector<std::u16string>;

struct Element {
    std::string className, shown, enabled, text;
};
using Report = std::map<std::string, Element>;

WideString Wide(const std::u16string& text) { return WideString(text.data(), text.data() + text.size()); }

void Send(PageDialog& dialog, const PageEvent& event) {
    WideStringVector arguments;
    for (std::size_t i = 1; i < event.size(); ++i) arguments.PushBack(Wide(event[i]));
    dialog.View().SendEventArgs(Wide(event[0]), arguments);
}

Report Parse(const std::u16string& text) {
    Report report;
    const std::string narrow = StrUtil::ToNarrow(Wide(text)).Std();
    std::size_t start = 0;
    while (start < narrow.size()) {
        std::size_t end = narrow.find('\n', start);
        if (end == std::string::npos) end = narrow.size();
        std::vector<std::string> fields;
        std::size_t from = start;
        for (int i = 0; i < 4; ++i) {
            const std::size_t bar = narrow.find('|', from);
            if (bar == std::string::npos || bar > end) break;
            fields.push_back(narrow.substr(from, bar - from));
            from = bar + 1;
        }
        fields.push_back(narrow.substr(from, end - from));
        if (fields.size() == 5) report[fields[0]] = {fields[1], fields[2], fields[3], fields[4]};
        start = end + 1;
    }
    return report;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The words each language uses.
struct Words {
    std::u16string locale;
    std::string name;
    std::string readOnly, freeSpace, tryAgainRoad, slow, cfg, internet, ready, error, attention, busyRoad;
};

const Words kWords[] = {
    {u"ru", "ru", "только для чтения", "свободного места", "Повторить", "отвечает медленно", "Profiles/Launcher.cfg",
     "интернет", "Готово", ": ошибка", ": требует внимания", "Обновление игры…"},
    {u"en", "en", "read-only file system", "free space", "Try again", "answers slowly", "Profiles/Launcher.cfg",
     "internet", "Ready", ": error", ": needs attention", "Game update…"},
};

class ErrorWordsPage : public SourcePageOnXvfb {
protected:
    void SetUp() override {
        SourcePageOnXvfb::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(files->AddProbeScript(kProbeScript));
        std::filesystem::create_directories(folder);
    }

    // Runs the page in the locale; script answers each command. The road's first two
    // steps pass unless the script answers them itself. Returns the commands sent.
    std::vector<int> RunPage(const std::u16string& locale, const std::function<bool(PageDialog&, int)>& script) {
        PageDialog dialog(Toolkit(), &timers, "vfs://Launcher/res/launcher.htm", "");
        dialog.onCommand = [&](PageDialog& d, int code, const WideString& argument) {
            if (code == 10) Send(d, {u"Locale.OnLoad", locale});
            if (code == kReport) {
                reports.push_back(Parse(argument.Std()));
                Shoot(d);
                return;
            }
            if (script(d, code)) return;
            if (code == 80) Send(d, {u"InitialCheck.OnReadyToUpdate"});
            if (code == 45) Send(d, {u"CheckAttributes.OnSuccessChecking"});
        };
        EXPECT_EQ(RunBounded(dialog, kBoundMs), 2);
        std::vector<int> codes;
        for (const auto& [code, argument] : dialog.commands)
            if (code != kReport && code != 666 && code != 7835 && code != 10 && code != 20 && code != 25) codes.push_back(code);
        return codes;
    }

    // Reports the page's state; once the web process has painted it, a screenshot named
    // after shots[reports], then the next action.
    void AskReport(PageDialog& dialog) { Send(dialog, {u"Test.Report"}); }

    std::vector<std::string> shots;
    std::vector<std::function<void(PageDialog&)>> then;
    std::vector<Report> reports;

private:
    void Shoot(PageDialog& dialog) {
        struct Shot {
            ErrorWordsPage* test;
            PageDialog* dialog;
            std::size_t index;
        };
        g_timeout_add(700, [](gpointer data) {
            std::unique_ptr<Shot> shot(static_cast<Shot*>(data));
            ErrorWordsPage& test = *shot->test;
            if (shot->index < test.shots.size()) {
                EXPECT_TRUE(SaveScreenPng(test.display, test.folder + "/" + test.shots[shot->index] + ".png"));
            }
            if (shot->index < test.then.size() && test.then[shot->index]) test.then[shot->index](*shot->dialog);
            else shot->dialog->EndDialog(2);
            return G_SOURCE_REMOVE;
        }, new Shot{this, &dialog, reports.size() - 1});
    }

public:
    const std::string folder = LAUNCHER_BUILD_DIR "/screenshots";
};

void Click(PageDialog& dialog, const char16_t* id) { Send(dialog, {u"Test.Click", id}); }

const PageEvent kAsking = {u"Patching.OnRequest", u"1.0.0"};
const PageEvent kUpdates = {u"Patching.OnAnswer", u"false", u"1.0.1"};
const PageEvent kUpToDate = {u"Patching.OnResponse", u"false"};
const std::u16string kFolder = u"/games/Brennic Online/Patches/Patch_1.0.0-1.0.1/data";

// The road's download meets a read-only folder: the download panel names it and the
// cause, never the disk's room; the road's Try again asks for the updates anew, and once
// the road has answered, the old failure is gone from the panel and the footer.
TEST_F(ErrorWordsPage, TheRoadsDownloadNamesTheFolderAndTheCauseAndTryAgainClearsIt) {
    for (const Words& words : kWords) {
        SCOPED_TRACE(words.name);
        reports.clear();
        shots = {"errors-road-readonly-" + words.name, "errors-road-retried-" + words.name};
        then = {[](PageDialog& d) { Click(d, u"roadRetry"); }, nullptr};
        int requests = 0;
        const std::vector<int> codes = RunPage(words.locale, [&](PageDialog& d, int code) {
            if (code != 30 && code != 300) return false;
            if (code == 30 && ++requests == 2) {
                Send(d, kAsking);
                Send(d, kUpToDate);
                AskReport(d);
            } else if (code == 30) {
                Send(d, kAsking);
                Send(d, kUpdates);
            } else {
                Send(d, {u"Patching.OnDownloadStart"});
                Send(d, {u"Downloader.OnProgress", u"12", u"1258291", u"10485760", u"524288", u"0", u"0"});
                Send(d, {u"Downloader.OnFileError", kFolder, u"EROFS"});
                AskReport(d);
            }
            return true;
        });
        EXPECT_EQ(codes, (std::vector<int>{80, 45, 30, 300, 30}));
        ASSERT_EQ(reports.size(), 2u);
        Report& failed = reports[0];
        const std::string& state = failed["downloadState"].text;
        EXPECT_TRUE(Has(state, "/games/Brennic Online/Patches/Patch_1.0.0-1.0.1/data")) << state;
        EXPECT_TRUE(Has(state, words.readOnly)) << state;
        EXPECT_FALSE(Has(state, words.freeSpace)) << state;
        EXPECT_EQ(failed["roadRetry"].shown, "shown");
        EXPECT_EQ(failed["roadRetry"].text, words.tryAgainRoad);
        EXPECT_EQ(failed["roadRequest"].className, "failed");
        EXPECT_TRUE(Has(failed["status"].text, words.error)) << failed["status"].text;
        // Tried again and answered: nothing of the old failure stays.
        Report& answered = reports[1];
        EXPECT_EQ(answered["download"].shown, "hidden");
        EXPECT_EQ(answered["roadRetry"].shown, "hidden");
        EXPECT_EQ(answered["status"].text, words.ready);
    }
}

// The repair's and the launcher's downloads meet a read-only folder too: each names
// it with the cause, and its owner offers the way on (Repair again; Try again, which
// fetches the launcher anew).
TEST_F(ErrorWordsPage, TheRepairAndTheLauncherDownloadsNameTheCauseAndOfferToTryAgain) {
    const std::u16string repairFolder = u"/games/Brennic Online/Patches/Rip/data";
    const std::u16string launcherFolder = u"/tmp/LAUa1b2c3/Brennic";
    for (const Words& words : kWords) {
        SCOPED_TRACE(words.name);
        reports.clear();
        shots = {"errors-repair-readonly-" + words.name, "errors-launcher-readonly-" + words.name};
        then = {[](PageDialog& d) { Click(d, u"launcherUpdateDownload"); }, nullptr};
        const std::vector<int> codes = RunPage(words.locale, [&](PageDialog& d, int code) {
            switch (code) {
                case 30:
                    Send(d, kAsking);
                    Send(d, {u"Patching.OnUpdateLauncher"});
                    Send(d, {u"FullCheck.OnStart"});
                    Send(d, {u"FullCheck.OnComplete", u"data/world.map", u"3", u"3", u"0"});
                    Click(d, u"repairRun");
                    return true;
                case 60:
                    Send(d, {u"Repair.OnRequest"});
                    Send(d, {u"Repair.OnAnswer"});
                    return true;
                case 600:
                    Send(d, {u"Repair.OnDownloadStart"});
                    Send(d, {u"Downloader.OnFileError", repairFolder, u"EROFS"});
                    AskReport(d);
                    return true;
                case 2700:
                    Send(d, {u"LauncherDownload.OnStartTorrentDownload"});
                    Send(d, {u"LauncherDownload.OnFinishTorrentDownload"});
                    return true;
                case 2701:
                    Send(d, {u"LauncherDownload.OnStartFilesDownload"});
                    Send(d, {u"Downloader.OnFileError", launcherFolder, u"EACCES"});
                    AskReport(d);
                    return true;
            }
            return false;
        });
        EXPECT_EQ(codes, (std::vector<int>{80, 45, 30, 60, 600, 2700, 2701}));
        ASSERT_EQ(reports.size(), 2u);
        Report& repair = reports[0];
        EXPECT_TRUE(Has(repair["downloadState"].text, "/games/Brennic Online/Patches/Rip/data")) << repair["downloadState"].text;
        EXPECT_TRUE(Has(repair["downloadState"].text, words.readOnly)) << repair["downloadState"].text;
        EXPECT_FALSE(repair["repairStatus"].text.empty());
        EXPECT_EQ(repair["repairRun"].shown, "shown");
        EXPECT_EQ(repair["repairRun"].enabled, "enabled");
        Report& launcher = reports[1];
        EXPECT_TRUE(Has(launcher["downloadState"].text, "/tmp/LAUa1b2c3/Brennic")) << launcher["downloadState"].text;
        EXPECT_FALSE(Has(launcher["downloadState"].text, words.freeSpace)) << launcher["downloadState"].text;
        EXPECT_EQ(launcher["launcherUpdateRetry"].shown, "shown");
        EXPECT_FALSE(launcher["launcherUpdateStatus"].text.empty());
    }
}

// A server that has not answered after a while: the road's line says so with Try again,
// which asks anew; the answer then takes the warning away, from the footer too.
TEST_F(ErrorWordsPage, ASlowServerIsToldWithTryAgainUntilItAnswers) {
    for (const Words& words : kWords) {
        SCOPED_TRACE(words.name);
        reports.clear();
        shots = {"errors-slow-server-" + words.name, "errors-slow-answered-" + words.name};
        then = {[](PageDialog& d) { Click(d, u"roadRetry"); }, nullptr};
        int requests = 0;
        const std::vector<int> codes = RunPage(words.locale, [&](PageDialog& d, int code) {
            if (code != 30) return false;
            Send(d, kAsking);
            if (++requests == 1) {
                Send(d, {u"Patching.OnSlowAnswer"});
            } else {
                Send(d, kUpToDate);
            }
            AskReport(d);
            return true;
        });
        EXPECT_EQ(codes, (std::vector<int>{80, 45, 30, 30}));
        ASSERT_EQ(reports.size(), 2u);
        Report& slow = reports[0];
        EXPECT_TRUE(Has(slow["roadRequest"].text, words.slow)) << slow["roadRequest"].text;
        EXPECT_EQ(slow["roadRetry"].shown, "shown");
        EXPECT_TRUE(Has(slow["status"].text, words.attention)) << slow["status"].text;
        Report& answered = reports[1];
        EXPECT_FALSE(Has(answered["roadRequest"].text, words.slow)) << answered["roadRequest"].text;
        EXPECT_EQ(answered["roadRetry"].shown, "hidden");
        EXPECT_EQ(answered["status"].text, words.ready);
    }
}

// A damaged Launcher.cfg leaves the request without an address (code 12): the page
// says that the installation's server address cannot be read, not that the network is
// down.
TEST_F(ErrorWordsPage, ADamagedLauncherCfgIsToldAsSuchNotAsTheNetwork) {
    for (const Words& words : kWords) {
        SCOPED_TRACE(words.name);
        reports.clear();
        shots = {"errors-no-address-" + words.name};
        then = {nullptr};
        RunPage(words.locale, [&](PageDialog& d, int code) {
            if (code != 30) return false;
            Send(d, kAsking);
            Send(d, {u"Patching.OnServerError", u"12"});
            AskReport(d);
            return true;
        });
        ASSERT_EQ(reports.size(), 1u);
        const std::string& status = reports[0]["patchingStatus"].text;
        EXPECT_TRUE(Has(status, words.cfg)) << status;
        EXPECT_FALSE(Has(status, words.internet)) << status;
        EXPECT_EQ(reports[0]["roadRetry"].shown, "shown");
    }
}

// The footer names what runs, else what went wrong: a road tried again after a network
// error is told as running, not as the error before; a quick check's finding that a
// full check has since overtaken asks for no attention.
TEST_F(ErrorWordsPage, TheFooterDropsAnErrorOrWarningOnceItsCauseHasGone) {
    for (const Words& words : kWords) {
        SCOPED_TRACE(words.name);
        reports.clear();
        shots = {"errors-footer-quickcheck-" + words.name, "errors-footer-fullcheck-" + words.name,
                 "errors-footer-neterror-" + words.name, "errors-footer-retrying-" + words.name};
        then = {[](PageDialog& d) { Click(d, u"fullCheckRun"); },
                [](PageDialog& d) {
                    Send(d, kAsking);
                    Send(d, {u"Patching.OnServerError", u"8"});
                    Send(d, {u"Test.Report"});
                },
                [](PageDialog& d) { Click(d, u"roadRetry"); }, nullptr};
        int requests = 0;
        RunPage(words.locale, [&](PageDialog& d, int code) {
            switch (code) {
                case 30:
                    // The first answer comes later, by hand; the retry stays unanswered.
                    if (++requests == 1) {
                        Send(d, kAsking);
                        Send(d, kUpToDate);
                        Click(d, u"fastCheckRun");
                    } else {
                        AskReport(d);
                    }
                    return true;
                case 40:
                    Send(d, {u"FastCheck.OnFail"});
                    AskReport(d);
                    return true;
                case 50:
                    Send(d, {u"FullCheck.OnStart"});
                    Send(d, {u"FullCheck.OnProgress", u"100"});
                    Send(d, {u"FullCheck.OnSuccess"});
                    AskReport(d);
                    return true;
            }
            return false;
        });
        ASSERT_EQ(reports.size(), 4u);
        EXPECT_TRUE(Has(reports[0]["status"].text, words.attention)) << reports[0]["status"].text;
        EXPECT_EQ(reports[1]["fastCheck"].shown, "hidden");
        EXPECT_EQ(reports[1]["status"].text, words.ready);
        EXPECT_TRUE(Has(reports[2]["status"].text, words.error)) << reports[2]["status"].text;
        EXPECT_EQ(reports[3]["status"].text, words.busyRoad);
    }
}

}  // namespace
