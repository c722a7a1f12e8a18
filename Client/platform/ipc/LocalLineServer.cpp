/*
 * Serves one-line requests over a Unix stream socket on the GLib main loop. Listen binds the path,
 * replacing a leftover file, and a listening source calls Accept. Accept keeps only connections
 * from the same user and holds each as a Connection in pending_, dropping the oldest past
 * kMaxPending. Each connection is read until its first newline, an oversized buffer or the peer's
 * end. It is then dropped, and a complete line goes to handler_. SendLocalLine is the client side:
 * it connects, sends one line and stops within a single deadline.
 */
#include "platform/ipc/LocalLineServer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/posix/FileQueries.h"

// Owns one accepted descriptor and its GLib source. Destroying it removes the source before
// closing the descriptor.
struct LocalLineServer::Connection {
    LocalLineServer* server = nullptr;
    int fd = -1;
    unsigned sourceId = 0;
    std::string buffer;

    ~Connection() {
        if (sourceId != 0) g_source_remove(sourceId);
        if (fd >= 0) close(fd);
    }
};

namespace {

bool MakeAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // sun_path needs room for the terminating NUL, so a path of sizeof(sun_path) bytes or more is
    // rejected, as is an empty one.
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool PeerIsSameUser(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // SO_PEERCRED gives the credentials the peer had at connect. If the query fails, the peer is
    // rejected.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
    return credentials.uid == getuid();
}

long long MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Polls fd for events until the deadline; false on time-out or error.
bool PollUntil(int fd, short events, long long deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        const long long left = deadline - MonotonicMs();
        // The time left is recomputed on each pass, so repeated EINTR never extends the deadline.
        if (left <= 0) return false;
        const int ready = poll(&entry, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        // The revents must include a requested event. For example, POLLHUP alone gives false.
        return ready > 0 && (entry.revents & events) != 0;
    }
}

}  // namespace

// The GLib callbacks of the listening socket and of each connection.
struct LocalLineServerSources {
    static gboolean OnListenReady(int, GIOCondition, void* self) {
        static_cast<LocalLineServer*>(self)->Accept();
        return G_SOURCE_CONTINUE;
    }
    static gboolean OnConnectionReady(int fd, GIOCondition, void* connection);
};

LocalLineServer::LocalLineServer(int fd, std::string path, LineHandler handler)
    : fd_(fd), path_(std::move(path)), handler_(std::move(handler)) {
    sourceId_ = g_unix_fd_add(fd_, G_IO_IN, &LocalLineServerSources::OnListenReady, this);
}

LocalLineServer::~LocalLineServer() {
    // Connections are destroyed first, removing their sources, before the listening socket closes.
    // Its path is then unlinked.
    pending_.clear();
    if (sourceId_ != 0) g_source_remove(sourceId_);
    close(fd_);
    Posix::RemoveFile(path_);
}

std::unique_ptr<LocalLineServer> LocalLineServer::Listen(const std::string& path, LineHandler handler) {
    sockaddr_un address;
    if (!MakeAddress(path, address)) return nullptr;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return nullptr;
    auto bindAddress = [&] { return bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0; };
    bool bound = bindAddress();
    // When a file at the path makes the address busy, it is removed and binding is retried once.
    if (!bound && errno == EADDRINUSE && Posix::RemoveFile(path).Ok()) bound = bindAddress();
    if (!bound || listen(fd, 8) != 0) {
        close(fd);
        return nullptr;
    }
    // The constructor is private, so the object is built with new here.
    return std::unique_ptr<LocalLineServer>(new LocalLineServer(fd, path, std::move(handler)));
}

void LocalLineServer::Accept() {
    for (;;) {
        // Accept drains every waiting connection. The non-blocking accept fails once the queue is
        // empty.
        const int fd = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        // Connections from another user are closed unread.
        if (!PeerIsSameUser(fd)) {
            close(fd);
            continue;
        }
        // Evicting the oldest connection runs its destructor, which removes its source and closes
        // its descriptor.
        if (pending_.size() >= kMaxPending) pending_.pop_front();
        auto connection = std::make_unique<Connection>();
        connection->server = this;
        connection->fd = fd;
        connection->sourceId =
            g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                          &LocalLineServerSources::OnConnectionReady, connection.get());
        pending_.push_back(std::move(connection));
    }
}

gboolean LocalLineServerSources::OnConnectionReady(int fd, GIOCondition, void* data) {
    auto* connection = static_cast<LocalLineServer::Connection*>(data);
    LocalLineServer* server = connection->server;
    // One byte more than kMaxLine lets a single read reveal a line that exceeds the limit.
    char chunk[LocalLineServer::kMaxLine + 1];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return G_SOURCE_CONTINUE;
    if (n > 0) connection->buffer.append(chunk, static_cast<std::size_t>(n));
    const std::size_t end = connection->buffer.find('\n');
    // A partial line that is still within the limit waits for more data.
    if (end == std::string::npos && n > 0 && connection->buffer.size() <= LocalLineServer::kMaxLine) return G_SOURCE_CONTINUE;

    // A complete line, an oversized one, the peer's end or an error: this connection is done.
    std::string line;
    // A newline at index kMaxLine still counts, so a line of exactly kMaxLine bytes is accepted.
    const bool complete = end != std::string::npos && end <= LocalLineServer::kMaxLine;
    if (complete) line = connection->buffer.substr(0, end);
    // The field is zeroed so that the destructor does not remove the source that GLib is about to
    // remove.
    connection->sourceId = 0;  // returning REMOVE destroys the source
    // Drop destroys the connection. After this point, only the server pointer and the line copied
    // earlier are used.
    server->Drop(connection);
    if (complete) server->handler_(line);
    return G_SOURCE_REMOVE;
}

void LocalLineServer::Drop(Connection* connection) {
    auto found = std::find_if(pending_.begin(), pending_.end(),
                              [connection](const auto& entry) { return entry.get() == connection; });
    // A connection that is not found, such as one already evicted, is ignored.
    if (found != pending_.end()) pending_.erase(found);
}

bool SendLocalLine(const std::string& path, const std::string& line, int timeoutMs) {
    sockaddr_un address;
    if (!MakeAddress(path, address)) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    // One deadline covers both the connect and the send.
    const long long deadline = MonotonicMs() + timeoutMs;
    bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    // A non-blocking connect still in progress is finished by waiting for POLLOUT and reading
    // SO_ERROR.
    if (!connected && (errno == EAGAIN || errno == EINPROGRESS)) {
        int error = 0;
        socklen_t size = sizeof error;
        connected = PollUntil(fd, POLLOUT, deadline) && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 &&
                    error == 0;
    }
    const std::string message = line + "\n";
    std::size_t sent = 0;
    while (connected && sent < message.size()) {
        const ssize_t n = send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            // A full send buffer waits for room until the deadline.
            if (!PollUntil(fd, POLLOUT, deadline)) break;
        } else {
            break;
        }
    }
    close(fd);
    // Success means every byte, including the newline, was handed to the socket. It does not mean
    // the server read them.
    return connected && sent == message.size();
}
