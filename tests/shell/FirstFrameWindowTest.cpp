// The real Launcher.exe opens on a private Xvfb in the player's stored language: from the
// moment its window is on the screen, the game's name in the header is watched a few
// hundred times a second until the page has its language and the road has moved on.
// Every picture of them must be the page in that language as it finally stands, or
// nothing of the page yet in the page's own colour: never the other language, never a
// white window. The first picture with the page in it is saved under the build folder.
#include <gtest/gtest.h>

#include <X11/Xutil.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "shell/LauncherOnDisplay.h"
#include "support/PrivateXvfb.h"
#include "support/RequiredEnvironment.h"

namespace {

using Clock = std::chrono::steady_clock;

// The game's name in the header (launcher.css: #gameName at 88, 20 under the 24 pixels
// of the title strip, a line of 34), clear of the versions on the right and above the
// hills, an image that may come a frame after the text.
constexpr int kLeft = 88;
constexpr int kTop = 44;
constexpr int kWidth = 360;
constexpr int kHeight = 30;

using Picture = std::vector<unsigned>;

Picture Grab(Display* display, int left, int top) {
    Picture picture;
    XImage* image = XGetImage(display, DefaultRootWindow(display), left, top, kWidth, kHeight, AllPlanes, ZPixmap);
    if (!image) return picture;
    picture.reserve(static_cast<std::size_t>(kWidth) * kHeight);
    for (int row = 0; row < kHeight; ++row)
        for (int column = 0; column < kWidth; ++column)
            picture.push_back(static_cast<unsigned>(XGetPixel(image, column, row) & 0xFFFFFF));
    XDestroyImage(image);
    return picture;
}

// The toolkit's window or an empty web view: white or the theme's light grey.
bool Light(unsigned rgb) { return (rgb >> 16 & 0xFF) >= 0xC0 && (rgb >> 8 & 0xFF) >= 0xC0 && (rgb & 0xFF) >= 0xC0; }

// One colour all over: the window before the page drew anything in it.
bool Uniform(const Picture& picture) {
    for (unsigned pixel : picture)
        if (pixel != picture.front()) return false;
    return !picture.empty();
}

// The same picture, but for the last bits of a colour: the header's gradients round
// differently from one paint to the next.
bool Alike(const Picture& a, const Picture& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (int shift : {0, 8, 16}) {
            const int x = static_cast<int>((a[i] >> shift) & 0xFF), y = static_cast<int>((b[i] >> shift) & 0xFF);
            if (x - y > 4 || y - x > 4) return false;
        }
    }
    return true;
}

struct Watch {
    std::vector<Picture> pictures;
    bool settled = false;
};

// Pictures of the header from the window's first appearance until the page has had its
// language (Locale.OnLoad) and answered it with its preferences (command 20), and half
// a second more for the web process to paint what followed.
Watch WatchHeader(Display* display, const GameTree& tree, const std::string& locale) {
    Watch watch;
    const std::string log = tree / "Personal/Logs/Launcher.log";
    int x = 0, y = 0;
    const auto appearBound = Clock::now() + std::chrono::seconds(20);
    while (!FindLauncherWindow(display, x, y)) {
        if (Clock::now() > appearBound) return watch;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto bound = Clock::now() + std::chrono::seconds(20);
    auto nextLogRead = Clock::now();
    Clock::time_point settledAt{};
    while (Clock::now() < bound) {
        watch.pictures.push_back(Grab(display, x + kLeft, y + kTop));
        if (!watch.settled && Clock::now() >= nextLogRead) {
            nextLogRead = Clock::now() + std::chrono::milliseconds(25);
            if (ReadAll(log).find("page command 20") != std::string::npos) {
                watch.settled = true;
                settledAt = Clock::now();
            }
        }
        if (watch.settled && Clock::now() - settledAt > std::chrono::milliseconds(500)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The page as it stands: the last picture is the reference.
    SaveScreenPng(display, LAUNCHER_BUILD_DIR "/first-frame-settled-" + locale + ".png", x, y, kLauncherWindowWidth, 589);
    return watch;
}

void SavePicture(const Picture& picture, const std::string& path) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, kWidth, kHeight);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int row = 0; row < kHeight; ++row) {
        for (int column = 0; column < kWidth; ++column) {
            const unsigned pixel = picture[static_cast<std::size_t>(row) * kWidth + column];
            guchar* out = pixels + row * stride + column * 3;
            out[0] = static_cast<guchar>(pixel >> 16);
            out[1] = static_cast<guchar>(pixel >> 8);
            out[2] = static_cast<guchar>(pixel);
        }
    }
    gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr);
    g_object_unref(pixbuf);
    std::cout << "picture: " << path << std::endl;
}

}  // namespace

TEST(FirstFrameWindow, TheWindowOpensInThePlayersLanguageAndNeverWhite) {
    for (const char* locale : {"en", "ru"}) {
        SCOPED_TRACE(locale);
        PrivateXvfb xvfb;
        if (!xvfb.Start()) SKIP_UNLESS_REQUIRED("no Xvfb");
        Display* display = XOpenDisplay(xvfb.Display().c_str());
        if (!display) SKIP_UNLESS_REQUIRED("cannot open " + xvfb.Display());
        GameTree tree;
        WriteNoUpdateServerConfig(tree);
        std::ofstream(tree / "Personal/Global.cfg") << "localization = \"" << locale << "\"\n";
        ProcessHandle launcher = StartLauncher(tree, xvfb.Display());
        ASSERT_TRUE(launcher.IsValid());

        const Watch watch = WatchHeader(display, tree, locale);
        EXPECT_TRUE(watch.settled) << ReadAll(tree / "Personal/Logs/Launcher.log") << ReadAll(tree / "stderr");
        ASSERT_GT(watch.pictures.size(), 10u);
        const Picture& settled = watch.pictures.back();
        ASSERT_FALSE(Uniform(settled)) << "the header shows nothing";

        std::size_t blank = 0, other = 0, light = 0;
        bool firstSaved = false;
        for (const Picture& picture : watch.pictures) {
            if (Uniform(picture)) {
                ++blank;
                if (Light(picture.front())) ++light;
                continue;
            }
            if (!firstSaved) {
                firstSaved = true;
                SavePicture(picture, std::string(LAUNCHER_BUILD_DIR "/first-frame-") + locale + ".png");
            }
            if (!Alike(picture, settled) && other++ == 0) {
                SavePicture(picture, std::string(LAUNCHER_BUILD_DIR "/first-frame-other-") + locale + ".png");
            }
        }
        std::cout << locale << ": " << watch.pictures.size() << " pictures, " << blank << " before the page, " << light
                  << " white, " << other << " unlike the settled page" << std::endl;
        EXPECT_EQ(other, 0u) << "the header showed something other than the page in its language";
        EXPECT_EQ(light, 0u) << "the window showed white";

        EXPECT_EQ(WaitForLauncherExit(launcher, 0), -1);
        XCloseDisplay(display);
    }
}
