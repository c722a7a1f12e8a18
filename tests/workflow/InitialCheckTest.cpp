// The initial check as the page starts it (80), in a temporary game tree, against the
// loopback update server: a plan left in the patches folder is handed over again while
// the server's history still leads the same way and the applier beside the launcher is
// the one the plan's signed version file lists, and deleted for every other outcome.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "RecordingWindow.h"
#include "base/runtime/NamedMutex.h"
#include "base/runtime/StrUtil.h"
#include "shell/CheckedStart.h"
#include "shell/InstallationLock.h"
#include "support/ArgvRecord.h"
#include "support/RequiredEnvironment.h"
#include "support/TempDir.h"
#include "support/versions/SignedVersions.h"
#include "VersionFileWriter.h"
#include "engine/servers/PatchServerFixture.h"
#include "support/FileBytes.h"
#include "support/GameTree.h"
#include "support/ManualTimerHost.h"
#include "support/RequiredEnvironment.h"
#include "support/versions/SignedVersions.h"
#include "workflow/FeatureFactories.h"
#include "workflow/MainState.h"
#include "shell/html/PageCommands.h"
#include "workflow/StateIds.h"
#include "engine/gamedata/CreateGameVersion.h"
#include "workflow/checks/InitialCheckFunctor.h"
#include "workflow/patches/VersionUpdateState.h"

namespace {

namespace fs = std::filesystem;
using Reply = LoopbackHttpServer::Reply;

const std::string kApplier = "#!/bin/sh\nexit 0\n";

const std::string kHistory = HistoryDocument(HistoryVersion("1.0.1", {"1.0.2"}) + HistoryVersion("1.0.2", {"1.0.3"}) +
                                             HistoryVersion("1.0.3"));

std::string XmlPlan(const std::vector<std::string>& versions) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<Base>\r\n\t<format>multi</format>\r\n\t<patches>\r\n";
    for (const std::string& version : versions)
        xml += "\t\t<Item>\r\n\t\t\t<version>" + version + "</version>\r\n\t\t\t<gameVersionFile>../Patches/" + version +
               "/game.version</gameVersionFile>\r\n\t\t\t<patchFile>../Patches/" + version +
               "/p.patch</patchFile>\r\n\t\t</Item>\r\n";
    return xml + "\t</patches>\r\n</Base>\r\n";
}

class InitialCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::chdir((tree / "bin").c_str()), 0);
        params = new AppParams();
        params->binDir = WideString(u"./");
        params->gameRoot = WideString(u"../");
        params->patchesDir = WideString(u"../Patches/");
        params->versionFile = WideString(u"Profiles/game.version");
        params->launcherCfgPath = WideString(u"../Profiles/Launcher.cfg");
        params->server = LoopbackAddress(server);
        SetAppParams(params.Get());
        fs::create_directories(tree / "Patches");
        // The applier the plans were written for, as their last versions' files list it.
        WriteWholeFile(tree / "bin/VaraRurezod.exe", kApplier);
        for (const char* at : {"1.0.3", "x"}) {
            const std::string version = std::string(at) == "x" ? "1.0.2" : at;
            WriteWholeFile(tree / ("Patches/" + std::string(at) + "/game.version"),
                           SignedVersionFile({version, {{"/bin/", {ListedFile("VaraRurezod.exe", kApplier)}}}}));
        }
    }
    void TearDown() override { SetAppParams(nullptr); }

    // The installed version in the older format, which needs no signature, so that the
    // test holds whatever key the launcher was built with.
    void InstallVersion(const std::string& version) {
        VersionWriter::Model model;
        model.version = version;
        WriteWholeFile(tree / "Profiles/game.version", VersionWriter::Compose(model, 4, 9, ""));
        installed = Game::CreateGameVersion(4, String("../"), String("Profiles/game.version"), 0);
        ASSERT_NE(installed, nullptr);
    }

    // The launcher's own update road, with the initial check given that version.
    FeatureFactories Factories() {
        FeatureFactories factories = FeatureFactories::Installed();
        if (!installed) return factories;
        factories.versionUpdate = [this](IMainWindow* w) {
            VersionUpdateSteps steps = VersionUpdateSteps::Default();
            steps.initialCheck = [this](IMainWindow* checkWindow) -> RefPtr<IInitialCheckFunctor> {
                RefPtr<InitialCheckView> view(new InitialCheckView(checkWindow));
                return InitialCheckFunctor::Create(view.Get(), params.Get(), installed.Get());
            };
            FeatureStart container;
            container.state = new VersionUpdateState(w, steps);
            return container;
        };
        return factories;
    }

    // 80 through the root state, then the window's ticks until the check has ended (at
    // most 10 s), and a few more so that a second outcome would show.
    bool Run80() {
        RefPtr<MainState> root(MainState::Create(&window, Factories()));
        const bool answer = root->OnCommand(PageCommand::VersionUpdate, WideString());
        const auto ended = [&] {
            for (const EventRecord& event : window.events)
                if (event[0] != u"InitialCheck.OnCheckRequest") return true;
            return !window.ended.empty();
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!ended() && std::chrono::steady_clock::now() < deadline) {
            timers.Advance(InitialCheckFunctor::kTickMs);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (int i = 0; i < 20; ++i) timers.Advance(InitialCheckFunctor::kTickMs);
        return answer;
    }

    ManualTimerHost timers;
    RecordingWindow window{&timers};
    LoopbackHttpServer server;
    GameTree tree;
    RefPtr<AppParams> params;
    RefPtr<Game::IGameVersion> installed;
};

const std::vector<std::u16string> kReady{u"InitialCheck.OnReadyToUpdate"};
const std::vector<std::u16string> kCheckedAndReady{u"InitialCheck.OnCheckRequest", u"InitialCheck.OnReadyToUpdate"};
const std::vector<std::u16string> kChecked{u"InitialCheck.OnCheckRequest"};

TEST_F(InitialCheckTest, APlanStaysOnlyWhileTheServersHistoryLeadsTheSameWay) {
    if (!BuiltInKeyIsSample()) SKIP_UNLESS_REQUIRED("the applier's listing is signed with the sample key");
    const struct {
        const char* name;
        std::optional<std::string> plan;  // none: no plan file
        std::optional<Reply> history;     // none: the server is not to be asked
        std::vector<std::u16string> events;
        bool handedOver;
        std::string applier = kApplier;   // the applier beside the launcher
    } cases[] = {
        {"no plan", std::nullopt, std::nullopt, kReady, false},
        {"a plan that is no plan", std::string("garbage"), std::nullopt, kReady, false},
        {"an XML plan without entries", XmlPlan({}), std::nullopt, kReady, false},
        {"an XML plan that still holds", XmlPlan({"1.0.2", "1.0.3"}), Reply::Document(kHistory), kChecked, true},
        // The text form's version is its patch file's name.
        {"a text plan that still holds", std::string("  \"../Patches/x/1.0.2\" \"../Patches/x/game.version\""),
         Reply::Document(kHistory), kChecked, true},
        {"a text plan of an ordinary patch name", std::string("  \"../Patches/x/p_q_1.0.1_1.0.2_.patch\""),
         Reply::Document(kHistory), kCheckedAndReady, false},
        {"a broken chain", XmlPlan({"1.0.3"}), Reply::Document(kHistory), kCheckedAndReady, false},
        {"a history that is garbage", XmlPlan({"1.0.2"}), Reply::Document("garbage"), kCheckedAndReady, false},
        {"a server error", XmlPlan({"1.0.2"}), Reply::Document("", "HTTP/1.0 500 Internal Server Error"),
         kCheckedAndReady, false},
        {"a dropped connection", XmlPlan({"1.0.2"}), Reply::Raw("HTTP/1.0 200 OK\r\nContent-Le").EndWith(Reply::Ending::Reset),
         kCheckedAndReady, false},
        // A patch applied since, or anything else, changed the applier: it is not started.
        {"an applier no signed file lists", XmlPlan({"1.0.2", "1.0.3"}), Reply::Document(kHistory), kCheckedAndReady,
         false, "#!/bin/sh\nexit 1\n"},
    };
    InstallVersion("1.0.1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.events.clear();
        window.ended.clear();
        window.followUps.clear();
        fs::remove(tree / "Patches/patching.cmd");
        if (c.plan) WriteWholeFile(tree / "Patches/patching.cmd", *c.plan);
        WriteWholeFile(tree / "bin/VaraRurezod.exe", c.applier);
        const std::size_t asked = server.Requests().size();
        if (c.history) server.Script("/upd/PatchesHistory.xdb", *c.history);

        EXPECT_TRUE(Run80());
        EXPECT_EQ(window.Names(), c.events);
        EXPECT_EQ(server.Requests().size() - asked, c.history ? 1u : 0u);
        EXPECT_EQ(fs::exists(tree / "Patches/patching.cmd"), c.handedOver);
        if (c.handedOver) {
            EXPECT_EQ(window.followUps, std::vector<std::u16string>{u"../Patches/patching.cmd"});
        } else {
            EXPECT_TRUE(window.ended.empty());
        }
    }
}

TEST_F(InitialCheckTest, WhatLiesThereInsteadOfAPlanIsNeverWaitedOn) {
    InstallVersion("1.0.1");
    ASSERT_EQ(::mkfifo((tree / "Patches/patching.cmd").c_str(), 0600), 0);
    EXPECT_TRUE(Run80());
    EXPECT_EQ(window.Names(), kReady);
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree / "Patches/patching.cmd")));

    // A link is removed, never what it points to.
    window.events.clear();
    fs::remove(tree / "Patches/patching.cmd");
    WriteWholeFile(tree / "Personal/elsewhere", XmlPlan({"1.0.2"}));
    fs::create_symlink(tree / "Personal/elsewhere", tree / "Patches/patching.cmd");
    EXPECT_TRUE(Run80());
    EXPECT_EQ(window.Names(), kReady);
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree / "Patches/patching.cmd")));
    EXPECT_TRUE(fs::exists(tree / "Personal/elsewhere"));
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(InitialCheckTest, WithoutAnInstalledVersionTheGameNeedsARepair) {
    WriteWholeFile(tree / "Patches/patching.cmd", XmlPlan({"1.0.2"}));
    EXPECT_FALSE(Run80());
    // Once: the root does not build a second container to fail again.
    EXPECT_EQ(window.Names(), std::vector<std::u16string>{u"InitialCheck.OnNeedRepair"});
    EXPECT_TRUE(fs::exists(tree / "Patches/patching.cmd"));
    EXPECT_TRUE(server.Requests().empty());
}

// The installation's lock held by another process, as an applier at work holds it, until
// the object goes. The child only makes system calls.
class ApplierHoldingTheLock {
public:
    explicit ApplierHoldingTheLock(const std::string& lockFile) {
        int ready[2], hold[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(hold, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(lockFile.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
            const char held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
            ::close(hold[1]);
            if (::write(ready[1], &held, 1) != 1) ::_exit(1);
            char ignored;
            while (::read(hold[0], &ignored, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        hold_ = hold[1];
        char held = 'n';
        holding_ = pid_ > 0 && ::read(ready[0], &held, 1) == 1 && held == 'y';
        ::close(ready[0]);
    }
    ~ApplierHoldingTheLock() { End(); }
    bool Holding() const { return holding_; }
    void End() {
        if (hold_ >= 0) ::close(hold_);
        hold_ = -1;
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int hold_ = -1;
    bool holding_ = false;
};

// What earlier runs left, as the road's first step tells it. The installation's lock
// and the runtime folder it lives in are the test's own.
class LeftoversTest : public InitialCheckTest {
protected:
    void SetUp() override {
        InitialCheckTest::SetUp();
        setenv("XDG_RUNTIME_DIR", run.Path().c_str(), 1);
        ::chmod(run.Path().c_str(), 0700);
    }
    void TearDown() override {
        root = nullptr;
        ReleaseInstallationLock();
        unsetenv("XDG_RUNTIME_DIR");
        InitialCheckTest::TearDown();
    }

    // The version file as the applier installs it, read by the launcher's own road.
    void InstallSignedVersion(const std::string& version) {
        params->ForgetGameVersion();
        ASSERT_TRUE(WriteWholeFile(tree / "Profiles/game.version", SignedVersionFile({version, {}})));
    }
    // 80 through a root state that stays for the commands after it.
    bool Send80() {
        window.events.clear();
        root = MainState::Create(&window, Factories());
        return root->OnCommand(PageCommand::VersionUpdate, WideString());
    }
    void Tick(int ms, int times = 1) {
        for (int i = 0; i < times; ++i) timers.Advance(ms);
    }
    std::string LogPath() const { return fs::canonical(tree.Root()).string() + "/Personal/Logs/VaraRurezod.log"; }

    TempDir run;
    RefPtr<MainState> root;
};

// A launcher started while the applier works: the page hears that an installation is in
// progress, the applier's plan stays, and once the applier has ended the page hears where
// it stopped and the road goes on.
TEST_F(LeftoversTest, WhileAnApplierWorksTheRoadWaitsThenTellsWhereItStopped) {
    if (!BuiltInKeyIsSample()) SKIP_UNLESS_REQUIRED("the launcher was built with another version key");
    InstallSignedVersion("1.0.1");
    WriteWholeFile(tree / "Patches/patching.cmd", XmlPlan({"1.0.2", "1.0.3"}));
    ApplierHoldingTheLock applier(NamedMutex::LockFilePath(InstallationLockName(WideString(u"../")).c_str()).Std());
    ASSERT_TRUE(applier.Holding());
    ASSERT_EQ(TakeInstallationLock(WideString(u"../")), InstallationLockState::HeldByApplier);

    EXPECT_TRUE(Send80());
    Tick(InitialCheckFunctor::kApplierWaitTickMs, 5);
    EXPECT_EQ(window.Names(), std::vector<std::u16string>{u"InitialCheck.OnInstallInProgress"});
    EXPECT_TRUE(fs::exists(tree / "Patches/patching.cmd"));
    // The road run again while it waits: the step starts anew and waits on, once.
    EXPECT_TRUE(root->OnCommand(PageCommand::VersionUpdate, WideString()));
    EXPECT_EQ(window.events.size(), 2u);
    window.events.erase(window.events.begin());

    // The applier stops at 1.0.2 (a full disk), writes why in its log and ends.
    InstallSignedVersion("1.0.2");
    WriteWholeFile(tree / "Personal/Logs/VaraRurezod.log", "stopped: no room");
    applier.End();
    Tick(InitialCheckFunctor::kApplierWaitTickMs);
    Tick(InitialCheckFunctor::kTickMs, 5);
    ASSERT_EQ(window.events.size(), 3u) << window.NamesText();
    EXPECT_EQ(window.events[1], (EventRecord{u"InitialCheck.OnUnfinishedInstall", u"1.0.2",
                                             StrUtil::ToWide(String(LogPath().c_str())).Std()}));
    EXPECT_EQ(window.events[2][0], u"InitialCheck.OnReadyToUpdate");
    EXPECT_FALSE(fs::exists(tree / "Patches/patching.cmd"));
    EXPECT_EQ(CurrentInstallationLock(), InstallationLockState::Ours);
    EXPECT_TRUE(server.Requests().empty());
}

// A plan the start found and took out of the way: told when the game has not reached its
// last version, with the applier's log when there is one.
TEST_F(LeftoversTest, APlanLeftBehindIsToldWhileTheGameIsBelowItsLastVersion) {
    const struct {
        const char* name;
        std::string leftPlan;
        const char* installed;  // nullptr: no version file
        bool log;
        std::vector<EventRecord> events;
    } cases[] = {
        {"none", "", "1.0.1", true, {{u"InitialCheck.OnReadyToUpdate"}}},
        {"below its last version", XmlPlan({"1.0.2", "1.0.3"}), "1.0.2", true,
         {{u"InitialCheck.OnUnfinishedInstall", u"1.0.2", u"LOG"}, {u"InitialCheck.OnReadyToUpdate"}}},
        {"no log", XmlPlan({"1.0.2"}), "1.0.1", false,
         {{u"InitialCheck.OnUnfinishedInstall", u"1.0.1", u""}, {u"InitialCheck.OnReadyToUpdate"}}},
        {"applied, but left", XmlPlan({"1.0.2", "1.0.3"}), "1.0.3", true, {{u"InitialCheck.OnReadyToUpdate"}}},
        {"no plan at all", "garbage", "1.0.1", true, {{u"InitialCheck.OnReadyToUpdate"}}},
        {"no version left", XmlPlan({"1.0.2"}), nullptr, true,
         {{u"InitialCheck.OnUnfinishedInstall", u"", u"LOG"}, {u"InitialCheck.OnNeedRepair"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        params->leftPlan = c.leftPlan;
        fs::remove(tree / "Personal/Logs/VaraRurezod.log");
        if (c.log) WriteWholeFile(tree / "Personal/Logs/VaraRurezod.log", "stopped");
        installed = nullptr;
        if (c.installed) InstallVersion(c.installed);
        EXPECT_EQ(Send80(), c.installed != nullptr);
        std::vector<EventRecord> expected = c.events;
        for (EventRecord& event : expected)
            for (std::u16string& argument : event)
                if (argument == u"LOG") argument = StrUtil::ToWide(String(LogPath().c_str())).Std();
        EXPECT_EQ(window.events, expected) << window.NamesText();
    }
}

// After a reinstall the version file names a game whose files are gone: the road stops
// at its first step for the check and the repair. A reinstall cut short is finished
// from its download, on the page's word, with the download's launcher in the
// reinstall mode, once that launcher has passed the check of a downloaded launcher: a
// download whose signed version file does not list it starts nothing and goes, and the
// road is sent to the check and the repair.
TEST_F(LeftoversTest, AReinstallsMarkSendsTheRoadToTheCheckOrFinishesTheReinstall) {
    if (!BuiltInKeyIsSample()) SKIP_UNLESS_REQUIRED("the download's version file is signed with the sample key");
    InstallVersion("1.0.2");
    WriteWholeFile(tree / "Patches/patching.cmd", XmlPlan({"1.0.2"}));
    WriteWholeFile(tree / "Profiles/reinstall.mark", "");
    EXPECT_TRUE(Send80());
    EXPECT_EQ(window.Names(), std::vector<std::u16string>{u"InitialCheck.OnReinstalled"});
    EXPECT_FALSE(root->OnCommand(PageCommand::RunDownloadedLauncher, WideString(u"2")));
    EXPECT_TRUE(window.ended.empty());

    // A download, as the launcher download leaves it, with the new launcher (the
    // recorder) and its version file still there.
    TempDir temporary;
    setenv("ARGV_RECORDER_OUT", (temporary / "started").c_str(), 1);
    const auto leaveDownload = [&](const std::string& name, const std::string& versionFile) {
        const std::string download = fs::canonical(temporary.Path()).string() + "/" + name;
        WriteWholeFile(download + "/Launcher.torrent", "d4:infoe");
        fs::create_directories(download + "/L");
        fs::copy_file(ARGV_RECORDER_PATH, download + "/L/Launcher.exe");
        WriteWholeFile(download + "/L/game.version", versionFile);
        WriteWholeFile(tree / "Profiles/reinstall.mark", download);
        return download;
    };
    // The window's ticks until the page hears of the outcome or the window ends.
    const auto tickUntilTold = [&](const char16_t* told) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        const auto toldYet = [&] {
            const std::vector<std::u16string> names = window.Names();
            return std::find(names.begin(), names.end(), std::u16string(told)) != names.end();
        };
        while (window.ended.empty() && !toldYet() && std::chrono::steady_clock::now() < deadline) {
            timers.Advance(CheckedStart::kPollMs);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };

    // Its version file vouches for nothing: nothing of it starts, and it goes.
    const std::string refused = leaveDownload("LAUzz98YX", "the new version file");
    EXPECT_TRUE(Send80());
    EXPECT_EQ(window.Names(), std::vector<std::u16string>{u"InitialCheck.OnReinstallUnfinished"});
    EXPECT_TRUE(root->OnCommand(PageCommand::RunDownloadedLauncher, WideString(u"2")));
    tickUntilTold(u"InitialCheck.OnReinstalled");
    EXPECT_EQ(window.events, (std::vector<EventRecord>{{u"InitialCheck.OnReinstallUnfinished"},
                                                       {u"Launcher.OnProgramDiffers", u"bin/Launcher.exe"},
                                                       {u"InitialCheck.OnReinstalled"}}));
    EXPECT_TRUE(window.ended.empty());
    EXPECT_FALSE(fs::exists(refused));
    EXPECT_FALSE(fs::exists(temporary / "started"));

    // The new launcher as its signed version file lists it.
    const std::string download = leaveDownload(
        "LAUab12CD", SignedVersionFile({"1.0.2", {{"/bin/", {ListedFile("Launcher.exe", ReadWholeFile(ARGV_RECORDER_PATH))}}}}));
    EXPECT_TRUE(Send80());
    EXPECT_EQ(window.Names(), std::vector<std::u16string>{u"InitialCheck.OnReinstallUnfinished"});
    // Only the reinstall mode, and only while the check is the current step.
    EXPECT_FALSE(root->OnCommand(PageCommand::RunDownloadedLauncher, WideString(u"1")));
    EXPECT_TRUE(root->OnCommand(PageCommand::RunDownloadedLauncher, WideString(u"2")));
    tickUntilTold(u"InitialCheck.OnReinstalled");
    EXPECT_EQ(window.ended, std::vector<int>{2});
    ArgvRecord record;
    ASSERT_TRUE(WaitForArgvRecord(temporary / "started", 10000, record));
    unsetenv("ARGV_RECORDER_OUT");
    EXPECT_EQ(record.workingDir, download + "/L");
    ASSERT_GE(record.argv.size(), 3u);
    EXPECT_EQ(record.argv[1], "/reinstall");
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(fs::exists(tree / "Patches/patching.cmd")) << "the plan is not the mark's business";
}

}  // namespace
