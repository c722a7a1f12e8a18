/*
 * Carries newline-framed lines over non-blocking descriptors, driven by GLib fd sources. Send
 * queues a line and writes what it can at once. WatchOutput then adds a one-shot output source for
 * the rest, and OnWritable drains the queue further. OnReadable buffers the bytes it reads and
 * hands each complete line to onLine_. Close is idempotent. It is deferred while lines are being
 * delivered, and onClose_ runs last.
 */
#include "platform/ipc/LineChannel.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Each readable event reads at most this much. Any remaining backlog makes the source fire again.
constexpr std::size_t kReadChunk = 65536;

void SetNonBlocking(int fd, bool nonBlocking) {
    const int flags = fcntl(fd, F_GETFL);
    // If F_GETFL fails, the flags are left as they were.
    if (flags >= 0) fcntl(fd, F_SETFL, nonBlocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
}

void SetNonBlocking(int in, int out, bool nonBlocking) {
    SetNonBlocking(in, nonBlocking);
    // When one socket serves as both in and out, it is set only once.
    if (out != in) SetNonBlocking(out, nonBlocking);
}

long long MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The monotonic clock is not affected by wall-clock changes. For example, 5 s and 250000000 ns
    // give 5250 ms.
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A socket takes MSG_NOSIGNAL, so a peer that has gone is an error and never SIGPIPE,
// and MSG_DONTWAIT, so it never blocks even while lent; a pipe is written plainly.
ssize_t WriteOut(int fd, const char* data, std::size_t size) {
    const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    // ENOTSOCK marks a pipe, so the same bytes are then written with write().
    if (sent >= 0 || errno != ENOTSOCK) return sent;
    return write(fd, data, size);
}

}  // namespace

struct LineChannelSources {
    static gboolean OnIn(int, GIOCondition, void* self) {
        static_cast<LineChannel*>(self)->OnReadable();
        return G_SOURCE_CONTINUE;
    }
    static gboolean OnOut(int, GIOCondition, void* self) {
        auto* channel = static_cast<LineChannel*>(self);
        // outSource_ is cleared before OnWritable so that WatchOutput can add a fresh source if
        // bytes remain. Returning REMOVE destroys this one.
        channel->outSource_ = 0;
        channel->OnWritable();
        return G_SOURCE_REMOVE;
    }
};

LineChannel::LineChannel(int in, int out, std::size_t maxLine, LineHandler onLine, CloseHandler onClose)
    : in_(in), out_(out), maxLine_(maxLine), onLine_(std::move(onLine)), onClose_(std::move(onClose)) {
    // Without non-blocking mode, a read or write made from the loop could stall the whole loop.
    SetNonBlocking(in_, out_, true);
    inSource_ = g_unix_fd_add(in_, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), &LineChannelSources::OnIn,
                              this);
}

LineChannel::~LineChannel() {
    // The sources are removed before the descriptors close, so no callback can arrive holding a
    // dead this.
    if (inSource_) g_source_remove(inSource_);
    if (outSource_) g_source_remove(outSource_);
    close(in_);
    if (out_ != in_) close(out_);
}

bool LineChannel::Send(const std::string& line) {
    if (!open_) return false;
    outgoing_.push_back(line + "\n");
    // Only a hard write error fails here. EAGAIN leaves the unsent remainder queued.
    if (!WriteSome()) {
        Close();
        return false;
    }
    WatchOutput();
    return true;
}

void LineChannel::WatchOutput() {
    // There is at most one output source at a time, and none while the queue is empty or the
    // channel is closed.
    if (!outgoing_.empty() && outSource_ == 0 && open_)
        outSource_ = g_unix_fd_add(out_, static_cast<GIOCondition>(G_IO_OUT | G_IO_HUP | G_IO_ERR),
                                   &LineChannelSources::OnOut, this);
}

bool LineChannel::WriteSome() {
    while (!outgoing_.empty()) {
        const std::string& first = outgoing_.front();
        // Writing resumes partway through the first line. For example, with a 10-byte line of
        // which 4 bytes are sent, the last 6 are written.
        const ssize_t sent = WriteOut(out_, first.data() + sentOfFirst_, first.size() - sentOfFirst_);
        if (sent < 0) {
            if (errno == EINTR) continue;
            // A full buffer is not a failure, and the rest waits. Any other errno means the link
            // is broken.
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        sentOfFirst_ += static_cast<std::size_t>(sent);
        if (sentOfFirst_ == first.size()) {
            outgoing_.pop_front();
            sentOfFirst_ = 0;
        }
    }
    return true;
}

void LineChannel::OnWritable() {
    if (!open_) return;
    if (!WriteSome()) {
        Close();
        return;
    }
    WatchOutput();
}

bool LineChannel::Flush(int timeoutMs) {
    const long long deadline = MonotonicMs() + timeoutMs;
    while (open_ && !outgoing_.empty()) {
        if (!WriteSome()) {
            Close();
            return false;
        }
        // Stops here once the queue has emptied, so that no poll follows.
        if (outgoing_.empty()) break;
        const long long left = deadline - MonotonicMs();
        if (left <= 0) return false;
        pollfd entry{out_, POLLOUT, 0};
        // The poll result is not examined beyond errors. The next WriteSome call decides whether
        // progress was made.
        if (poll(&entry, 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
    }
    return outgoing_.empty();
}

void LineChannel::StopReading() {
    if (inSource_) g_source_remove(inSource_);
    inSource_ = 0;
}

void LineChannel::FinishSending(int timeoutMs) {
    // The shutdown follows whether or not the flush finished in time.
    Flush(timeoutMs);
    // A socket's peer reads its end now; a pipe's when every writer has closed it.
    shutdown(out_, SHUT_WR);
}

// O_NONBLOCK lives on the open file description, so the other program sees this change.
void LineChannel::LendDescriptors() { SetNonBlocking(in_, out_, false); }

void LineChannel::TakeDescriptorsBack() { SetNonBlocking(in_, out_, true); }

void LineChannel::OnReadable() {
    char chunk[kReadChunk];
    const ssize_t got = read(in_, chunk, sizeof chunk);
    // A wakeup with no data is not an error.
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // A result of zero means the peer ended, and any other error also closes the channel.
    if (got <= 0) {
        Close();
        return;
    }
    incoming_.append(chunk, static_cast<std::size_t>(got));
    // A handler may close or delete the channel's owner's interest: deliver from a copy
    // of what is complete, checking that the channel is still reading after each line.
    // A close asked for meanwhile (a reply that found the peer gone) ends the delivery:
    // what came after it is dropped with the channel.
    std::size_t start = 0;
    delivering_ = true;
    for (std::size_t end;
         open_ && !closePending_ && inSource_ && (end = incoming_.find('\n', start)) != std::string::npos;
         start = end + 1) {
        // A complete line longer than maxLine_ stops delivery. For example, with maxLine_ 10 and a
        // 12-byte line, start stays put and the 13 buffered bytes exceed the limit, so the check
        // below closes the channel.
        if (end - start > maxLine_) break;
        const std::string line = incoming_.substr(start, end - start);
        onLine_(line);
    }
    delivering_ = false;
    // Only the delivered prefix is dropped, so a partial line stays buffered for the next read.
    incoming_.erase(0, start);
    // A partial line already past the limit can never become valid.
    if (incoming_.size() > maxLine_) Close();
    if (closePending_) Close();
}

void LineChannel::Close() {
    // Closing mid-delivery could let onClose_ tear down the owner under the loop above, so the
    // close waits until delivery ends.
    if (delivering_) {
        closePending_ = true;
        return;
    }
    if (!open_) return;
    open_ = false;
    closePending_ = false;
    StopReading();
    if (outSource_) g_source_remove(outSource_);
    outSource_ = 0;
    outgoing_.clear();
    // The handler runs after every field is reset, so it sees a closed channel.
    if (onClose_) onClose_();
}
