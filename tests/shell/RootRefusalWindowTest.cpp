// The real Launcher.exe as root on a display, over a tree whose Patches/ another user
// owns: it shows a message box ("Launcher.exe") that names the folder and its owner,
// writes the same words to stderr, opens no window of its own, writes nothing in the
// tree, and ends once the box is closed. The box is saved as root-refusal.png under
// the build folder.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <filesystem>
#include <string>

#include "shell/LauncherOnDisplay.h"
#include "support/AnotherUser.h"
#include "support/OwnedTree.h"
#include "support/PrivateXvfb.h"
#include "support/RequiredEnvironment.h"

namespace {

TEST(RootRefusalWindow, TheMessageBoxNamesTheFolderAndItsOwnerAndTheLauncherEndsWhenItIsClosed) {
    if (!CanActAsAnotherUser()) SKIP_UNLESS_REQUIRED("only root can lay out another user's folder");
    PrivateXvfb xvfb;
    if (!xvfb.Start()) SKIP_UNLESS_REQUIRED("no Xvfb");
    Display* display = XOpenDisplay(xvfb.Display().c_str());
    if (!display) SKIP_UNLESS_REQUIRED("cannot open " + xvfb.Display());
    GameTree tree;
    ASSERT_TRUE(WriteNoUpdateServerConfig(tree));
    ASSERT_TRUE(MakeOwnedFolder(tree / "Patches", 0755, kAnotherUid));
    ProcessHandle launcher = StartLauncher(tree, xvfb.Display());
    ASSERT_TRUE(launcher.IsValid());

    const std::string named = tree.Root() + "/Patches (";
    EXPECT_TRUE(WaitForText(tree / "stderr", named, 20000)) << ReadAll(tree / "stderr");
    EXPECT_NE(ReadAll(tree / "stderr").find("nobody (uid 65534)"), std::string::npos);
    std::string title;
    EXPECT_TRUE(WaitForWindowTitle(display, 0, "Launcher.exe", 10000, title)) << title;
    int x = 0, y = 0;
    Window box = 0;
    if (FindWindowOfWidth(display, 0, x, y, 0, &box)) {
        EXPECT_FALSE(FindLauncherWindow(display, x, y));
        EXPECT_TRUE(SaveScreenshot(display, "root-refusal.png"));
        XSetInputFocus(display, box, RevertToParent, CurrentTime);
        TypeKeys(display, "\n");
    }
    EXPECT_EQ(WaitForLauncherExit(launcher, 10000), 0);
    EXPECT_FALSE(std::filesystem::exists(tree / "Personal/Logs"));
    XCloseDisplay(display);
}

}  // namespace
