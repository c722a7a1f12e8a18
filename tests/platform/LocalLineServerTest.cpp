/*
 * Exercises a server on a Unix socket path that takes one line per connection and hands it to a
 * callback, with deliveries driven by spinning GLib's default main context. ConnectRaw opens bare
 * client sockets that stay silent, flood, or hang up mid-line. SendLocalLine plays the
 * well-behaved client. The tests check the cap on held connections and on line length, replacement
 * of a file left at the path, removal of the socket when the server is destroyed, and refusal of
 * paths too long for an address.
 */
#include <gtest/gtest.h>

#include <glib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/ipc/LocalLineServer.h"
#include "support/ScopedTempFolder.h"

namespace {

// Runs the default main context until the predicate holds or the bound passes.
template <typename Predicate>
bool SpinUntil(Predicate done, int timeoutMs = 5000) {
    // The bound is in microseconds: the default 5000 ms becomes 5,000,000. Passing FALSE makes
    // each iteration return without waiting, and the 1 ms sleep keeps the loop from running hot.
    const gint64 deadline = g_get_monotonic_time() + gint64{timeoutMs} * 1000;
    while (!done()) {
        if (g_get_monotonic_time() > deadline) return false;
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return true;
}

int ConnectRaw(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zero-filled and at most size minus one bytes are copied, so sun_path always
    // ends in a zero byte.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

TEST(LocalLineServer, DeliversOneLinePerConnection) {
    ScopedTempFolder temp;
    std::vector<std::string> lines;
    auto server = LocalLineServer::Listen(temp / "s.sock", [&](const std::string& line) { lines.push_back(line); });
    ASSERT_TRUE(server);
    EXPECT_TRUE(SendLocalLine(temp / "s.sock", "raise", 1000));
    EXPECT_TRUE(SendLocalLine(temp / "s.sock", "raise", 1000));
    ASSERT_TRUE(SpinUntil([&] { return lines.size() == 2; }));
    EXPECT_EQ(lines, (std::vector<std::string>{"raise", "raise"}));
}

TEST(LocalLineServer, SilentFloodingAndGarbagePeersNeitherBlockNorDeliver) {
    ScopedTempFolder temp;
    std::vector<std::string> lines;
    auto server = LocalLineServer::Listen(temp / "s.sock", [&](const std::string& line) { lines.push_back(line); });
    ASSERT_TRUE(server);
    std::vector<int> silent;
    // Two more silent clients than the limit connect, and the server is expected to settle on
    // holding exactly kMaxPending of them.
    for (std::size_t i = 0; i < LocalLineServer::kMaxPending + 2; ++i) silent.push_back(ConnectRaw(temp / "s.sock"));
    ASSERT_TRUE(SpinUntil([&] { return server->PendingConnections() == LocalLineServer::kMaxPending; }));

    const int flood = ConnectRaw(temp / "s.sock");
    // Four times the longest line with no newline, followed by a client that hangs up after half a
    // word. Neither one may produce a delivery.
    const std::string junk(LocalLineServer::kMaxLine * 4, 'x');
    ASSERT_EQ(write(flood, junk.data(), junk.size()), static_cast<ssize_t>(junk.size()));
    const int closer = ConnectRaw(temp / "s.sock");
    ASSERT_EQ(write(closer, "rai", 3), 3);
    close(closer);  // the end of a line that never came

    // A well-behaved peer still gets through past the silent ones.
    EXPECT_TRUE(SendLocalLine(temp / "s.sock", "raise", 1000));
    ASSERT_TRUE(SpinUntil([&] { return !lines.empty(); }));
    EXPECT_EQ(lines, std::vector<std::string>{"raise"});
    EXPECT_LE(server->PendingConnections(), LocalLineServer::kMaxPending);
    for (int fd : silent) close(fd);
    close(flood);
}

TEST(LocalLineServer, ReplacesAStaleSocketAndRemovesItsOwnAtTheEnd) {
    ScopedTempFolder temp;
    const std::string path = temp / "s.sock";
    {
        auto first = LocalLineServer::Listen(path, [](const std::string&) {});
        ASSERT_TRUE(first);
        // A crash leaves the socket file behind; simulate it with a second bound file.
    }
    // The first server is gone, so this send is expected to fail within its 200 ms bound.
    EXPECT_FALSE(SendLocalLine(path, "raise", 200));  // nobody listens any more
    // A plain file now sits where the socket would be bound, and Listen is expected to replace it.
    ASSERT_TRUE(WriteWholeFile(path, ""));             // a left-over file in the way
    auto second = LocalLineServer::Listen(path, [](const std::string&) {});
    ASSERT_TRUE(second);
    EXPECT_TRUE(SendLocalLine(path, "raise", 1000));
    second.reset();
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}

TEST(LocalLineServer, RefusesPathsThatDoNotFitAnAddress) {
    EXPECT_FALSE(LocalLineServer::Listen("", [](const std::string&) {}));
    // A 205-character path is longer than sun_path can hold, so both listening and sending must
    // refuse it.
    EXPECT_FALSE(LocalLineServer::Listen("/tmp/" + std::string(200, 'a'), [](const std::string&) {}));
    EXPECT_FALSE(SendLocalLine("/tmp/" + std::string(200, 'a'), "raise", 100));
}

}  // namespace
