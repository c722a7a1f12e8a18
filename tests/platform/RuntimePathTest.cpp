// Where the launcher keeps its locks and sockets. A folder counts only when it is a real
// folder of the user's own closed to everybody else; without $XDG_RUNTIME_DIR (or with
// one that is not such a folder) root uses /run/brennic-launcher and a player the cache
// folder's brennic-launcher, never a name in /tmp that another user can take first.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ipc/RuntimePath.h"
#include "support/AnotherUser.h"
#include "support/FileBytes.h"
#include "support/RequiredEnvironment.h"
#include "support/ScopeGuard.h"
#include "support/ScopedTempFolder.h"

namespace {

TEST(PrivateFolder, OnlyARealFolderOfOursClosedToOthersCounts) {
    ScopedTempFolder temp;
    const std::string closed = temp / "closed";
    const std::string open = temp / "open";
    mkdir(closed.c_str(), 0700);
    mkdir(open.c_str(), 0700);
    chmod(open.c_str(), 0750);
    ASSERT_EQ(symlink(closed.c_str(), (temp / "link").c_str()), 0);
    WriteWholeFile(temp / "file", "x");
    chmod((temp / "file").c_str(), 0700);

    EXPECT_TRUE(IsPrivateFolder(closed));
    EXPECT_FALSE(IsPrivateFolder(open));
    EXPECT_FALSE(IsPrivateFolder(temp / "link"));
    EXPECT_FALSE(IsPrivateFolder(temp / "file"));
    EXPECT_FALSE(IsPrivateFolder(temp / "missing"));
    EXPECT_FALSE(IsPrivateFolder(""));
}

TEST(PrivateFolder, TheRuntimeFolderNamesObjectsWhenItIsOursAndClosed) {
    ScopedTempFolder temp;
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string previous = saved ? saved : "";
    const std::string runtime = temp / "run";
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", (runtime + "/").c_str(), 1);
    EXPECT_EQ(OwnRuntimeFolder(), runtime);
    EXPECT_EQ(RuntimeObjectPath("Launcher", "lock"), runtime + "/Launcher.lock");
    if (saved) {
        setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
    } else {
        unsetenv("XDG_RUNTIME_DIR");
    }
}

// The player's runtime folder as an elevated launcher reads it from the player's session:
// only the session's variables count, never those of the process that asks.
TEST(SessionRuntimeFolder, IsTheOneTheSessionNamesOrNone) {
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> session;
        std::string expected;
    } cases[] = {
        {"a runtime folder", {{"XDG_RUNTIME_DIR", "/run/user/1000"}, {"HOME", "/home/p"}}, "/run/user/1000"},
        {"a runtime folder as spelled", {{"XDG_RUNTIME_DIR", "/run/user/1000/"}}, "/run/user/1000/"},
        {"a relative runtime folder", {{"XDG_RUNTIME_DIR", "run"}, {"HOME", "/home/p"}}, "/home/p/.cache/brennic-launcher"},
        {"an empty runtime folder", {{"XDG_RUNTIME_DIR", ""}, {"HOME", "/home/p"}}, "/home/p/.cache/brennic-launcher"},
        {"a cache folder of its own choice", {{"XDG_CACHE_HOME", "/home/p/cache"}, {"HOME", "/home/p"}},
         "/home/p/cache/brennic-launcher"},
        {"a cache folder and no home", {{"XDG_CACHE_HOME", "/home/p/cache"}}, "/home/p/cache/brennic-launcher"},
        {"a relative cache folder", {{"XDG_CACHE_HOME", "cache"}, {"HOME", "/home/p"}}, "/home/p/.cache/brennic-launcher"},
        {"a relative cache folder and no home", {{"XDG_CACHE_HOME", "cache"}}, ""},
        {"a home alone", {{"HOME", "/home/p"}}, "/home/p/.cache/brennic-launcher"},
        {"a relative home", {{"HOME", "home/p"}}, ""},
        {"nothing", {}, ""},
    };
    // The asking process's own folders, which must not show through.
    std::vector<std::pair<std::string, const char*>> saved;
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME"}) {
        const char* value = std::getenv(name);
        if (value) saved.emplace_back(value, name);
        setenv(name, "/ours", 1);
    }
    const ScopeGuard restore([&] {
        for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME"}) unsetenv(name);
        for (const auto& [value, name] : saved) setenv(name, value.c_str(), 1);
    });
    for (const auto& c : cases) {
        EnvironmentBlock session;
        for (const auto& [name, value] : c.session) ASSERT_TRUE(session.Set(name, value)) << c.name;
        EXPECT_EQ(RuntimeFolderOfSession(session), c.expected) << c.name;
    }
}

constexpr uid_t kPlayer = kAnotherUid;
constexpr uid_t kThirdUser = 4242;

struct LockFolderCase {
    const char* name;
    bool asPlayer;
    // Runs as root before the user is taken on: the environment and what others left.
    std::function<bool()> setUp;
    // Where the locks go; "" for none (refused).
    std::string expected;
};

bool MakeFolder(const std::string& path, mode_t mode, uid_t owner) {
    return mkdir(path.c_str(), mode) == 0 && chmod(path.c_str(), mode) == 0 && lchown(path.c_str(), owner, owner) == 0;
}

// Each case runs in a child with /tmp and /run of its own, HOME=/tmp/home (the player's
// when the case runs as the player) and no XDG variable but those the case sets.
int RunLockFolderCase(const LockFolderCase& c) {
    return RunWithPrivateTmpAndRun([&] {
        for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME"}) unsetenv(name);
        setenv("HOME", "/tmp/home", 1);
        if (!MakeFolder("/tmp/home", 0755, c.asPlayer ? kPlayer : 0)) return 1;
        if (!c.setUp()) return 1;
        if (c.asPlayer && !BecomeAnotherUser()) return 1;
        const std::string folder = OwnRuntimeFolder();
        if (folder != c.expected) {
            std::fprintf(stderr, "%s: got \"%s\"\n", c.name, folder.c_str());
            return 2;
        }
        if (folder.empty()) return 0;
        struct stat info {};
        if (lstat(folder.c_str(), &info) != 0 || info.st_uid != geteuid() || (info.st_mode & 0777) != 0700) return 3;
        if (RuntimeObjectPath("LauncherMapFile", "sock") != folder + "/LauncherMapFile.sock") return 4;
        // Nothing is made in a runtime folder that is passed over, nor in one that is used.
        std::error_code error;
        if (!std::filesystem::is_empty("/tmp/player-run", error) && !error) return 5;
        return 0;
    });
}

TEST(LockFolder, IsTheUsersOwnAndNeverANameInTmp) {
    if (!CanActAsAnotherUser()) SKIP_UNLESS_REQUIRED("only root can act for another user");
    const std::string rootFallback = "/run/brennic-launcher";
    const std::string playerCache = "/tmp/home/.cache/brennic-launcher";
    const auto env = [](const char* name, const std::string& value) { return setenv(name, value.c_str(), 1) == 0; };
    const LockFolderCase cases[] = {
        {"root's own runtime folder", false,
         [&] { return MakeFolder("/tmp/root-run", 0700, 0) && env("XDG_RUNTIME_DIR", "/tmp/root-run"); },
         "/tmp/root-run"},
        {"root without a runtime folder", false, [] { return true; }, rootFallback},
        {"root handed the player's runtime folder", false,
         [&] { return MakeFolder("/tmp/player-run", 0700, kPlayer) && env("XDG_RUNTIME_DIR", "/tmp/player-run"); },
         rootFallback},
        {"root, another user made /tmp/brennic-0 first", false,
         [] { return MakeFolder("/tmp/brennic-0", 0700, kThirdUser); }, rootFallback},
        {"root's folder under /run is another user's", false,
         [&] { return MakeFolder(rootFallback, 0700, kThirdUser); }, ""},
        {"root's folder under /run is open to others", false, [&] { return MakeFolder(rootFallback, 0777, 0); }, ""},
        {"root's folder under /run is a link", false,
         [&] { return MakeFolder("/tmp/elsewhere", 0700, 0) && symlink("/tmp/elsewhere", rootFallback.c_str()) == 0; },
         ""},
        {"a player without a runtime folder, and no cache folder yet", true, [] { return true; }, playerCache},
        {"a player with a cache folder of its own choice", true,
         [&] { return MakeFolder("/tmp/home/cache", 0700, kPlayer) && env("XDG_CACHE_HOME", "/tmp/home/cache"); },
         "/tmp/home/cache/brennic-launcher"},
        {"a player whose runtime folder is open to others", true,
         [&] { return MakeFolder("/tmp/player-run", 0755, kPlayer) && env("XDG_RUNTIME_DIR", "/tmp/player-run"); },
         playerCache},
        {"a player's own runtime folder", true,
         [&] { return MakeFolder("/tmp/player-run", 0700, kPlayer) && env("XDG_RUNTIME_DIR", "/tmp/player-run"); },
         "/tmp/player-run"},
        {"a player, another user made the folder in /tmp first", true,
         [] { return MakeFolder("/tmp/brennic-" + std::to_string(kPlayer), 0777, kThirdUser); }, playerCache},
        {"a player whose cache folder holds another user's lock folder", true,
         [&] {
             return MakeFolder("/tmp/home/.cache", 0700, kPlayer) && MakeFolder(playerCache, 0700, kThirdUser);
         },
         ""},
    };
    for (const LockFolderCase& c : cases) {
        const int failed = RunLockFolderCase(c);
        ASSERT_NE(failed, -1) << "no private /tmp and /run";
        EXPECT_EQ(failed, 0) << c.name << ": check " << failed << " failed";
    }
}

}  // namespace
