// A hostile update server: documents, torrents and web seeds are plain HTTP, so a man in
// the middle, a hostile mirror or a hostile server can hand the launcher anything but
// a version file signed with the studio's key. Each case drives one of the launcher's
// roads through its real main window on the headless page host (the real root state and
// steps, the scripted loopback server, real torrents on the loopback swarm) with a page
// that answers each step's events with the next command as the launcher's page does.
// Every program the launcher could start (the patch applier, a downloaded launcher, the
// game) is a stand-in that records its start; in the attacks it must never run, and
// nothing the signed files do not list may be installed. The controls in the same table
// show that the genuine road still starts what it should.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/servers/PatchServerFixture.h"
#include "platform/glib/GlibTimerHost.h"
#include "platform/headless/HeadlessToolkit.h"
#include "platform/headless/ScriptedUserPrompt.h"
#include "shell/ProgramStarts.h"
#include "shell/html/HTMLViewer.h"
#include "support/ArgvRecord.h"
#include "support/FileBytes.h"
#include "support/GameTree.h"
#include "support/MainContextPump.h"
#include "support/RequiredEnvironment.h"
#include "support/TempDir.h"
#include "support/torrents/LoopbackSwarm.h"
#include "support/torrents/SessionDriver.h"
#include "support/versions/SignedVersions.h"
#include "workflow/FeatureFactories.h"
#include "workflow/MainState.h"
#include "workflow/RoadWindow.h"
#include "workflow/launcherupdate/LauncherDownloadState.h"
#include "workflow/patches/PatchesDownloadFunctor.h"
#include "workflow/patches/VersionUpdateState.h"

namespace {

namespace fs = std::filesystem;
using Reply = LoopbackHttpServer::Reply;

constexpr guint kHangGuardMs = 60000;

// The page's road: the command that follows each event, and the events that end the
// window (1002), so that a road that stops where it should ends the run.
struct ScriptedPage : EventPage {
    std::map<std::u16string, std::string> next;
    std::vector<std::u16string> stops;
    std::vector<std::vector<std::u16string>> events;

    void OnEvent(HeadlessPageView& view, const std::vector<std::u16string>& event) override {
        events.push_back(event);
        if (event[0] == u"AppReady") view.PostMessage("666");
        if (auto step = next.find(event[0]); step != next.end()) {
            std::string commands = step->second;
            // "A;B": one command after the other, each once the one before has returned.
            for (std::size_t at; (at = commands.find(';')) != std::string::npos; commands.erase(0, at + 1))
                view.PostMessage(commands.substr(0, at));
            view.PostMessage(commands);
        }
        for (const std::u16string& stop : stops)
            if (event[0] == stop) view.PostMessage("1002");
    }

    bool Saw(const std::vector<std::u16string>& wanted) const {
        for (const auto& event : events)
            if (event == wanted) return true;
        return false;
    }
};

// A copy of bytes with one byte changed in the middle: the size and the first and last
// 16 KiB stay, so only the MD5 of every byte tells them apart.
std::string ChangedInTheMiddle(std::string bytes) {
    bytes[bytes.size() / 2] ^= 0x5A;
    return bytes;
}

std::string Listing(const std::string& version, const std::vector<VersionWriter::FileEntry>& bin) {
    VersionWriter::Model model;
    model.version = version;
    if (!bin.empty()) model.folders.push_back({"/bin/", bin});
    return SignedVersionFile(model);
}

// The cases below arrange and check through this fixture: its parts are theirs.
class HostileServerTest : public ::testing::Test {
public:
    void SetUp() override {
        if (!BuiltInKeyIsSample()) SKIP_UNLESS_REQUIRED("the version files are signed with the sample key");
        ASSERT_TRUE(ReadWholeFile(ARGV_RECORDER_PATH, recorder));
        EnterRoadGame(toolkit, home, game);
        ::setenv("ARGV_RECORDER_OUT", Record().c_str(), 1);
        params = new AppParams();
        params->binDir = WideString(u"./");
        params->gameRoot = WideString(u"../");
        params->patchesDir = WideString(u"../Patches/");
        params->versionFile = WideString(u"Profiles/game.version");
        params->launcherCfgPath = WideString(u"Profiles/Launcher.cfg");
        params->server = LoopbackAddress(server);
        SetAppParams(params.Get());
        // The installation at 1.0.1: the game (the recorder), the installed applier and
        // the launcher, as its signed version file lists them.
        WriteWholeFile(game / "bin/ZIrira.exe", recorder);
        ::chmod((game / "bin/ZIrira.exe").c_str(), 0755);
        WriteWholeFile(game / "bin/VaraRurezod.exe", kOldApplier);
        WriteWholeFile(game / "bin/Launcher.exe", "the installed launcher");
        Install("1.0.1");
    }
    void TearDown() override {
        ::unsetenv("ARGV_RECORDER_OUT");
        SetAppParams(nullptr);
        PumpPending();
    }

    std::string Record() const { return home / "record"; }
    void Install(const std::string& version) {
        WriteWholeFile(game / "Profiles/game.version",
                       Listing(version, {ListedFile("Launcher.exe", "the installed launcher"),
                                         ListedFile("VaraRurezod.exe", kOldApplier), ListedFile("ZIrira.exe", recorder)}));
        params->ForgetGameVersion();
    }

    // The update server announces `announced` and its history patches from..to with
    // the torrent of that payload.
    void ServePatch(const std::string& from, const std::string& to, const Payload& payload,
                    const std::string& announced) {
        const std::string torrent = swarm.Publish("Patch_" + from + "-" + to, payload, {.trackers = {swarm.TrackerUrl()}});
        ASSERT_FALSE(torrent.empty());
        server.Script("/upd/" + from + "-" + to + ".torrent", Reply::Document(torrent));
        server.Script("/upd/PatchesHistory.xdb",
                      Reply::Document(HistoryDocument(HistoryVersion(from, {to}) + HistoryVersion(to), "0.9")));
        server.Script("/upd/CurrentVersion.xdb",
                      Reply::Document("<Base><gameVersion>" + announced + "</gameVersion></Base>"));
    }
    // The server's new launcher: its program, its own version file and whatever else it brings.
    void ServeLauncher(const std::string& program, const std::string& versionFile, const Payload& more = {}) {
        Payload payload = {{"Launcher.exe", program}, {"game.version", versionFile}};
        payload.insert(payload.end(), more.begin(), more.end());
        const std::string torrent = swarm.Publish("Brennic", payload, {.webSeeds = {swarm.WebSeedUrl()}});
        ASSERT_FALSE(torrent.empty());
        server.Script("/upd/Launcher.torrent", Reply::Document(torrent));
    }

    // The page's roads.
    void PatchRoad() {
        page->next = {{u"AppReady", "80"},
                      {u"InitialCheck.OnReadyToUpdate", "45"},
                      {u"CheckAttributes.OnSuccessChecking", "30"},
                      {u"Patching.OnAnswer", "300"},
                      {u"Patching.OnDownloadComplete", "3000"}};
        page->stops = {u"Patching.OnResponse", u"Patching.OnServerError", u"Patching.OnLogicError",
                       u"Patching.OnApplyFailed", u"Patching.OnTorrentError", u"Patching.OnDownloadCompleteTimeout",
                       u"Launcher.OnDiskSpaceError", u"InitialCheck.OnNeedRepair"};
    }
    void LauncherRoad() {
        page->next = {{u"AppReady", "2700"},
                      {u"LauncherDownload.OnFinishTorrentDownload", "2701"},
                      {u"LauncherDownload.OnFinishFilesDownload", "2702@1"}};
        page->stops = {u"LauncherDownload.OnRefused", u"LauncherDownload.OnTorrentError", u"LauncherDownload.OnServerError",
                       u"LauncherDownload.OnLogicError", u"Launcher.OnDiskSpaceError"};
    }
    void GameRoad() {
        page->next = {{u"AppReady", "70"}, {u"Game.OnEpayCheck", "700@player<=>secret"}};
        page->stops = {u"Game.OnRun", u"Game.OnStartError"};
    }

    // Runs the window until the page or a step ends it, then starts the applier as the
    // launcher does once its window has closed with a plan.
    void RunTheLauncher() {
        WideString followUp;
        FeatureFactories factories = FeatureFactories::Installed();
        factories.versionUpdate = [this](IMainWindow* w) {
            VersionUpdateSteps steps = VersionUpdateSteps::Default();
            steps.patchesDownload = [this](IMainWindow* downloadWindow, PatchInfos* patches) {
                DownloadEngineOptions options;
                options.folder = params->patchesDir;
                options.session = LoopbackSessionConfig();
                options.session.seedUrls.PushBack(String(swarm.WebSeedUrl().c_str()));
                RefPtr<PatchesDownloadView> view(new PatchesDownloadView(downloadWindow));
                return RefPtr<IPatchesDownloadFunctor>(PatchesDownloadFunctor::Create(
                    view.Get(), options, patches, PatchesDownloadFunctor::DemoPatches::Download));
            };
            FeatureStart container;
            container.state = new VersionUpdateState(w, steps);
            return container;
        };
        factories.launcherDownload = [this](IMainWindow* w) {
            LauncherDownloadSteps steps;
            steps.torrentFetch = [this](LauncherDownloadView* view) {
                RefPtr<HttpLauncherClient> client = HttpLauncherClient::Create(LoopbackAddress(server), StandardDocuments());
                return LauncherDownloadTorrentFunctor::Create(view, client.Get(), downloads.Path());
            };
            steps.filesDownload = [](LauncherDownloadView* view, const WideString& torrentPath) {
                DownloadEngineOptions options;
                options.session = LoopbackSessionConfig();
                return LauncherDownloadFilesFunctor::Create(view, torrentPath, options);
            };
            steps.ownPath = [this] { return game.LauncherPath(); };
            FeatureStart container;
            container.state = new LauncherDownloadState(w, steps);
            return container;
        };
        {
            HTMLViewer window(toolkit, &timers, followUp, kRoadStartUrl, params, "Software\\Brennic\\Test",
                              [&factories](HTMLViewer& w) { return RefPtr<IState>(MainState::Create(&w, factories)); });
            EXPECT_EQ(RunWindowBounded(window, kHangGuardMs), 2);
        }
        if (!followUp.IsEmpty()) {
            EXPECT_TRUE(StartDetached(BuildApplierStart(followUp, WideString())));
        }
    }

    // Whether a stand-in recorded its start: waited for when one should have.
    bool SomethingRan(bool expected) {
        ArgvRecord record;
        return WaitForArgvRecord(Record(), expected ? 10000 : 1000, record);
    }

    static constexpr char kOldApplier[] = "#!/bin/sh\nexit 0\n";

    TempDir home;
    TempDir downloads;
    GameTree game;
    LoopbackHttpServer server;
    LoopbackSwarm swarm;
    RefPtr<AppParams> params;
    std::string recorder;  // the stand-in's bytes
    std::shared_ptr<ScriptedPage> page = std::make_shared<ScriptedPage>();
    HeadlessToolkit toolkit{page};
    GlibTimerHost timers{&Timer::TimerProc};
};

struct Case {
    const char* name;
    std::function<void(HostileServerTest&)> arrange;
    bool runs;  // a control: the genuine road starts its program
    // What else must hold afterwards (the page's words, what stayed installed).
    std::function<void(HostileServerTest&)> check = {};
};

// The case's name, where a test's list or its failure shows the parameter.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class HostileServerTable : public HostileServerTest, public ::testing::WithParamInterface<Case> {};

TEST_P(HostileServerTable, StartsAndInstallsOnlyWhatTheSignedFilesList) {
    const Case& c = GetParam();
    const std::string installed = ReadWholeFile(game / "Profiles/game.version");
    c.arrange(*this);
    RunTheLauncher();
    EXPECT_EQ(SomethingRan(c.runs), c.runs);
    if (!c.runs) {
        EXPECT_TRUE(ReadWholeFile(game / "bin/VaraRurezod.exe") == kOldApplier) << "an applier was installed";
        EXPECT_FALSE(fs::exists(game / "Patches/patching.cmd")) << "a plan was written";
    }
    if (c.check) c.check(*this);
}

const Case kCases[] = {
    // The patches' torrents.
    {"a torrent without a version file",
     [](HostileServerTest& t) {
         t.ServePatch("1.0.1", "1.0.2", {{"p_q_1.0.1_1.0.2_.patch", "a patch"}, {"VaraRurezod.exe", t.recorder}}, "1.0.2");
         t.PatchRoad();
     },
     false, [](HostileServerTest& t) { EXPECT_TRUE(t.page->Saw({u"Patching.OnTorrentError", u"version"})); }},
    {"an applier that no signed file lists",
     [](HostileServerTest& t) {
         t.ServePatch("1.0.1", "1.0.2",
                      {{"p_q_1.0.1_1.0.2_.patch", "a patch"}, {"game.version", Listing("1.0.2", {})},
                       {"VaraRurezod.exe", t.recorder}},
                      "1.0.2");
         t.PatchRoad();
     },
     false, [](HostileServerTest& t) { EXPECT_TRUE(t.page->Saw({u"Patching.OnTorrentError", u"applier"})); }},
    {"an applier listed with another MD5",
     [](HostileServerTest& t) {
         t.ServePatch("1.0.1", "1.0.2",
                      {{"p_q_1.0.1_1.0.2_.patch", "a patch"},
                       {"game.version", Listing("1.0.2", {ListedFile("VaraRurezod.exe", ChangedInTheMiddle(t.recorder))})},
                       {"VaraRurezod.exe", t.recorder}},
                      "1.0.2");
         t.PatchRoad();
     },
     false, [](HostileServerTest& t) { EXPECT_TRUE(t.page->Saw({u"Patching.OnTorrentError", u"applier"})); }},
    // Genuine material only: the server announces the older version and a "patch" back to
    // it with its genuine signed version file and a listed applier.
    {"a rollback step",
     [](HostileServerTest& t) {
         t.Install("1.0.2");
         t.ServePatch("1.0.2", "1.0.0",
                      {{"p_q_1.0.2_1.0.0_.patch", "back"},
                       {"game.version", Listing("1.0.0", {ListedFile("VaraRurezod.exe", t.recorder)})},
                       {"VaraRurezod.exe", t.recorder}},
                      "1.0.0");
         t.PatchRoad();
     },
     false,
     [](HostileServerTest& t) {
         EXPECT_TRUE(t.page->Saw({u"Patching.OnLogicError", u"-4"}));
         for (const std::string& asked : DocumentsAsked(t.server)) {
             EXPECT_EQ(asked.find(".torrent"), std::string::npos) << asked;
         }
     }},
    {"a rollback step on the way to a newer version",
     [](HostileServerTest& t) {
         t.Install("1.0.2");
         t.ServePatch("1.0.2", "1.0.0",
                      {{"p_q_1.0.2_1.0.0_.patch", "back"},
                       {"game.version", Listing("1.0.0", {ListedFile("VaraRurezod.exe", t.recorder)})},
                       {"VaraRurezod.exe", t.recorder}},
                      "1.0.3");
         t.PatchRoad();
     },
     false, [](HostileServerTest& t) { EXPECT_TRUE(t.page->Saw({u"Patching.OnLogicError", u"-2"})); }},
    // The launcher's own update.
    {"a swapped launcher",
     [](HostileServerTest& t) {
         t.ServeLauncher(t.recorder, Listing("1.0.1", {ListedFile("Launcher.exe", "the studio's new launcher")}));
         t.LauncherRoad();
     },
     false,
     [](HostileServerTest& t) {
         EXPECT_TRUE(t.page->Saw({u"LauncherDownload.OnRefused"}));
         EXPECT_TRUE(fs::is_empty(t.downloads.Path())) << "the refused download stays";
     }},
    {"a launcher whose version file names another version",
     [](HostileServerTest& t) {
         t.ServeLauncher(t.recorder, Listing("1.0.0", {ListedFile("Launcher.exe", t.recorder)}));
         t.LauncherRoad();
     },
     false, [](HostileServerTest& t) { EXPECT_TRUE(t.page->Saw({u"LauncherDownload.OnRefused"})); }},
    // A file whose name only contains the version file's: it is no version file, so the
    // signed one must list it like every other file the new launcher installs.
    {"a launcher with a file named like a version file",
     [](HostileServerTest& t) {
         t.ServeLauncher(t.recorder, Listing("1.0.1", {ListedFile("Launcher.exe", t.recorder)}),
                         {{"x.game.version", "planted"}});
         t.LauncherRoad();
     },
     false,
     [](HostileServerTest& t) {
         EXPECT_TRUE(t.page->Saw({u"LauncherDownload.OnRefused"}));
         EXPECT_FALSE(fs::exists(t.game / "Profiles/x.game.version"));
         EXPECT_FALSE(fs::exists(t.game / "bin/x.game.version"));
     }},
    // The game's own program, changed by anything since it was installed.
    {"a game program changed in its middle",
     [](HostileServerTest& t) {
         WriteWholeFile(t.game / "bin/ZIrira.exe", ChangedInTheMiddle(t.recorder));
         t.GameRoad();
     },
     false,
     [](HostileServerTest& t) {
         EXPECT_TRUE(t.page->Saw({u"Game.OnStartError", u"-3"}));
         EXPECT_TRUE(t.page->Saw({u"Launcher.OnProgramDiffers", u"bin/ZIrira.exe"}));
     }},
    // The repair of the version file with the genuine file of an older version.
    {"a repair version file of an older version",
     [](HostileServerTest& t) {
         t.server.Script("/upd/PatchesHistory.xdb",
                         Reply::Document(HistoryDocument(HistoryVersion("1.0.0") + HistoryVersion("1.0.1"), "0.9")));
         t.server.Script("/upd/rip/Rip.torrent", Reply::Document("d4:infod4:name3:Ripee"));
         t.server.Script("/upd/Launcher.torrent", Reply::Document("d4:infod4:name8:Launcheree"));
         t.server.Script("/upd/versions/game.version", Reply::Document(Listing("1.0.0", {})));
         t.page->next = {{u"AppReady", "50"},
                         {u"FullCheck.OnSuccess", "6"},
                         {u"FullCheck.OnComplete", "6"},
                         {u"FullCheck.OnFailGameVersion", "6"}};
         t.page->stops = {u"Repair.OnGameVersionRepaired", u"Repair.OnLogicError", u"Repair.OnServerError",
                          u"Repair.OnSaveError"};
     },
     false,
     [](HostileServerTest& t) {
         EXPECT_TRUE(t.page->Saw({u"Repair.OnLogicError", u"-4"}));
         t.params->ForgetGameVersion();
         const RefPtr<Game::IGameVersion> version = t.params->GetGameVersion();
         ASSERT_TRUE(version);
         EXPECT_EQ(version->GetVersion().View(), u"1.0.1");
     }},
    // A folder the player chose, beside another that continues its chain: their appliers
    // are only read, even before the player's answer; the player then says no.
    {"a manual patch folder with a sibling",
     [](HostileServerTest& t) {
         t.ServePatch("1.0.1", "1.0.3", {{"unused.patch", "x"}}, "1.0.3");
         for (const auto& [from, to] : {std::pair<std::string, std::string>{"1.0.1", "1.0.2"}, {"1.0.2", "1.0.3"}}) {
             const std::string folder = t.home / ("chosen/p_q_" + from + "_" + to + "_.patch");
             WriteWholeFile(folder + "/p_q_" + from + "_" + to + "_.patch", "patch");
             WriteWholeFile(folder + "/game.version", Listing(to, {ListedFile("VaraRurezod.exe", t.recorder)}));
             WriteWholeFile(folder + "/VaraRurezod.exe", t.recorder);
             ::chmod((folder + "/VaraRurezod.exe").c_str(), 0755);
         }
         t.toolkit.PromptScript().files.push_back(t.home / "chosen/p_q_1.0.1_1.0.2_.patch/VaraRurezod.exe");
         t.toolkit.PromptScript().answers.push_back(false);
         t.PatchRoad();
         t.page->next[u"Patching.OnAnswer"] = "3001;1002";
     },
     false,
     [](HostileServerTest& t) {
         // The question came: the chain of both folders was walked without a start.
         ASSERT_FALSE(t.toolkit.PromptScript().shown.empty());
         EXPECT_EQ(t.toolkit.PromptScript().shown.back().kind, ScriptedUserPrompt::Kind::Question);
     }},
    // Controls: the genuine roads still start what they should.
    {"control: a listed applier runs",
     [](HostileServerTest& t) {
         t.ServePatch("1.0.1", "1.0.2",
                      {{"p_q_1.0.1_1.0.2_.patch", "a patch"},
                       {"game.version", Listing("1.0.2", {ListedFile("VaraRurezod.exe", t.recorder)})},
                       {"VaraRurezod.exe", t.recorder}},
                      "1.0.2");
         t.PatchRoad();
     },
     true, [](HostileServerTest& t) { EXPECT_TRUE(ReadWholeFile(t.game / "bin/VaraRurezod.exe") == t.recorder); }},
    {"control: a listed new launcher starts",
     [](HostileServerTest& t) {
         t.ServeLauncher(t.recorder, Listing("1.0.1", {ListedFile("Launcher.exe", t.recorder)}));
         t.LauncherRoad();
     },
     true},
    {"control: an unchanged game starts", [](HostileServerTest& t) { t.GameRoad(); }, true,
     [](HostileServerTest& t) { EXPECT_TRUE(t.page->Saw({u"Game.OnRun"})); }},
};

INSTANTIATE_TEST_SUITE_P(Cases, HostileServerTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

}  // namespace
