// The update road as the real page runs it in the real WebKitGTK: a scripted launcher
// answers each step's command with that step's events, and the page must send the
// next command only once the step before has succeeded, say how each step went, stop
// at a failure with its words and offer to try again (the failed step alone, or the
// whole road when another step has taken its place, a game step then made again), and
// offer the install once the patches are downloaded. A download refused before it began
// is told, with the road's way to try again; a repair of a game behind the server's
// version sends the player to the update first. Play while the road's update downloads
// or waits for Install asks first, since the game step stops that download; once
// stopped, the panels say so. A screenshot of each state is saved under the build
// folder's "screenshots". Skipped when no display can be had.
#include <gtest/gtest.h>


#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glib.h>

#include "base/runtime/StrUtil.h"
#include "base/runtime/Timer.h"
#include "platform/glib/GlibTimerHost.h"
#include "platform/gtk/GtkToolkit.h"
#include "shell/LauncherOnDisplay.h"
#include "shell/SourcePageOnXvfb.h"
#include "support/PrivateXvfb.h"
#include "support/RequiredEnvironment.h"

namespace {

constexpr int kBoundMs = 30000;
constexpr int kReport = 4343;

// "Test.Report" answers with command 4343: one line per element of the road, "ID|CLASS|
// SHOWN|ENABLED|TEXT". "Test.Click" clicks an element first.
constexpr char kProbeScript[] = R"JS(
    var ids = ["roadInitial", "roadAttributes", "roadRequest", "patchInstall", "patchManual", "roadRetry",
               "patchingStatus", "download", "downloadTitle", "downloadState", "repairStatus", "repairUpdate",
               "repairRun", "launcherUpdateStatus", "launcherUpdateRetry", "downloadSpeeds", "downloadPeers",
               "stepConfirm", "gamePlay", "gameState"];
    function shown(el) {
        if (el.closest("[hidden]")) return false;
        var r = el.getBoundingClientRect();
        return r.width > 0 && r.height > 0;
    }
    function report() {
        App.send(4343, ids.map(function (id) {
            var el = document.getElementById(id);
            if (!el) return id + "|missing";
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

WideString Wide(const std::u16string& text) { return WideString(text.data(), text.data() + text.size()); }

void Send(PageDialog& dialog, const PageEvent& event) {
    WideStringVector arguments;
    for (std::size_t i = 1; i < event.size(); ++i) arguments.PushBack(Wide(event[i]));
    dialog.View().SendEventArgs(Wide(event[0]), arguments);
}

struct Element {
    std::string className, shown, enabled, text;
};

std::map<std::string, Element> ParseReport(const std::u16string& report) {
    std::map<std::string, Element> elements;
    const std::string text = StrUtil::ToNarrow(Wide(report)).Std();
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::vector<std::string> fields;
        std::size_t from = start;
        for (int i = 0; i < 4; ++i) {
            const std::size_t bar = text.find('|', from);
            if (bar == std::string::npos || bar > end) break;
            fields.push_back(text.substr(from, bar - from));
            from = bar + 1;
        }
        fields.push_back(text.substr(from, end - from));
        if (fields.size() == 5) elements[fields[0]] = {fields[1], fields[2], fields[3], fields[4]};
        start = end + 1;
    }
    return elements;
}

// The road's first two steps pass and the patch request answers with the events given.
// False for any other command.
bool AnswerRoad(PageDialog& dialog, int code, const std::vector<PageEvent>& answer) {
    switch (code) {
        case 80:
            Send(dialog, {u"InitialCheck.OnReadyToUpdate"});
            return true;
        case 45:
            Send(dialog, {u"CheckAttributes.OnSuccessChecking"});
            return true;
        case 30:
            for (const PageEvent& event : answer) Send(dialog, event);
            return true;
        default:
            return false;
    }
}

const std::vector<PageEvent> kUpdatesAnswer = {{u"Patching.OnRequest", u"1.0.1"},
                                               {u"Patching.OnAnswer", u"false", u"1.0.2"}};

class UpdateRoadPageTest : public SourcePageOnXvfb {
protected:
    void SetUp() override {
        SourcePageOnXvfb::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(files->AddProbeScript(kProbeScript));
        std::filesystem::create_directories(folder);
    }

    // Runs the page; script answers each command the page sends. Returns the road's
    // commands in the order the page sent them.
    std::vector<int> RunPage(const std::u16string& locale,
                             const std::function<void(PageDialog&, int, const std::u16string&)>& script) {
        PageDialog dialog(Toolkit(), &timers, "vfs://Launcher/res/launcher.htm", "");
        dialog.onCommand = [&](PageDialog& d, int code, const WideString& argument) {
            if (code == 10) Send(d, {u"Locale.OnLoad", locale});
            script(d, code, argument.Std());
        };
        EXPECT_EQ(RunBounded(dialog, kBoundMs), 2);
        std::vector<int> road;
        for (const auto& [code, argument] : dialog.commands)
            if (code == 80 || code == 45 || code == 30 || code == 70 || code == 3000 || code == 3001) road.push_back(code);
        return road;
    }

    // The report's state; a screenshot of the screen is taken once the web process has
    // had time to paint it, and then the page goes on.
    std::map<std::string, Element> Capture(const std::u16string& report, const std::string& name,
                                           std::function<void()> then) {
        struct Shot {
            Display* display;
            std::string path;
            std::function<void()> then;
        };
        g_timeout_add(700, [](gpointer data) {
            std::unique_ptr<Shot> shot(static_cast<Shot*>(data));
            EXPECT_TRUE(SaveScreenPng(shot->display, shot->path));
            shot->then();
            return G_SOURCE_REMOVE;
        }, new Shot{display, folder + "/" + name + ".png", std::move(then)});
        return ParseReport(report);
    }

    const std::string folder = LAUNCHER_BUILD_DIR "/screenshots";
};

TEST_F(UpdateRoadPageTest, EachStepStartsWhenTheOneBeforeSucceededAndTheDownloadCanBeInstalled) {
    std::map<std::string, Element> answered, failedApply;
    int applies = 0;
    const std::vector<int> road = RunPage(u"en", [&](PageDialog& d, int code, const std::u16string& argument) {
        switch (code) {
            case 80:
                Send(d, {u"InitialCheck.OnReadyToUpdate"});
                break;
            case 45:
                Send(d, {u"CheckAttributes.OnStartChecking"});
                Send(d, {u"CheckAttributes.OnSuccessChecking"});
                break;
            case 30:
                Send(d, {u"Patching.OnRequest", u"1.0.1"});
                Send(d, {u"Patching.OnAnswer", u"false", u"1.0.2", u"1.0.3"});
                Send(d, {u"Patching.OnDownloadComplete"});
                Send(d, {u"Test.Report"});
                break;
            case 3000:
                if (++applies == 1) {
                    Send(d, {u"Patching.OnApplyFailed"});
                    Send(d, {u"Test.Report"});
                } else {
                    d.EndDialog(2);
                }
                break;
            case kReport:
                (answered.empty() ? answered : failedApply) =
                    Capture(argument, answered.empty() ? "road-downloaded-en" : "road-applyfailed-en",
                            [&d] { Send(d, {u"Test.Click", u"patchInstall"}); });
                break;
        }
    });
    EXPECT_EQ(road, (std::vector<int>{80, 45, 30, 3000, 3000}));
    for (const char* step : {"roadInitial", "roadAttributes", "roadRequest"}) EXPECT_EQ(answered[step].className, "done") << step;
    EXPECT_NE(answered["roadRequest"].text.find("Updates are available."), std::string::npos);
    EXPECT_EQ(answered["patchInstall"].shown, "shown");
    EXPECT_EQ(answered["patchManual"].shown, "shown");
    EXPECT_EQ(answered["roadRetry"].shown, "hidden");
    EXPECT_NE(answered["patchingStatus"].text.find("ready to install"), std::string::npos);
    // A plan that could not be handed over keeps the window, says so, and may be tried again.
    EXPECT_EQ(failedApply["patchInstall"].enabled, "enabled");
    EXPECT_NE(failedApply["patchingStatus"].text.find("could not be handed to the patcher"), std::string::npos);
}

TEST_F(UpdateRoadPageTest, AFailedStepStopsTheRoadWithItsWordsAndCanBeTriedAgain) {
    std::map<std::string, Element> stopped;
    int attributeChecks = 0;
    const std::vector<int> road = RunPage(u"ru", [&](PageDialog& d, int code, const std::u16string& argument) {
        switch (code) {
            case 80:
                Send(d, {u"InitialCheck.OnCheckRequest"});
                Send(d, {u"InitialCheck.OnReadyToUpdate"});
                break;
            case 45:
                if (++attributeChecks == 2) {
                    d.EndDialog(2);
                    break;
                }
                Send(d, {u"CheckAttributes.OnStartChecking"});
                Send(d, {u"CheckAttributes.OnFailedChecking_ResetAttrError", u"../bin", u"../data <Пакеты>"});
                Send(d, {u"Test.Report"});
                break;
            case kReport:
                stopped = Capture(argument, "road-readonly-ru", [&d] { Send(d, {u"Test.Click", u"roadRetry"}); });
                break;
        }
    });
    // No patch request after the failed step; the retry runs that step alone.
    EXPECT_EQ(road, (std::vector<int>{80, 45, 45}));
    EXPECT_EQ(stopped["roadInitial"].className, "done");
    EXPECT_EQ(stopped["roadAttributes"].className, "failed");
    EXPECT_NE(stopped["roadAttributes"].text.find("только для чтения"), std::string::npos);
    // The folders are shown as the launcher named them, as text.
    EXPECT_NE(stopped["roadAttributes"].text.find("../bin, ../data <Пакеты>"), std::string::npos);
    EXPECT_EQ(stopped["roadRequest"].className, "waiting");
    EXPECT_EQ(stopped["roadRetry"].shown, "shown");
    EXPECT_EQ(stopped["patchInstall"].shown, "hidden");
}

TEST_F(UpdateRoadPageTest, ARetryAfterAGameStepTookTheRoadsPlaceRunsTheRoadAndMakesTheGameStepAgain) {
    int requests = 0;
    const std::vector<int> road = RunPage(u"en", [&](PageDialog& d, int code, const std::u16string&) {
        switch (code) {
            case 80:
                Send(d, {u"InitialCheck.OnReadyToUpdate"});
                break;
            case 45:
                Send(d, {u"CheckAttributes.OnSuccessChecking"});
                break;
            case 30:
                Send(d, {u"Patching.OnRequest", u"1.0.1"});
                if (++requests == 1) {
                    Send(d, {u"Patching.OnServerError", u"8"});
                    // A game step takes the road's place (the progressive edition makes
                    // one once the road has answered), then the player tries again.
                    Send(d, {u"Game.OnEpayCheck", u"0"});
                    Send(d, {u"Test.Click", u"roadRetry"});
                } else {
                    Send(d, {u"Patching.OnResponse", u"false"});
                }
                break;
            case 70:
                d.EndDialog(2);
                break;
        }
    });
    EXPECT_EQ(road, (std::vector<int>{80, 45, 30, 80, 45, 30, 70}));
}

// The patch torrents were refused before any download began (served cut short): the
// download panel says so, the road's "Updates" line failed, and Try again asks for the
// patches again, whose answer starts the download anew.
TEST_F(UpdateRoadPageTest, APatchTorrentRefusedBeforeTheDownloadIsToldWithTheRoadsTryAgain) {
    for (const char16_t* locale : {u"en", u"ru"}) {
        const std::string name = StrUtil::ToNarrow(WideString(locale)).Std();
        SCOPED_TRACE(name);
        std::map<std::string, Element> refused;
        int downloads = 0;
        const std::vector<int> road = RunPage(locale, [&](PageDialog& d, int code, const std::u16string& argument) {
            if (AnswerRoad(d, code, kUpdatesAnswer)) return;
            switch (code) {
                case 300:
                    if (++downloads == 2) {
                        d.EndDialog(2);
                        break;
                    }
                    Send(d, {u"Patching.OnTorrentError"});
                    Send(d, {u"Test.Report"});
                    break;
                case kReport:
                    refused = Capture(argument, "road-torrent-refused-" + name,
                                      [&d] { Send(d, {u"Test.Click", u"roadRetry"}); });
                    break;
            }
        });
        EXPECT_EQ(road, (std::vector<int>{80, 45, 30, 30}));
        EXPECT_EQ(downloads, 2);
        EXPECT_EQ(refused["download"].shown, "shown");
        EXPECT_EQ(refused["roadRequest"].className, "failed");
        EXPECT_EQ(refused["roadRetry"].shown, "shown");
        EXPECT_EQ(refused["patchInstall"].shown, "hidden");
        const bool english = name == "en";
        // What went wrong, and what the player can do, which the road offers.
        EXPECT_NE(refused["downloadState"].text.find(english ? "description from the update server cannot be used. Try again"
                                                             : "описание с сервера обновлений непригодно. Попробуйте снова"),
                  std::string::npos)
            << refused["downloadState"].text;
        EXPECT_NE(refused["roadRequest"].text.find(english ? "could not be downloaded" : "Не удалось загрузить"),
                  std::string::npos)
            << refused["roadRequest"].text;
    }
}

// The launcher's own torrent refused before its files' download: its panel says so and
// offers to fetch it again.
TEST_F(UpdateRoadPageTest, ALauncherTorrentRefusedBeforeItsFilesDownloadIsToldWithTryAgain) {
    std::map<std::string, Element> refused;
    int fetches = 0;
    std::vector<int> launcherCommands;
    RunPage(u"en", [&](PageDialog& d, int code, const std::u16string& argument) {
        if (AnswerRoad(d, code,
                       {{u"Patching.OnRequest", u"1.0.1"}, {u"Patching.OnUpdateLauncher"},
                        {u"Test.Click", u"launcherUpdateDownload"}}))
            return;
        switch (code) {
            case 2700:
                launcherCommands.push_back(code);
                if (++fetches == 2) {
                    d.EndDialog(2);
                    break;
                }
                Send(d, {u"LauncherDownload.OnStartTorrentDownload"});
                Send(d, {u"LauncherDownload.OnFinishTorrentDownload"});
                break;
            case 2701:
                launcherCommands.push_back(code);
                Send(d, {u"LauncherDownload.OnTorrentError"});
                Send(d, {u"Test.Report"});
                break;
            case kReport:
                refused = Capture(argument, "launcher-torrent-refused-en",
                                  [&d] { Send(d, {u"Test.Click", u"launcherUpdateRetry"}); });
                break;
        }
    });
    EXPECT_EQ(launcherCommands, (std::vector<int>{2700, 2701, 2700}));
    EXPECT_EQ(refused["launcherUpdateRetry"].shown, "shown");
    EXPECT_EQ(refused["download"].shown, "hidden");
    EXPECT_NE(refused["launcherUpdateStatus"].text.find("cannot be downloaded"), std::string::npos)
        << refused["launcherUpdateStatus"].text;
}

// A full check and a repair while the update waits: the repair set is the server's
// newer version, so the repair sends the player to the update first. With the update
// downloaded it offers Install, which runs the road again (another step took its
// place) and installs once the download is complete; without, it fetches the update.
TEST_F(UpdateRoadPageTest, ARepairOfAGameBehindTheServerOffersTheUpdateFirst) {
    for (const bool ready : {true, false}) {
        const std::string name = ready ? "ready-en" : "ru";
        SCOPED_TRACE(name);
        std::map<std::string, Element> updateFirst, after;
        int downloads = 0;
        const std::vector<int> road =
            RunPage(ready ? u"en" : u"ru", [&](PageDialog& d, int code, const std::u16string& argument) {
                if (AnswerRoad(d, code, kUpdatesAnswer)) return;
                switch (code) {
                    case 300:
                        Send(d, {u"Patching.OnDownloadStart"});
                        if (++downloads == 1) {
                            Send(d, {u"Downloader.OnProgress", u"40", u"400000", u"1000000", u"30000", u"0", u"0"});
                            if (ready) Send(d, {u"Patching.OnDownloadComplete"});
                            // The player checks the files meanwhile: the check replaces the road's
                            // step, after the question while the download runs.
                            Send(d, {u"Test.Click", u"fullCheckRun"});
                            if (!ready) Send(d, {u"Test.Click", u"stepYes"});
                        } else {
                            Send(d, {u"Patching.OnDownloadComplete"});
                            if (!ready) Send(d, {u"Test.Report"});
                        }
                        break;
                    case 50:
                        Send(d, {u"FullCheck.OnStart"});
                        Send(d, {u"FullCheck.OnComplete", u"bin/a.dll", u"4", u"5", u"0"});
                        Send(d, {u"Test.Click", u"repairRun"});
                        break;
                    case 60:
                        Send(d, {u"Repair.OnRequest"});
                        Send(d, {u"Repair.OnUpdateFirst"});
                        Send(d, {u"Test.Report"});
                        break;
                    case 600:
                        ADD_FAILURE() << "the repair downloads the server's files";
                        break;
                    case 3000:
                        d.EndDialog(2);
                        break;
                    case kReport:
                        if (updateFirst.empty()) {
                            updateFirst = Capture(argument, "repair-update-first-" + name,
                                                  [&d] { Send(d, {u"Test.Click", u"repairUpdate"}); });
                        } else {
                            after = Capture(argument, "repair-update-first-fetched-" + name, [&d] { d.EndDialog(2); });
                        }
                        break;
                }
            });
        EXPECT_EQ(updateFirst["repairUpdate"].shown, "shown");
        EXPECT_EQ(updateFirst["repairRun"].shown, "hidden");
        if (ready) {
            // The road again, and the install once its download is complete.
            EXPECT_EQ(road, (std::vector<int>{80, 45, 30, 80, 45, 30, 3000}));
            EXPECT_EQ(updateFirst["repairUpdate"].text, "Install");
            EXPECT_NE(updateFirst["repairStatus"].text.find("install it first"), std::string::npos)
                << updateFirst["repairStatus"].text;
        } else {
            // The road again; the install stays the player's choice.
            EXPECT_EQ(road, (std::vector<int>{80, 45, 30, 80, 45, 30}));
            EXPECT_EQ(updateFirst["repairUpdate"].text, "Загрузить обновление");
            EXPECT_NE(updateFirst["repairStatus"].text.find("Сначала загрузите и установите обновление"),
                      std::string::npos)
                << updateFirst["repairStatus"].text;
            EXPECT_EQ(after["patchInstall"].shown, "shown");
        }
        EXPECT_EQ(downloads, 2);
    }
}

// Play while the road's update is due: the question says what Play does to it, No leaves
// everything as it was, Yes starts the game, and the road's download, stopped by the game
// step, is told as stopped on both panels; the game panel says that the game was started.
// A second Play, with no update left on the road's step, starts a second game at once.
TEST_F(UpdateRoadPageTest, PlayWhileTheRoadsUpdateIsDueAsksFirstAndTellsTheDownloadStopped) {
    for (const bool downloaded : {false, true}) {
        const std::u16string locale = downloaded ? u"ru" : u"en";
        const std::string name = std::string(downloaded ? "downloaded" : "downloading") + (downloaded ? "-ru" : "-en");
        SCOPED_TRACE(name);
        std::vector<std::map<std::string, Element>> reports;
        int gameSteps = 0, gameStarts = 0;
        const auto next = [&](PageDialog& d, const std::u16string& report) {
            static const char16_t* const clicks[] = {u"stepNo", u"gamePlay", u"stepYes"};
            const std::size_t index = reports.size();
            reports.push_back(Capture(report, "play-" + name + "-" + std::to_string(index), [&d, index] {
                if (index < 3) Send(d, {u"Test.Click", clicks[index]});
                if (index < 2) Send(d, {u"Test.Report"});
                if (index == 3) Send(d, {u"Test.Click", u"gamePlay"});
            }));
        };
        const std::vector<int> road = RunPage(locale, [&](PageDialog& d, int code, const std::u16string& argument) {
            if (AnswerRoad(d, code, kUpdatesAnswer)) return;
            switch (code) {
                case 300:
                    Send(d, {u"Patching.OnDownloadStart"});
                    Send(d, {u"Downloader.OnProgress", u"40", u"400000", u"1000000", u"40960", u"0", u"0"});
                    Send(d, {u"Downloader.OnPeersInfo", u"127.0.0.2:6881", u"400000", u"40960", u"0", u"0"});
                    if (downloaded) Send(d, {u"Patching.OnDownloadComplete"});
                    Send(d, {u"Test.Click", u"gamePlay"});
                    Send(d, {u"Test.Report"});
                    break;
                case 70:
                    if (++gameSteps == 2) {
                        d.EndDialog(2);
                        break;
                    }
                    Send(d, {u"Game.OnEpayCheck", u"0"});
                    break;
                case 700:
                    ++gameStarts;
                    Send(d, {u"Game.OnPreRun"});
                    Send(d, {u"Game.OnRun"});
                    Send(d, {u"Test.Report"});
                    break;
                case kReport:
                    next(d, argument);
                    break;
            }
        });
        // Asked, No, asked again, Yes: one game step, then the second Play's own.
        EXPECT_EQ(road, (std::vector<int>{80, 45, 30, 70, 70}));
        EXPECT_EQ(gameStarts, 1);
        ASSERT_EQ(reports.size(), 4u);
        const bool english = !downloaded;
        std::map<std::string, Element>& asked = reports[0];
        EXPECT_EQ(asked["stepConfirm"].shown, "shown");
        const std::string question = asked["stepConfirm"].text;
        if (downloaded) {
            EXPECT_NE(question.find("загружено, но не установлено"), std::string::npos) << question;
        } else {
            EXPECT_NE(question.find("the download stops"), std::string::npos) << question;
            EXPECT_NE(question.find("next time the launcher starts"), std::string::npos) << question;
        }
        // No: nothing changed.
        std::map<std::string, Element>& declined = reports[1];
        EXPECT_EQ(declined["stepConfirm"].shown, "hidden");
        EXPECT_EQ(declined["gamePlay"].enabled, "enabled");
        EXPECT_EQ(declined["gameState"].text, "");
        EXPECT_EQ(declined["downloadState"].text, asked["downloadState"].text);
        EXPECT_EQ(declined["patchInstall"].shown, downloaded ? "shown" : "hidden");
        EXPECT_EQ(reports[2]["stepConfirm"].shown, "shown");
        // Yes: the game was started, and the road's download stopped with it.
        std::map<std::string, Element>& played = reports[3];
        EXPECT_EQ(played["stepConfirm"].shown, "hidden");
        EXPECT_EQ(played["gameState"].text, english ? "The game was started." : "Игра запущена.");
        EXPECT_EQ(played["gamePlay"].enabled, "enabled");
        if (downloaded) {
            // The download was complete: Install runs the road again and installs.
            EXPECT_EQ(played["patchInstall"].shown, "shown");
            EXPECT_EQ(played["downloadState"].text, "Обновление загружено.");
        } else {
            EXPECT_EQ(played["patchInstall"].shown, "hidden");
            EXPECT_EQ(played["roadRequest"].className, "failed");
            EXPECT_EQ(played["roadRetry"].shown, "shown");
            EXPECT_NE(played["patchingStatus"].text.find("next time the launcher starts"), std::string::npos)
                << played["patchingStatus"].text;
            EXPECT_NE(played["downloadState"].text.find("The download stopped"), std::string::npos)
                << played["downloadState"].text;
            EXPECT_EQ(played["downloadSpeeds"].text, "↓ 0 B/s ↑ 0 B/s");
            EXPECT_EQ(played["downloadPeers"].text, "Sources: 0");
        }
    }
}

}  // namespace
