// The relay's line channel over real descriptors and the real main loop.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/ipc/LineChannel.h"
#include "support/HoldingChild.h"
#include "support/MainContextPump.h"

// A handler that answers a line and finds the peer gone asks for the close in the middle
// of a delivery: the lines that came with it in the same read go nowhere.
TEST(LineChannel, ALineReadAfterACloseWasAskedForIsNeverDelivered) {
    int lines[2];
    ASSERT_EQ(pipe2(lines, O_CLOEXEC), 0);
    int replies[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, replies), 0);
    close(replies[1]);  // the peer no longer takes replies

    std::vector<std::string> delivered;
    int closes = 0;
    LineChannel* self = nullptr;
    LineChannel channel(
        lines[0], replies[0], 1024,
        [&](const std::string& line) {
            delivered.push_back(line);
            self->Send("ack " + line);
        },
        [&] { ++closes; });
    self = &channel;

    const std::string burst = "first\nsecond\nthird\n";
    ASSERT_EQ(write(lines[1], burst.data(), burst.size()), static_cast<ssize_t>(burst.size()));
    ASSERT_TRUE(PumpUntil([&] { return closes > 0; }));
    ASSERT_EQ(write(lines[1], "later\n", 6), 6);
    PumpPending();

    EXPECT_EQ(delivered, std::vector<std::string>{"first"});
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(channel.IsOpen());
    close(lines[1]);
}

// Lent to a program that is about to start, the socket blocks for that program; the
// channel's last word to a peer that takes nothing still gives up within its bound.
TEST(LineChannel, ALentSocketKeepsTheChannelsWritesWithinTheirBound) {
    const int verdict = RunInChild(
        [] {
            int pair[2];
            if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 3;
            LineChannel channel(pair[0], dup(pair[0]), 1024, [](const std::string&) {}, [] {});
            // More than the socket holds: the rest waits in the queue.
            if (!channel.Send(std::string(8 << 20, 'x')) || channel.Flush(0)) return 3;
            channel.LendDescriptors();
            if ((fcntl(pair[0], F_GETFL) & O_NONBLOCK) != 0) return 2;
            return channel.Send("last word") && !channel.Flush(50) ? 0 : 1;
        },
        5);
    EXPECT_EQ(verdict, 0) << "-1: a write blocked, 1: the word was refused, 2: still non-blocking, 3: no set-up";
}
