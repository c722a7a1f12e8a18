/*
 * Tests how CommandLineParams fills AppParams from a temporary game tree: the default relative
 * paths and the patches folder, the demo marker files, the server address from
 * Profiles/Launcher.cfg with its numbers clamped, and malformed settings files that leave the host
 * empty. MakeServerAddress is also tested directly on NaN and infinities, and SaveLogin on a login
 * carrying line breaks and NUL characters. Each case builds its own GameTree and goes through
 * ParamsFor, which runs the constructor and then ReadInstallation in that order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include <sys/stat.h>

#include "base/runtime/StrUtil.h"
#include "shell/CommandLineParams.h"
#include "shell/LauncherConfig.h"
#include "support/GameTree.h"

namespace {

// Wide values are compared as narrow strings, so the expectations stay plain literals.
std::string Narrow(const WideString& text) { return StrUtil::ToNarrow(text).Std(); }

// The constructor must find the launcher in its own folder before ReadInstallation reads the tree.
// EXPECT is used because a gtest ASSERT cannot return a value, so a failed check still yields the
// parameters.
RefPtr<AppParams> ParamsFor(const GameTree& tree) {
    RefPtr<AppParams> params(new AppParams);
    CommandLineParams commandLine(*params, tree.LauncherPath());
    EXPECT_TRUE(commandLine.InOwnFolder());
    commandLine.ReadInstallation();
    return params;
}

TEST(CommandLineParams, SetsDefaultPathsAndCreatesThePatchesFolder) {
    GameTree tree;
    RefPtr<AppParams> params = ParamsFor(tree);
    // The working directory becomes the tree's bin folder, which is why the paths below are
    // relative to it. Both sides are compared as resolved paths.
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(tree / "bin"));
    EXPECT_EQ(Narrow(params->binDir), "./");
    EXPECT_EQ(Narrow(params->gameRoot), "../");
    EXPECT_EQ(Narrow(params->patchesDir), "../Patches/");
    EXPECT_EQ(Narrow(params->versionFile), "Profiles/game.version");
    EXPECT_EQ(Narrow(params->globalCfgPath), "../Personal/Global.cfg");
    EXPECT_EQ(Narrow(params->launcherCfgPath), "../Profiles/Launcher.cfg");
    EXPECT_EQ(Narrow(params->firewallRule.exePath), tree.LauncherPath());
    EXPECT_EQ(Narrow(params->firewallRule.name), "Brennic Launcher");
    EXPECT_TRUE(std::filesystem::is_directory(tree / "Patches"));
    // Without Launcher.cfg: the string table's host, port 8080, base path "/", type 2, 30 s.
    EXPECT_STREQ(params->server.host.CStr(), "update.brennic-online.example");
    EXPECT_EQ(params->server.port, 8080);
    EXPECT_STREQ(params->server.basePath.CStr(), "/");
    EXPECT_EQ(params->server.hostType, 2);
    EXPECT_EQ(params->server.timeoutMs, 30000);
}

TEST(CommandLineParams, FindsTheDemoState) {
    struct Case {
        bool bin, old;
        int state;
        const char* path;
    };
    // Neither file gives state 0 with demo.old, only demo.bin gives 1, only demo.old gives 2, and
    // with both present demo.bin wins with 1.
    const Case cases[] = {
        {false, false, 0, "../bin/demo.old"},
        {true, false, 1, "../bin/demo.bin"},
        {false, true, 2, "../bin/demo.old"},
        {true, true, 1, "../bin/demo.bin"},
    };
    for (const Case& c : cases) {
        GameTree tree;
        if (c.bin) WriteWholeFile(tree / "bin/demo.bin", "");
        if (c.old) WriteWholeFile(tree / "bin/demo.old", "");
        RefPtr<AppParams> params = ParamsFor(tree);
        EXPECT_EQ(params->demo.PageState(), c.state);
        EXPECT_EQ(Narrow(params->demo.Path()), c.path);
    }
    // A directory with the marker's name does not count, so the state is Full, as with no marker.
    GameTree folderMarker;  // a folder of the marker's name is no marker
    std::filesystem::create_directories(folderMarker / "bin/demo.bin");
    EXPECT_EQ(ParamsFor(folderMarker)->demo.State(), DemoState::Full);
}

TEST(CommandLineParams, ReadsTheServerFromLauncherCfgAndClampsItsNumbers) {
    struct Case {
        const char* line;
        int port, timeout, type;
    };
    // Each file sets the same three keys, so no value is left over from the file before.
    const Case cases[] = {
        {"hostPort = 9000\nhostTimeout = 1500.9\nhostType = \"patch\"", 9000, 1500, 1},
        {"hostPort = 70000\nhostTimeout = 1e30\nhostType = \"Patch\"", 65535, 3600000, 2},
        {"hostPort = -1\nhostTimeout = -5\nhostType = \"http\"", 1, 1000, 2},
        {"hostPort = 0\nhostTimeout = 20\nhostType = patch", 1, 1000, 2},
    };
    // Ports above 65535 become 65535 and ports below 1 become 1. Time-outs are truncated (1500.9
    // gives 1500) and kept between 1000 and 3600000. Only the exact quoted "patch" gives type 1;
    // "Patch" and unquoted patch give 2.
    for (const Case& c : cases) {
        GameTree tree;
        // Host and path are the same in every case, so only the three numeric keys vary.
        WriteWholeFile(tree / "Profiles/Launcher.cfg", std::string("hostIP = \"127.0.0.1\"\nhostPath = \"/p/\"\n") + c.line);
        RefPtr<AppParams> params = ParamsFor(tree);
        EXPECT_STREQ(params->server.host.CStr(), "127.0.0.1") << c.line;
        EXPECT_STREQ(params->server.basePath.CStr(), "/p/") << c.line;
        EXPECT_EQ(params->server.port, c.port) << c.line;
        EXPECT_EQ(params->server.timeoutMs, c.timeout) << c.line;
        EXPECT_EQ(params->server.hostType, c.type) << c.line;
    }
}

// A Launcher.cfg that is there but is not one (damaged, another file in its place, an
// address no request can use) leaves the address without a host, so that a request
// says that the installation's address could not be read rather than asking the
// string table's server; a file of ours, even one that sets only the time-out, reads
// as before.
TEST(CommandLineParams, ALauncherCfgThatIsNoneLeavesTheAddressWithoutAHost) {
    const std::string sample = ReadWholeFile(LAUNCHER_TEST_DATA "/../tools/sample-install/Profiles/Launcher.cfg");
    ASSERT_FALSE(sample.empty());
    // The binary case is built with an explicit length of 30, so its NUL bytes stay inside the
    // string instead of ending it.
    const struct {
        const char* what;
        std::string file;
        const char* host;
    } cases[] = {
        {"binary bytes", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\xff\xfe\x80\x81 hostIP = \"10.0.0.1\"\n", 30), ""},
        {"a web page", "<html><body><h1>404 Not Found</h1></body></html>\n", ""},
        {"a line without its value", "hostIP = \"127.0.0.1\"\nhostPort 8080\n", ""},
        {"an empty host", "hostIP = \"\"\n", ""},
        {"a host with a blank", "hostIP = \"update server\"\n", ""},
        {"a base path without its slash", "hostIP = \"127.0.0.1\"\nhostPath = \"upd/\"\n", ""},
        {"a folder", "", ""},
        {"a FIFO", "", ""},
        {"the sample installation's", sample, "127.0.0.1"},
        {"the time-out only", "; the server of the string table\nhostTimeout = 20000\n", "update.brennic-online.example"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameTree tree;
        if (std::string(c.what) == "a folder") {
            std::filesystem::create_directories(tree / "Profiles/Launcher.cfg");
        } else if (std::string(c.what) == "a FIFO") {
            // ParamsFor must still return here, so reading the settings has to cope with a pipe
            // that nobody writes to.
            ASSERT_EQ(::mkfifo((tree / "Profiles/Launcher.cfg").c_str(), 0600), 0);
        } else {
            WriteWholeFile(tree / "Profiles/Launcher.cfg", c.file);
        }
        RefPtr<AppParams> params = ParamsFor(tree);
        // Rejected files leave the host empty. The sample file gives its own host, and a file of
        // comments and a time-out keeps the string table's host.
        EXPECT_STREQ(params->server.host.CStr(), c.host);
    }
}

TEST(MakeServerAddress, ClampsValuesNoConversionCanHold) {
    // NaN falls back to the defaults of 30000 ms and port 8080. Positive infinity gives the top
    // bound, 65535 for the port, and negative infinity the bottom bound, 1000 ms for the time-out.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(MakeServerAddress("h", "/", nan, nan, "patch").timeoutMs, 30000);
    EXPECT_EQ(MakeServerAddress("h", "/", nan, nan, "patch").port, 8080);
    EXPECT_EQ(MakeServerAddress("h", "/", inf, inf, "patch").port, 65535);
    EXPECT_EQ(MakeServerAddress("h", "/", -inf, -inf, "patch").timeoutMs, 1000);
}

TEST(AppParams, LoadsAndSavesTheLoginWithoutLineBreaks) {
    GameTree tree;
    WriteWholeFile(tree / "Personal/Global.cfg", "launcherLogin = \"player\"\n");
    RefPtr<AppParams> params = ParamsFor(tree);
    EXPECT_EQ(params->login.View(), u"player");

    // The expected text has no "z", so the literal ends at its embedded NUL. Append then adds a
    // real NUL before "tail".
    params->login = WideString(u"evil\r\nlocalization = \"x\"\0z");
    params->login.Append(u'\0');
    params->login.Append(u"tail");
    ASSERT_TRUE(params->SaveLogin());
    std::string saved;
    ASSERT_TRUE(ReadWholeFile(tree / "Personal/Global.cfg", saved));
    // CR, LF and NUL are dropped while the quotes are kept, so the value stays on one line as
    // evil, localization = "x" and tail joined together.
    EXPECT_NE(saved.find("launcherLogin = \"evillocalization = \"x\"tail\""), std::string::npos) << saved;
    // No line starts with localization, so the login cannot add a key of its own.
    EXPECT_EQ(saved.find("\nlocalization"), std::string::npos) << saved;
}

}  // namespace
