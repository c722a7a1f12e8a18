#include "shell/html/ElevatedWindow.h"

#include <glib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/runtime/StrUtil.h"
#include "platform/glib/ModalLoop.h"
#include "platform/ipc/LineChannel.h"
#include "platform/process/ChildReaper.h"
#include "shell/ProgramStarts.h"
#include "shell/RootTreeCheck.h"
#include "shell/html/HTMLViewer.h"
#include "shell/html/HtmlScript.h"
#include "shell/html/ToolkitMessageSink.h"
#include "shell/relay/RelayProtocol.h"
#include "shell/resources/MessageSink.h"
#include "shell/resources/StringIds.h"
#include "shell/resources/StringTable.h"

namespace {

// How long the player's launcher waits for the elevated instance to finish once the
// window is gone (the page's exit, or the instance's own end), before it goes anyway.
constexpr int kEndWaitMs = 10000;
// How long pkexec may take to end once its output has closed.
constexpr int kPkexecEndMs = 5000;

std::string Narrow(const WideString& text) { return StrUtil::ToNarrow(text).Std(); }

WideStringVector Fields(const char16_t* kind) {
    WideStringVector fields;
    fields.PushBack(WideString(kind));
    return fields;
}

WideStringVector Rest(const WideStringVector& fields, std::size_t from) {
    WideStringVector rest;
    for (std::size_t i = from; i < fields.Size(); ++i) rest.PushBack(fields[i]);
    return rest;
}

// One elevated instance, and the programs it hands the link to.
class RelaySession {
public:
    RelaySession(IUiToolkit& toolkit, TimerHost* timers, AppParams& params, const std::string& address,
                 const std::string& positionKey)
        : toolkit_(toolkit), timers_(timers), params_(params), address_(address), positionKey_(positionKey) {}

    ElevatedWindow::Outcome Run(SpawnRequest pkexec);

private:
    // The window's root state: every page command the window does not take itself goes
    // to the elevated instance.
    class ForwardingState final : public IState {
    public:
        explicit ForwardingState(RelaySession& session) : session_(session) {}
        bool OnCommand(int code, const WideString& argument) override {
            WideStringVector fields = Fields(Relay::kCommand);
            fields.PushBack(StrUtil::Int64ToWide(code));
            fields.PushBack(argument);
            session_.Send(fields);
            return true;
        }

    private:
        RelaySession& session_;
    };

    void OnLine(const std::string& line);
    void OnClosed();
    void Answer(const WideString& id, const WideStringVector& question);
    void RunWindow();
    // Runs the loop until the condition holds, the link closes, or boundMs pass (-1: no
    // bound).
    void WaitUntil(std::function<bool()> condition, int boundMs);
    void CheckWait() {
        if (wait_ && (closed_ || (condition_ && condition_()))) wait_->End(0);
    }
    void Send(const WideStringVector& fields) {
        if (channel_ && channel_->IsOpen()) channel_->Send(Relay::Encode(fields));
    }

    IUiToolkit& toolkit_;
    TimerHost* timers_;
    AppParams& params_;
    std::string address_;
    std::string positionKey_;
    std::unique_ptr<LineChannel> channel_;
    HTMLViewer* window_ = nullptr;
    ModalLoop* wait_ = nullptr;
    std::function<bool()> condition_;
    bool hello_ = false;     // a window may open
    bool closed_ = false;    // the link has closed: every program on its far side has gone
    bool done_ = false;      // the instance ended the window
    bool handover_ = false;  // a program it started speaks next
    bool ended_ = false;     // "end exit": nothing more comes
    bool spoke_ = false;     // it asked the player something, so it has said why it ends
    bool playerClosed_ = false;
};

void RelaySession::WaitUntil(std::function<bool()> condition, int boundMs) {
    condition_ = std::move(condition);
    if (closed_ || condition_()) {
        condition_ = nullptr;
        return;
    }
    ModalLoop loop;
    wait_ = &loop;
    struct Bound {
        ModalLoop* loop;
        bool fired = false;
    } bound{&loop};
    const unsigned source = boundMs < 0 ? 0
                                        : g_timeout_add(static_cast<guint>(boundMs),
                                                        [](void* data) -> gboolean {
                                                            auto* bound = static_cast<Bound*>(data);
                                                            bound->fired = true;
                                                            bound->loop->End(0);
                                                            return G_SOURCE_REMOVE;
                                                        },
                                                        &bound);
    loop.Run();
    if (source && !bound.fired) g_source_remove(source);
    wait_ = nullptr;
    condition_ = nullptr;
}

ElevatedWindow::Outcome RelaySession::Run(SpawnRequest pkexec) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return ElevatedWindow::Outcome::PkexecMissing;
    pkexec.standardInput = pkexec.standardOutput = pair[1];
    auto child = std::make_shared<ProcessHandle>(SpawnChild(pkexec));
    close(pair[1]);
    if (!child->IsValid()) {
        close(pair[0]);
        return ElevatedWindow::Outcome::PkexecMissing;
    }
    ReapWhenEnded(child);
    channel_ = std::make_unique<LineChannel>(
        pair[0], pair[0], Relay::kMaxLineToPlayer, [this](const std::string& line) { OnLine(line); },
        [this] { OnClosed(); });

    bool windows = false;
    for (;;) {
        // pkexec asks for the password meanwhile, for as long as the player takes.
        WaitUntil([this] { return hello_; }, -1);
        if (!hello_) break;
        windows = true;
        hello_ = done_ = handover_ = ended_ = false;
        RunWindow();
        // Its last word says whether a program it starts (the applier) speaks next.
        if (done_) WaitUntil([this] { return handover_ || ended_; }, kEndWaitMs);
        if (!handover_) break;
    }
    if (!closed_) WaitUntil([this] { return ended_; }, kEndWaitMs);
    channel_.reset();

    // The link went quiet after it was handed on: the program it went to opened no
    // window (an applier that restarts nothing, or a launcher that could not start).
    // Only after a window: a road that starts over shows the player one each time.
    if (handover_ && windows) return ElevatedWindow::Outcome::StartOver;
    if (windows && !done_ && !ended_ && !playerClosed_) return ElevatedWindow::Outcome::EndedUnexpectedly;
    if (windows || spoke_ || ended_) return ElevatedWindow::Outcome::Finished;
    // Nothing came: pkexec itself ended (its own exit codes), or the instance died.
    int code = -1;
    if (child->Poll() == ProcessState::Running) child->WaitForExit(kPkexecEndMs);
    if (const ExitStatus* status = child->EndedStatus(); status && !status->bySignal) code = status->value;
    if (code == 126) return ElevatedWindow::Outcome::Cancelled;
    if (code == 127) return ElevatedWindow::Outcome::Refused;
    return ElevatedWindow::Outcome::EndedUnexpectedly;
}

void RelaySession::RunWindow() {
    WideString followUp;  // the elevated instance starts the applier
    HTMLViewer window(toolkit_, timers_, followUp, address_, RefPtr<AppParams>(&params_), positionKey_,
                      [this](HTMLViewer&) { return RefPtr<IState>(new ForwardingState(*this)); });
    window_ = &window;
    window.DoModal();
    window_ = nullptr;
    if (!window.IsReady()) ShowResourceMessage(StringId::PageNeverReady, MessageStyle::IconError);
    // The player ended it (exit, restart, or the page never came): the instance ends too,
    // as after the page's exit.
    if (!done_ && !closed_) {
        playerClosed_ = true;
        Send(Fields(Relay::kClose));
    }
}

void RelaySession::OnLine(const std::string& line) {
    WideStringVector fields;
    if (!Relay::Decode(line, fields)) {
        // A program the instance started may write to the link too; its lines are not ours.
        LogPageTraffic("relay", "a line that is not ours");
        return;
    }
    const std::u16string_view kind = fields[0].View();
    if (kind == Relay::kHello) {
        hello_ = true;
        // What the programs it starts for the player need of the player's session: each
        // instance that says hello (the applier's restarted one too) gets it first.
        Send(Relay::PlayerEnvironmentFields());
        Send(Relay::PlayerDisplayModeFields());
    } else if (kind == Relay::kEvent && fields.Size() >= 2) {
        if (window_) window_->SendEventArgs(fields[1], Rest(fields, 2));
    } else if (kind == Relay::kTitle && fields.Size() == 2) {
        if (window_) window_->SetTitle(fields[1]);
    } else if (kind == Relay::kAsk && fields.Size() >= 3) {
        spoke_ = true;
        Answer(fields[1], Rest(fields, 2));
    } else if (kind == Relay::kDone) {
        done_ = true;
        if (window_) window_->EndDialog(2);
    } else if (kind == Relay::kEnd && fields.Size() == 2) {
        if (fields[1].View() == Relay::kEndHandover) handover_ = true;
        else ended_ = true;
    }
    CheckWait();
}

void RelaySession::OnClosed() {
    closed_ = true;
    // The far side has gone with the window open: the window cannot go on without it.
    if (window_ && !done_) window_->EndDialog(2);
    CheckWait();
}

void RelaySession::Answer(const WideString& id, const WideStringVector& question) {
    const std::u16string_view kind = question[0].View();
    const auto text = [&](std::size_t i) { return i < question.Size() ? Narrow(question[i]) : std::string(); };
    WideStringVector answer = Fields(Relay::kAnswer);
    answer.PushBack(id);
    if (kind == Relay::kAskMessage) {
        const std::optional<int> style = Relay::ParseNumber(question.Size() > 3 ? question[3] : WideString());
        answer.PushBack(StrUtil::Int64ToWide(
            ToolkitMessageSink(toolkit_.Messages()).Show(question.Size() > 1 ? question[1] : WideString(),
                                                         question.Size() > 2 ? question[2] : WideString(),
                                                         style.value_or(0))));
    } else if (kind == Relay::kAskNotice) {
        toolkit_.Prompts().ShowMessage(text(1), text(2));
    } else if (kind == Relay::kAskYesNo) {
        answer.PushBack(WideString(toolkit_.Prompts().AskYesNo(text(1), text(2), {text(3), text(4)}) ? u"1" : u"0"));
    } else if (kind == Relay::kAskFile) {
        std::string path;
        const FileChoiceRequest request{text(1), text(2), text(3), {text(4), text(5)}};
        if (toolkit_.Prompts().ChooseFile(request, path)) {
            answer.PushBack(WideString(u"1"));
            answer.PushBack(StrUtil::ToWide(String(path.c_str())));
        } else {
            answer.PushBack(WideString(u"0"));
        }
    }
    Send(answer);
}

}  // namespace

ElevatedWindow::ElevatedWindow(IUiToolkit& toolkit, TimerHost* timers, AppParams& params, std::string address,
                               std::string positionKey, std::string ownPath)
    : toolkit_(toolkit),
      timers_(timers),
      params_(params),
      address_(std::move(address)),
      positionKey_(std::move(positionKey)),
      ownPath_(std::move(ownPath)) {}

ElevatedWindow::Outcome ElevatedWindow::RunOnce() {
    if (!RootMayRun(ownPath_)) return Outcome::RootWouldRunWhatOthersCanChange;
    const std::optional<SpawnRequest> pkexec = BuildElevatedStart(ownPath_, params_.rip);
    if (!pkexec) return Outcome::PkexecMissing;
    RelaySession session(toolkit_, timers_, params_, address_, positionKey_);
    return session.Run(*pkexec);
}

void ElevatedWindow::Run() {
    for (;;) {
        const Outcome outcome = RunOnce();
        if (outcome == Outcome::Finished || outcome == Outcome::RootWouldRunWhatOthersCanChange) return;
        if (outcome == Outcome::StartOver) continue;
        if (!AskTryAgain(outcome)) return;
    }
}

bool ElevatedWindow::AskTryAgain(Outcome outcome) {
    int id = StringId::ElevationEndedUnexpectedly;
    if (outcome == Outcome::PkexecMissing) id = StringId::ElevationPkexecMissing;
    if (outcome == Outcome::Cancelled) id = StringId::ElevationCancelled;
    if (outcome == Outcome::Refused) id = StringId::ElevationRefused;
    return toolkit_.Prompts().AskYesNo(Narrow(LoadPlayerString(id)), Narrow(LoadPlayerString(StringId::GameName)),
                                       {Narrow(LoadPlayerString(StringId::ButtonTryAgain)),
                                        Narrow(LoadPlayerString(StringId::ButtonExit))});
}
