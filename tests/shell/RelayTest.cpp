// The relay between the player's launcher and the elevated instance, over a real socket
// pair and the real main loop: the elevated side takes only well-formed lines of known
// kinds, a bounded environment from a fixed list, and ends its window when the player's
// side goes; the player's side tells pkexec's refusals apart.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <glib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CapturingSink.h"
#include "platform/headless/HeadlessToolkit.h"
#include "platform/process/ProgramsUser.h"
#include "shell/ProgramStarts.h"
#include "shell/html/ElevatedWindow.h"
#include "shell/relay/PlayerLink.h"
#include "shell/relay/RelayProtocol.h"
#include "shell/relay/RelayedMainWindow.h"
#include "shell/relay/RelayedPrompts.h"
#include "support/ManualTimerHost.h"
#include "support/ScopedTempFolder.h"

namespace fs = std::filesystem;

namespace {

WideStringVector Texts(std::initializer_list<const char16_t*> texts) {
    WideStringVector fields;
    for (const char16_t* text : texts) fields.PushBack(WideString(text));
    return fields;
}

// The player's end of the pair: lines written as they stand, lines read back decoded.
class PlayerEnd {
public:
    explicit PlayerEnd(int fd) : fd_(fd) {}
    ~PlayerEnd() { Close(); }
    void Write(const std::string& line) { ASSERT_EQ(write(fd_, line.data(), line.size()), ssize_t(line.size())); }
    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    // The lines the elevated side has sent so far, the loop run meanwhile unless the
    // caller runs inside it.
    std::vector<WideStringVector> Read(bool pump = true) {
        for (int i = 0; pump && i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
        char chunk[65536];
        for (ssize_t got; (got = recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT)) > 0;) buffer_.append(chunk, got);
        std::vector<WideStringVector> lines;
        for (std::size_t end; (end = buffer_.find('\n')) != std::string::npos; buffer_.erase(0, end + 1)) {
            WideStringVector fields;
            if (Relay::Decode(buffer_.substr(0, end), fields)) lines.push_back(fields);
        }
        return lines;
    }

private:
    int fd_;
    std::string buffer_;
};

class RecordingState final : public IState {
public:
    bool OnCommand(int code, const WideString& argument) override {
        commands.emplace_back(code, argument.Std());
        return true;
    }
    std::vector<std::pair<int, std::u16string>> commands;
};

bool HasKind(const std::vector<WideStringVector>& lines, const char16_t* kind) {
    for (const WideStringVector& line : lines)
        if (line[0].View() == kind) return true;
    return false;
}

TEST(RelayedWindow, TakesOnlyWellFormedLinesOfKnownKindsAndEndsWhenThePlayerGoes) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    PlayerLink link(pair[0], dup(pair[0]));
    PlayerEnd player(pair[1]);
    ManualTimerHost timers;
    WideString followUp;
    RefPtr<AppParams> params(new AppParams);
    RefPtr<RecordingState> root(new RecordingState);
    RelayedMainWindow window(link, &timers, followUp, params, [&](IMainWindow&) { return RefPtr<IState>(root.Get()); });

    // As in the elevated instance: programs for the player run as the player.
    RunProgramsForThePlayerAs(AccountOf(65534));
    // The lines arrive while the window runs; the last one is the player's close.
    player.Write(Relay::Encode(Texts({u"environment", u"DISPLAY=:7", u"LD_PRELOAD=/tmp/evil.so", u"DISPLAY=:8",
                                       u"HOME=/home/p"})) + "\n");
    player.Write(Relay::Encode(Texts({u"modes", u"1920x1080", u"0x600", u"99999x1", u"800x600", u"wide"})) + "\n");
    player.Write(Relay::Encode(Texts({u"command", u"50", u"argument"})) + "\n");
    player.Write("not json\n[\"command\",\"5x\",\"\"]\n[\"command\",\"7\"]\n[\"unknown\"]\n[\"answer\",\"9\",\"1\"]\n");
    player.Write(Relay::Encode(Texts({u"command", u"1004", u""})) + "\n");  // the window's own
    player.Write(Relay::Encode(Texts({u"command", u"-3", u"x"})) + "\n");
    player.Write(Relay::Encode(Texts({u"close"})) + "\n");
    window.Run();

    EXPECT_EQ(root->commands, (std::vector<std::pair<int, std::u16string>>{{50, u"argument"}, {-3, u"x"}}));
    EXPECT_EQ(ThePlayersEnvironment().Get("DISPLAY"), ":7");
    EXPECT_EQ(ThePlayersEnvironment().Get("HOME"), "/home/p");
    EXPECT_EQ(ThePlayersEnvironment().Get("LD_PRELOAD"), "");
    EXPECT_EQ(CreateSystemDisplayModeSource()->Modes(), (std::vector<ScreenSize>{{1920, 1080}, {800, 600}}));
    RunProgramsForThePlayerAsOurselves();
    const std::vector<WideStringVector> sent = player.Read();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front()[0].Std(), u"hello");
    EXPECT_TRUE(HasKind(sent, u"title"));
    EXPECT_EQ(sent.back()[0].Std(), u"done");

    // After its close the player answers nothing more.
    EXPECT_TRUE(link.PlayerHasGone());
    EXPECT_FALSE(RelayedPrompt(link).AskYesNo("Install?", "Launcher.exe", {}));
}

TEST(RelayedWindow, QuestionsTakeOnlyAnswersThatFitAndNobodyAnswersOnceThePlayerHasGone) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    PlayerLink link(pair[0], dup(pair[0]));
    PlayerEnd player(pair[1]);
    RelayedMessageSink messages(link);
    RelayedPrompt prompt(link);
    player.Write(Relay::Encode(Texts({u"answer", u"1", u"6"})) + "\n");
    EXPECT_EQ(messages.Show(WideString(u"Install?"), WideString(u"Launcher.exe"), MessageStyle::YesNo), MessageResult::Yes);
    player.Write(Relay::Encode(Texts({u"answer", u"2", u"1", u"relative/path"})) + "\n");
    std::string path;
    EXPECT_FALSE(prompt.ChooseFile({"Patch", "Patches", "patch.cmd", {}}, path));
    player.Write(Relay::Encode(Texts({u"answer", u"3", u"1", u"/home/p/patch.cmd"})) + "\n");
    EXPECT_TRUE(prompt.ChooseFile({"Patch", "Patches", "patch.cmd", {}}, path));
    EXPECT_EQ(path, "/home/p/patch.cmd");
    player.Close();
    EXPECT_FALSE(prompt.AskYesNo("Install?", "Launcher.exe", {}));
    EXPECT_TRUE(link.PlayerHasGone());
}

// A page command that asks the player something (the manual patch's file chooser and
// confirmation): the answer comes over the same link while the command still runs.
TEST(RelayedWindow, ACommandThatAsksThePlayerGetsItsAnswerWhileItRuns) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    PlayerLink link(pair[0], dup(pair[0]));
    struct Player {
        PlayerEnd end;
        int questions = 0;
    } player{PlayerEnd(pair[1])};
    ManualTimerHost timers;
    WideString followUp;
    struct AskingState final : IState {
        IMainWindow* window = nullptr;
        std::vector<bool> answers;
        bool OnCommand(int, const WideString&) override {
            answers.push_back(window->Prompt()->AskYesNo("Install the patch?", "Launcher.exe", {"Yes", "No"}));
            return true;
        }
    };
    RefPtr<AskingState> root(new AskingState);
    RelayedMainWindow window(link, &timers, followUp, RefPtr<AppParams>(new AppParams), [&](IMainWindow& shown) {
        root->window = &shown;
        return RefPtr<IState>(root.Get());
    });
    // The player answers yes to each question it sees, and closes after two.
    const unsigned answering = g_timeout_add(
        5,
        [](void* data) -> gboolean {
            auto* player = static_cast<Player*>(data);
            for (const WideStringVector& line : player->end.Read(false)) {
                if (line[0].View() != u"ask") continue;
                player->end.Write(Relay::Encode(Texts({u"answer", line[1].Std().c_str(), u"1"})) + "\n");
                if (++player->questions == 2) player->end.Write(Relay::Encode(Texts({u"close"})) + "\n");
            }
            return G_SOURCE_CONTINUE;
        },
        &player);
    player.end.Write(Relay::Encode(Texts({u"command", u"3002", u""})) + "\n");
    player.end.Write(Relay::Encode(Texts({u"command", u"3002", u""})) + "\n");
    window.Run();
    g_source_remove(answering);
    EXPECT_EQ(root->answers, (std::vector<bool>{true, true}));
}

// The applier or another launcher gets the link only once it has started: a program that
// could not start leaves the link with this instance, which can still tell the player why.
// The program gets the link blocking, as a program not ours expects it.
TEST(RelayedWindow, TheLinkIsHandedOnlyToAProgramThatStartedAndBlockingToIt) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    PlayerLink link(pair[0], dup(pair[0]));
    PlayerEnd player(pair[1]);
    SetThePlayerLink(&link);
    const auto nonBlocking = [&] { return (fcntl(pair[0], F_GETFL) & O_NONBLOCK) != 0; };
    ASSERT_TRUE(nonBlocking());
    EXPECT_FALSE(StartSuccessor(SpawnRequest{"/nonexistent/VaraRurezod.exe", {}, ""}));
    EXPECT_TRUE(link.IsOpen());
    EXPECT_TRUE(nonBlocking());
    EXPECT_TRUE(player.Read().empty());
    // The program that starts holds the link: what it writes reaches the player. It says
    // whether its standard input and output block (the kernel tells a descriptor's flags in
    // octal; 04000 is O_NONBLOCK).
    const std::string flags = "$(sed -n 's/^flags:[[:space:]]*//p' /proc/$$/fdinfo/";
    const std::string speak = "if [ $(( (0" + flags + "0) | 0" + flags + "1)) & 04000 )) -eq 0 ]; then echo " +
                              "'[\"hello\",\"blocking\"]'; else echo '[\"hello\",\"non-blocking\"]'; fi";
    EXPECT_TRUE(StartSuccessor(SpawnRequest{"/bin/sh", {"sh", "-c", speak}, ""}));
    EXPECT_FALSE(link.IsOpen());
    std::vector<WideStringVector> lines;
    for (int i = 0; i < 100 && lines.size() < 2; ++i) {
        for (const WideStringVector& line : player.Read()) lines.push_back(line);
        usleep(20000);
    }
    // The program may speak before this instance's last word arrives; the player's side
    // takes them in either order.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(HasKind(lines, u"end"));
    const auto hello = std::find_if(lines.begin(), lines.end(), [](const WideStringVector& line) {
        return line[0].View() == u"hello" && line.Size() == 2;
    });
    ASSERT_NE(hello, lines.end());
    EXPECT_EQ((*hello)[1].Std(), u"blocking");
    SetThePlayerLink(nullptr);
}

TEST(RelayedWindow, AnOverlongLineIsABrokenPlayerAndEndsTheWindow) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    PlayerLink link(pair[0], dup(pair[0]));
    PlayerEnd player(pair[1]);
    ManualTimerHost timers;
    WideString followUp;
    RefPtr<RecordingState> root(new RecordingState);
    RelayedMainWindow window(link, &timers, followUp, RefPtr<AppParams>(new AppParams),
                             [&](IMainWindow&) { return RefPtr<IState>(root.Get()); });
    // The player's end keeps writing without a line break: the bound ends it.
    std::string flood(Relay::kMaxLineToElevated + 1, 'x');
    ASSERT_EQ(send(pair[1], flood.data(), flood.size(), MSG_DONTWAIT), ssize_t(flood.size()));
    window.Run();
    EXPECT_TRUE(root->commands.empty());
    EXPECT_TRUE(link.PlayerHasGone());
}

// pkexec stand-ins that end as pkexec does, or as an instance that never speaks, and one
// that speaks as an elevated instance refusing the tree would.
TEST(ElevatedWindow, TellsWhyNoElevatedInstanceCameAndTakesItsWordWhenItSpeaks) {
    ScopedTempFolder folder;
    const char* saved = std::getenv("PATH");
    const std::string path = saved ? saved : "/usr/bin:/bin";
    setenv("PATH", (folder.Path() + ":" + path).c_str(), 1);
    struct Case {
        const char* script;
        ElevatedWindow::Outcome outcome;
        std::size_t messages;
    } cases[] = {
        {"exit 126", ElevatedWindow::Outcome::Cancelled, 0},
        {"exit 127", ElevatedWindow::Outcome::Refused, 0},
        {"exit 0", ElevatedWindow::Outcome::EndedUnexpectedly, 0},
        {"kill -9 $$", ElevatedWindow::Outcome::EndedUnexpectedly, 0},
        {"echo '[\"ask\",\"1\",\"message\",\"refused\",\"Launcher.exe\",\"16\"]'; read answer; "
         "echo '[\"end\",\"exit\"]'",
         ElevatedWindow::Outcome::Finished, 1},
        // A window, then the link handed to a program that opens none: the road starts
        // over; handed on without a window ever shown, it is an end without a word.
        {"echo '[\"hello\",\"1\"]'; sleep 0.3; echo '[\"done\"]'; echo 'noise from a program'; "
         "echo '[\"end\",\"handover\"]'",
         ElevatedWindow::Outcome::StartOver, 0},
        {"echo '[\"end\",\"handover\"]'", ElevatedWindow::Outcome::EndedUnexpectedly, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::ofstream(folder / "pkexec") << "#!/bin/sh\n" << c.script << "\n";
        fs::permissions(folder / "pkexec", fs::perms::owner_all);
        HeadlessToolkit toolkit;
        toolkit.MessageLog().quiet = true;
        ManualTimerHost timers;
        RefPtr<AppParams> params(new AppParams);
        ElevatedWindow window(toolkit, &timers, *params, "vfs://Launcher/res/launcher.htm", "", "/g/bin/Launcher.exe");
        EXPECT_EQ(window.RunOnce(), c.outcome);
        EXPECT_EQ(toolkit.MessageLog().shown.size(), c.messages);
    }
    fs::remove(folder / "pkexec");
    HeadlessToolkit toolkit;
    ManualTimerHost timers;
    RefPtr<AppParams> params(new AppParams);
    EXPECT_EQ(ElevatedWindow(toolkit, &timers, *params, "", "", "/g/bin/Launcher.exe").RunOnce(),
              ElevatedWindow::Outcome::PkexecMissing);
    setenv("PATH", path.c_str(), 1);
}

}  // namespace
