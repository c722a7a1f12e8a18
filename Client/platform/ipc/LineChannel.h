#pragma once
// Lines in both directions over a pair of descriptors (a socket or two pipes), on the
// default GLib main context: the link between the player's launcher and the elevated
// instance it relays to. Neither side ever blocks the other's loop: reads take what has
// arrived, writes queue and go out as the peer takes them. A line longer than the limit
// is a broken peer: the channel closes, as it does when the peer ends.
//
//     LineChannel channel(in, out, kMaxLine, [](const std::string& line) { ... },
//                         [] { ... the peer has gone ... });
//     channel.Send("[\"hello\"]");
#include <cstddef>
#include <deque>
#include <functional>
#include <string>

class LineChannel {
public:
    using LineHandler = std::function<void(const std::string& line)>;
    using CloseHandler = std::function<void()>;

    // Takes both descriptors (one may be the other) and makes them non-blocking.
    LineChannel(int in, int out, std::size_t maxLine, LineHandler onLine, CloseHandler onClose);
    ~LineChannel();
    LineChannel(const LineChannel&) = delete;
    LineChannel& operator=(const LineChannel&) = delete;

    // Queues line and its "\n"; false once the channel has closed.
    bool Send(const std::string& line);
    // Waits at most timeoutMs for the queue to go out; false when it did not.
    bool Flush(int timeoutMs);
    // No more lines are taken from the peer (what arrived stays unread for whoever
    // reads the descriptor next); sending goes on.
    void StopReading();
    // Tells the peer that nothing more comes (its reads end), after the queue.
    void FinishSending(int timeoutMs);
    // Before another program gets the descriptors: they become blocking, as a program not
    // ours expects (the flag belongs to the open file, which that program shares). Before
    // the loop turns again the owner stops the reading or takes them back; the channel's
    // writes on a socket stay non-blocking, on a pipe they would block.
    // TakeDescriptorsBack makes them non-blocking again, when that program did not start.
    void LendDescriptors();
    void TakeDescriptorsBack();
    bool IsOpen() const { return open_; }
    int InputDescriptor() const { return in_; }
    int OutputDescriptor() const { return out_; }

private:
    friend struct LineChannelSources;
    void OnReadable();
    void OnWritable();
    bool WriteSome();
    void Close();
    void WatchOutput();

    int in_;
    int out_;
    std::size_t maxLine_;
    LineHandler onLine_;
    CloseHandler onClose_;
    std::string incoming_;
    std::deque<std::string> outgoing_;
    std::size_t sentOfFirst_ = 0;
    unsigned inSource_ = 0;
    unsigned outSource_ = 0;
    bool open_ = true;
    bool delivering_ = false;
    bool closePending_ = false;
};
