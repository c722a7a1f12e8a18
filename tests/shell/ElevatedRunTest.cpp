// A launcher that root runs on behalf of a player (-UAC, or marked by pkexec's
// PKEXEC_UID, as the one the patch applier restarts) and that has no player's launcher
// to relay to (started from a terminal, its input not a link) opens no display, even
// with one named in its environment: it reports its run on stderr and ends. The X
// server's audit names every client of the display by process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "shell/LauncherOnDisplay.h"
#include "support/AnotherUser.h"
#include "support/PrivateXvfb.h"
#include "support/RequiredEnvironment.h"
#include "support/ScopedTempFolder.h"

TEST(ElevatedRun, ARootLauncherForAPlayerWithNobodyToRelayToOpensNoDisplay) {
    if (!CanActAsAnotherUser()) SKIP_UNLESS_REQUIRED("only root stands for the elevated launcher");
    ScopedTempFolder temp;
    PrivateXvfb xvfb;
    xvfb.auditLog = temp / "x-clients.log";
    if (!xvfb.Start()) SKIP_UNLESS_REQUIRED("no Xvfb");
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
    } cases[] = {
        {{"-UAC"}, {}},
        {{}, {"PKEXEC_UID=" + std::to_string(kAnotherUid)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? c.environment[0] : c.arguments[0]);
        GameTree tree;
        WriteNoUpdateServerConfig(tree);
        // Its input is no link to a player's launcher, however the test itself was started.
        const int input = dup(0);
        const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
        dup2(null, 0);
        ProcessHandle launcher = StartLauncher(tree, xvfb.Display(), c.arguments, "", c.environment);
        dup2(input, 0);
        close(input);
        close(null);
        ASSERT_TRUE(launcher.IsValid());
        const pid_t pid = launcher.Pid();
        EXPECT_EQ(WaitForLauncherExit(launcher, 20000), 0) << ReadAll(tree / "stderr");
        EXPECT_NE(ReadAll(tree / "stderr").find("no display to open the window on"), std::string::npos)
            << ReadAll(tree / "stderr");
        EXPECT_EQ(ReadAll(temp / "x-clients.log").find("pid=" + std::to_string(pid) + " "), std::string::npos)
            << ReadAll(temp / "x-clients.log");
    }
}
