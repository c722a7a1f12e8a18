// Root reaching another user's socket in that user's folder, as the elevated launcher
// reaches the hub it started as the player: only a listener of that user, through names
// that user could follow, is ever connected; plain root would reach them all.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/ipc/PacketSocket.h"
#include "support/AnotherUser.h"
#include "support/HoldingChild.h"
#include "support/RequiredEnvironment.h"
#include "support/ScopedTempFolder.h"

namespace fs = std::filesystem;

namespace {

// A listening packet socket at path, kept open by the caller's process (a child's).
bool Listen(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && listen(fd, 4) == 0;
}

TEST(PacketSocket, ConnectAsReachesOnlyThatUsersListenersThroughNamesThatUserCanFollow) {
    if (!CanActAsAnotherUser()) SKIP_UNLESS_REQUIRED("only root connects as another user");
    ScopedTempFolder temp;
    fs::permissions(temp.Path(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    const std::string players = temp / "player";
    const std::string roots = temp / "root";
    fs::create_directory(players);
    fs::create_directory(roots);
    fs::permissions(roots, fs::perms::owner_all);
    ASSERT_TRUE(GiveToAnotherUser(players));
    fs::permissions(players, fs::perms::owner_all);

    // The player's hub, a socket of root's that the player names in the player's
    // folder through a link, and one of root's left there.
    HoldingChild hub([&] { return BecomeAnotherUser() && Listen(players + "/VantryV4"); });
    ASSERT_TRUE(hub.Holds());
    HoldingChild service([&] { return Listen(roots + "/service") && Listen(players + "/planted"); });
    ASSERT_TRUE(service.Holds());
    fs::create_symlink(roots + "/service", players + "/link");
    ASSERT_TRUE(GiveToAnotherUser(players + "/link"));

    EXPECT_TRUE(PacketSocket::ConnectAs(players + "/VantryV4", kAnotherUid, kAnotherUid).IsOpen());
    EXPECT_FALSE(PacketSocket::ConnectAs(players + "/link", kAnotherUid, kAnotherUid).IsOpen());
    EXPECT_FALSE(PacketSocket::ConnectAs(players + "/planted", kAnotherUid, kAnotherUid).IsOpen());
    // What a plain root connection would have reached.
    EXPECT_TRUE(PacketSocket::Connect(players + "/link").IsOpen());
    EXPECT_TRUE(PacketSocket::Connect(players + "/planted").IsOpen());
    // The thread is root again for what follows.
    EXPECT_TRUE(PacketSocket::Connect(roots + "/service").IsOpen());
}

}  // namespace
