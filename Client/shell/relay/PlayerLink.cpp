#include "shell/relay/PlayerLink.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>

#include "base/runtime/Log.h"
#include "base/runtime/StrUtil.h"
#include "platform/process/ProgramsUser.h"
#include "shell/html/HtmlScript.h"
#include "shell/relay/RelayProtocol.h"

namespace {

PlayerLink* g_link = nullptr;

constexpr int kLastWordMs = 5000;
// The page sends a command per click or timer; a peer that floods them is cut short.
constexpr std::size_t kMaxQueuedCommands = 1024;

bool LeadsToAnotherProcess(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 && (S_ISSOCK(info.st_mode) || S_ISFIFO(info.st_mode));
}

// The log is root's, on the game's disk: a peer that sends nothing but refusals does
// not fill it.
void LogRefused(const std::string& what) {
    constexpr int kLoggedRefusals = 100;
    static int logged = 0;
    if (logged >= kLoggedRefusals) return;
    ++logged;
    LogPageTraffic("relay refused", logged == kLoggedRefusals ? what + " (no more are logged)" : what);
}

}  // namespace

std::unique_ptr<PlayerLink> PlayerLink::FromStandardDescriptors() {
    if (!LeadsToAnotherProcess(0) || !LeadsToAnotherProcess(1)) return nullptr;
    const int in = fcntl(0, F_DUPFD_CLOEXEC, 3);
    const int out = fcntl(1, F_DUPFD_CLOEXEC, 3);
    const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (in < 0 || out < 0 || null < 0 || dup2(null, 0) < 0 || dup2(2, 1) < 0) {
        for (int fd : {in, out, null})
            if (fd >= 0) close(fd);
        return nullptr;
    }
    close(null);
    return std::make_unique<PlayerLink>(in, out);
}

PlayerLink::PlayerLink(int in, int out)
    : channel_(in, out, Relay::kMaxLineToElevated, [this](const std::string& line) { OnLine(line); },
               [this] { OnClosed(); }) {}

PlayerLink::~PlayerLink() {
    if (dispatchSource_) g_source_remove(dispatchSource_);
    if (g_link == this) g_link = nullptr;
}

void PlayerLink::Send(const WideStringVector& fields) {
    if (!handedOver_) channel_.Send(Relay::Encode(fields));
}

std::optional<WideStringVector> PlayerLink::Ask(const WideStringVector& question) {
    if (!IsOpen()) return std::nullopt;
    const int id = ++nextQuestion_;
    WideStringVector fields;
    fields.PushBack(WideString(Relay::kAsk));
    fields.PushBack(StrUtil::Int64ToWide(id));
    for (const WideString& field : question) fields.PushBack(field);
    Send(fields);
    // As under a dialog: the loop goes on (timers, the page's commands) until the
    // player answers or goes.
    while (IsOpen() && !gone_ && !closing_ && answers_.find(id) == answers_.end())
        g_main_context_iteration(nullptr, TRUE);
    const auto answer = answers_.find(id);
    if (answer == answers_.end()) return std::nullopt;
    WideStringVector result = answer->second;
    answers_.erase(answer);
    return result;
}

void PlayerLink::OnLine(const std::string& line) {
    WideStringVector fields;
    if (!Relay::Decode(line, fields)) {
        LogRefused("a line that is not an array of texts");
        return;
    }
    const std::u16string_view kind = fields[0].View();
    if (kind == Relay::kCommand) {
        const std::optional<int> code = fields.Size() == 3 ? Relay::ParseNumber(fields[1]) : std::nullopt;
        if (!code) return LogRefused("a malformed command");
        // Run from the loop, not from this read: a command that asks the player
        // something waits for the answer, which this read must still be able to take.
        if (commands_.size() >= kMaxQueuedCommands) return LogRefused("a command beyond the queue");
        Queue({false, *code, fields[2]});
    } else if (kind == Relay::kAnswer) {
        OnAnswer(fields);
    } else if (kind == Relay::kClose) {
        // The window closes after the commands sent before; a question waiting for an
        // answer is answered by nobody now.
        closing_ = true;
        Queue({true, 0, WideString()});
    } else if (kind == Relay::kEnvironment) {
        // Once, at the window's start, before anything could start a program for the player.
        if (environmentTaken_) return LogRefused("a second environment");
        environmentTaken_ = true;
        SetThePlayersEnvironment(Relay::AcceptedEnvironment(fields));
    } else if (kind == Relay::kModes) {
        UseDisplayModesFoundElsewhere(Relay::AcceptedDisplayModes(fields));
    } else {
        LogRefused("an unknown kind of line");
    }
}

void PlayerLink::Queue(QueuedCommand command) {
    commands_.push_back(std::move(command));
    if (dispatchSource_ == 0) dispatchSource_ = g_idle_add(&PlayerLink::DispatchCommand, this);
}

gboolean PlayerLink::DispatchCommand(void* self) {
    auto* link = static_cast<PlayerLink*>(self);
    if (link->commands_.empty()) {
        link->dispatchSource_ = 0;
        return G_SOURCE_REMOVE;
    }
    const QueuedCommand command = link->commands_.front();
    link->commands_.pop_front();
    if (command.close) {
        link->gone_ = true;
        link->commands_.clear();
        if (link->listener_) link->listener_->OnPlayerGone();
    } else if (link->listener_) {
        link->listener_->OnPageCommand(command.code, command.argument);
    }
    if (!link->commands_.empty()) return G_SOURCE_CONTINUE;
    link->dispatchSource_ = 0;
    return G_SOURCE_REMOVE;
}

void PlayerLink::OnAnswer(const WideStringVector& fields) {
    const std::optional<int> id = fields.Size() >= 2 ? Relay::ParseNumber(fields[1]) : std::nullopt;
    if (!id || *id <= 0 || *id > nextQuestion_ || answers_.count(*id)) return LogRefused("an answer to no question");
    WideStringVector rest;
    for (std::size_t i = 2; i < fields.Size(); ++i) rest.PushBack(fields[i]);
    answers_[*id] = rest;
}

void PlayerLink::OnClosed() {
    if (handedOver_) return;
    gone_ = true;
    commands_.clear();
    if (listener_) listener_->OnPlayerGone();
}

void PlayerLink::HandTo(SpawnRequest& request) {
    if (handedOver_ || !channel_.IsOpen()) return;
    channel_.LendDescriptors();
    request.standardInput = channel_.InputDescriptor();
    request.standardOutput = channel_.OutputDescriptor();
}

void PlayerLink::TakeBack() {
    if (!handedOver_ && channel_.IsOpen()) channel_.TakeDescriptorsBack();
}

void PlayerLink::HandedTo() {
    if (handedOver_ || !channel_.IsOpen()) return;
    WideStringVector fields;
    fields.PushBack(WideString(Relay::kEnd));
    fields.PushBack(WideString(Relay::kEndHandover));
    Send(fields);
    channel_.Flush(kLastWordMs);
    channel_.StopReading();
    // The program waits for this instance to end before it speaks (the applier, and a
    // launcher, wait for the launcher that started them).
    handedOver_ = true;
}

void PlayerLink::End() {
    if (ended_) return;
    ended_ = true;
    if (handedOver_ || !channel_.IsOpen()) return;
    WideStringVector fields;
    fields.PushBack(WideString(Relay::kEnd));
    fields.PushBack(WideString(Relay::kEndExit));
    Send(fields);
    channel_.FinishSending(kLastWordMs);
}

PlayerLink* ThePlayerLink() { return g_link; }
void SetThePlayerLink(PlayerLink* link) { g_link = link; }
