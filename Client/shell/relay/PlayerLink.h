#pragma once
// The elevated instance's side of the relay (RelayProtocol.h): its standard input and
// output lead to the player's launcher, which keeps the window. The link takes them
// over at start, so that no program this instance starts inherits them by accident
// (they get /dev/null and stderr), and hands them on only to a program meant to speak
// next: the patch applier, whose restarted launcher relays again, or another launcher.
// It lives on the UI thread.
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/runtime/String.h"
#include "base/runtime/Vector.h"
#include "platform/ipc/LineChannel.h"
#include "platform/process/ProcessSpawn.h"

class PlayerLink {
public:
    // What the player's side asks of a running window.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void OnPageCommand(int code, const WideString& argument) = 0;
        // The player's window closed, or the player's launcher has gone.
        virtual void OnPlayerGone() = 0;
    };

    // The link over this process's standard input and output when both lead to another
    // process (a socket or pipes); none otherwise. The standard descriptors are left on
    // /dev/null and stderr.
    static std::unique_ptr<PlayerLink> FromStandardDescriptors();
    PlayerLink(int in, int out);
    ~PlayerLink();
    PlayerLink(const PlayerLink&) = delete;
    PlayerLink& operator=(const PlayerLink&) = delete;

    bool IsOpen() const { return channel_.IsOpen() && !handedOver_; }
    bool PlayerHasGone() const { return gone_; }
    void Send(const WideStringVector& fields);
    // Asks the question and waits for its answer, the loop running meanwhile as under a
    // dialog; none once the player's side has gone.
    std::optional<WideStringVector> Ask(const WideStringVector& question);
    void SetListener(Listener* listener) { listener_ = listener; }

    // Gives request the link as its standard input and output, blocking as that program
    // expects. Once that program has started, HandedTo tells the player that it speaks
    // next, and this instance takes no more lines; when it did not start, TakeBack leaves
    // the link as it was.
    void HandTo(SpawnRequest& request);
    void HandedTo();
    void TakeBack();
    bool HandedOver() const { return handedOver_; }
    // The last word ("end exit", unless handed over), waited for a bounded time.
    void End();

private:
    struct QueuedCommand {
        bool close;  // the player's window closed
        int code;
        WideString argument;
    };

    void OnLine(const std::string& line);
    void Queue(QueuedCommand command);
    static int DispatchCommand(void* self);
    void OnClosed();
    void OnAnswer(const WideStringVector& fields);

    LineChannel channel_;
    Listener* listener_ = nullptr;
    std::map<int, WideStringVector> answers_;
    std::deque<QueuedCommand> commands_;
    unsigned dispatchSource_ = 0;
    int nextQuestion_ = 0;
    bool gone_ = false;
    bool closing_ = false;
    bool environmentTaken_ = false;
    bool handedOver_ = false;
    bool ended_ = false;
};

// The elevated instance's link; null in every other process.
PlayerLink* ThePlayerLink();
void SetThePlayerLink(PlayerLink* link);
