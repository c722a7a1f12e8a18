/*
 * Helpers for window tests that start the launcher on an X display and drive it: polling a file
 * for text, finding windows and reading their UTF-8 titles, copying the root window into a PNG
 * through GdkPixbuf, and faking clicks and keys through XTest. StartLauncherAt first calls
 * PrepareLauncherEnvironment, which changes this test process's own environment, so every child
 * started afterwards inherits those settings. As root with unshare and ip found, the spawn request
 * is rewritten into an unshare and shell wrapper, optionally followed by setpriv and env, that
 * finally execs the launcher. The child's stderr is caught by pointing fd 2 at tree/stderr only
 * for the spawn itself.
 */
#include "shell/LauncherOnDisplay.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "platform/process/EnvironmentBlock.h"
#include "platform/process/ProcessSpawn.h"
#include "support/FileBytes.h"
#include "support/ViewableWindow.h"

// A file that cannot be opened gives rdbuf nothing to insert, so the stream stays empty and ""
// comes back.
std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

namespace {

// The search resumes one past each hit, so overlapping matches count: "aa" occurs twice in "aaa".
// An empty needle matches at every position, size()+1 times.
int Occurrences(const std::string& haystack, const std::string& needle) {
    int count = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++count;
    return count;
}

}  // namespace

// The whole file is reread on every 50 ms round. After the deadline one last check runs, so text
// written during the final sleep still counts, and a boundMs of 0 or less still gets exactly one
// check.
bool WaitForText(const std::string& path, const std::string& text, int boundMs, int count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (Occurrences(ReadAll(path), text) >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return Occurrences(ReadAll(path), text) >= count;
}

bool FindWindowOfWidth(Display* display, int width, int& x, int& y, int height, Window* id) {
    return FindViewableWindow(display, width, x, y, height, id);
}

bool WaitForLauncherPage(Display* display, const GameTree& tree, int& x, int& y) {
    const std::string log = tree / "Personal/Logs/Launcher.log";
    // The window is looked for only once the log shows the page event, within a fixed 12 s bound
    // for the log.
    if (WaitForText(log, "page event Launcher.OnFrameLoad", 12000) && FindLauncherWindow(display, x, y)) return true;
    std::cerr << "the launcher's page did not show\n" << ReadAll(log) << ReadAll(tree / "stderr");
    return false;
}

// The window is checked before the deadline is, so even an expired bound gets one search.
bool WaitForWindowOfWidth(Display* display, int width, int height, int& x, int& y, int boundMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (!FindWindowOfWidth(display, width, x, y, height)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

namespace {

// XGetWindowProperty counts its length in 32-bit units, so 4096 allows up to 16384 bytes, and any
// rest (after > 0) is dropped. A property of another type or format gives "", but its data is
// still freed.
std::string TitleOf(Display* display, Window window) {
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, name, 0, 4096, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        if (type == utf8 && format == 8) title.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    return title;
}

}  // namespace

bool WaitForWindowTitle(Display* display, int width, const std::string& title, int boundMs, std::string& seen) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    // The window found may close before its title is read.
    const IgnoringVanishedWindows vanishing(display);
    for (;;) {
        int x = 0, y = 0;
        Window window = 0;
        // When no window is found this round, seen keeps its earlier value, which is the caller's
        // own initial value on the first round, and that value is still compared with title.
        if (FindWindowOfWidth(display, width, x, y, 0, &window)) seen = TitleOf(display, window);
        if (seen == title) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool SaveScreenshot(Display* display, const std::string& name) {
    // The fixed 700 ms pause gives the web process time to paint before the capture.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    // LAUNCHER_BUILD_DIR is a string literal joined with "/" at compile time.
    const std::string path = std::string(LAUNCHER_BUILD_DIR "/") + name;
    if (!SaveScreenPng(display, path)) return false;
    std::cout << "screenshot: " << path << std::endl;
    return true;
}

bool SaveScreenPng(Display* display, const std::string& path) {
    return SaveScreenPng(display, path, 0, 0, DisplayWidth(display, DefaultScreen(display)),
                         DisplayHeight(display, DefaultScreen(display)));
}

// Capture comes from the default root window, so overlapping windows show as they are on screen.
bool SaveScreenPng(Display* display, const std::string& path, int left, int top, int width, int height) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), left, top, width, height, AllPlanes, ZPixmap);
    if (!image) return false;
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    // Rows of the pixbuf may be padded, so each row starts at row * stride rather than row * width
    // * 3.
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const unsigned long pixel = XGetPixel(image, column, row);
            guchar* out = pixels + row * stride + column * 3;
            // The shifts take the masks as 0xff0000, 0x00ff00 and 0x0000ff: pixel 0x336699 becomes
            // red 0x33, green 0x66, blue 0x99.
            out[0] = static_cast<guchar>((pixel & image->red_mask) >> 16);
            out[1] = static_cast<guchar>((pixel & image->green_mask) >> 8);
            out[2] = static_cast<guchar>(pixel & image->blue_mask);
        }
    }
    // The X image is freed before saving because only the pixbuf is needed from here on.
    XDestroyImage(image);
    const gboolean saved = gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr);
    g_object_unref(pixbuf);
    return saved;
}

void Click(Display* display, int x, int y) {
    // Screen -1 moves the pointer on its current screen; the press and release of button 1 then
    // land where the pointer now is.
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
}

bool ClickElement(Display* display, int windowX, int windowY, PageDriver& driver, const std::string& id) {
    PageBox box;
    if (!driver.Box(id, box)) return false;
    // The box's centre is relative to the client area, so the window's origin is added to reach
    // screen coordinates.
    Click(display, windowX + box.CentreX(), windowY + box.CentreY());
    return true;
}

void TypeKeys(Display* display, const std::string& keys) {
    for (char c : keys) {
        // Only Tab and Return are renamed; any other character is used as its own keysym name, so
        // a character whose name differs yields keycode 0 and is skipped.
        const std::string name = c == '\t' ? "Tab" : c == '\n' ? "Return" : std::string(1, c);
        const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(name.c_str()));
        if (code == 0) continue;
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XFlush(display);
        // The 20 ms pause after each key paces the input.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool WriteNoUpdateServerConfig(const GameTree& tree, const std::string& extraLines) {
    // extraLines follows the two fixed lines directly, so each of its lines needs its own trailing
    // newline.
    return WriteWholeFile(tree / "Profiles/Launcher.cfg", "hostIP = \"127.0.0.1\"\nhostPort = 9\n" + extraLines);
}

void PressChord(Display* display, const std::vector<std::string>& keysyms) {
    std::vector<KeyCode> codes;
    for (const std::string& name : keysyms) {
        const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(name.c_str()));
        // Keysyms without a keycode are dropped, and the rest of the chord is still pressed.
        if (code != 0) codes.push_back(code);
    }
    for (KeyCode code : codes) XTestFakeKeyEvent(display, code, True, CurrentTime);
    // Release runs in reverse, so modifiers pressed first are let go last, as a person lets go of
    // Ctrl+A.
    for (auto code = codes.rbegin(); code != codes.rend(); ++code) XTestFakeKeyEvent(display, *code, False, CurrentTime);
    XFlush(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void PrepareLauncherEnvironment(const std::string& root, const std::string& display, const std::string& systemBus) {
    setenv("DISPLAY", display.c_str(), 1);
    // With no bus given, the address names a socket under root that is never created.
    setenv("DBUS_SYSTEM_BUS_ADDRESS",
           (systemBus.empty() ? "unix:path=" + (root + "/no-system-bus") : systemBus).c_str(), 1);
    // Without WAYLAND_DISPLAY, the toolkit can only use the X display set above.
    unsetenv("WAYLAND_DISPLAY");
    // No session bus: GLib would autolaunch one for the display, and with it the
    // accessibility bus, all of which outlive the test when the display's watcher misses
    // its end; and their start-up is a synchronous round that waits up to 25 s under load.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root + "/no-session-bus")).c_str(), 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
    // All three XDG homes share one folder under root, so caches, data and settings never reach
    // the real home.
    for (const char* variable : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        setenv(variable, (root + "/xdg").c_str(), 1);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    // The web process's sandbox cannot start as root.
    if (geteuid() == 0) setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 1);
    // Under LeakSanitizer the program's own leaks count; GTK's and WebKit's process-long
    // caches do not.
    std::ofstream(root + "/lsan.supp") << "leak:libgtk-3\nleak:libgdk-3\nleak:libwebkit2gtk\nleak:libjavascriptcoregtk\n"
                                        "leak:libglib-2.0\nleak:libgobject-2.0\nleak:libfontconfig\nleak:libEGL\n"
                                        "leak:libGLX\nleak:libgio-2.0\nleak:libdbus-1\nleak:libpango\nleak:libcairo\n";
    // This replaces any LSAN_OPTIONS already set, and names the file written just above.
    setenv("LSAN_OPTIONS", ("suppressions=" + root + "/lsan.supp").c_str(), 1);
}

ProcessHandle StartLauncher(const GameTree& tree, const std::string& display,
                            const std::vector<std::string>& arguments, const std::string& systemBus,
                            const std::vector<std::string>& extraEnvironment, bool ownNetwork, uid_t user) {
    // create_directories and copy_file throw on failure; the copy overwrites any earlier one, so
    // each start runs the current build.
    std::filesystem::create_directories(tree / "bin");
    std::filesystem::copy_file(LAUNCHER_EXE_PATH, tree / "bin/Launcher.exe",
                               std::filesystem::copy_options::overwrite_existing);
    // The copy must belong to the target user before setpriv drops to that user; a failed chown
    // returns an invalid handle without spawning.
    if (user != 0 && chown((tree / "bin/Launcher.exe").c_str(), user, user) != 0) return ProcessHandle();
    return StartLauncherAt(tree, tree / "bin/Launcher.exe", display, arguments, systemBus, extraEnvironment,
                           ownNetwork, user);
}

ProcessHandle StartLauncherAt(const GameTree& tree, const std::string& launcher, const std::string& display,
                              const std::vector<std::string>& arguments, const std::string& systemBus,
                              const std::vector<std::string>& extraEnvironment, bool ownNetwork, uid_t user) {
    PrepareLauncherEnvironment(tree.Root(), display, systemBus);

    // argv[0] is the launcher path and the working folder is the launcher's own.
    SpawnRequest request{launcher, {launcher}, std::filesystem::path(launcher).parent_path().string()};
    request.argv.insert(request.argv.end(), arguments.begin(), arguments.end());
    const std::string unshare = FindExecutableInPath("unshare");
    const std::string ip = FindExecutableInPath("ip");
    const std::string setpriv = FindExecutableInPath("setpriv");
    // Running as another user needs root plus setpriv, unshare and ip; otherwise nothing starts.
    if (user != 0 && (geteuid() != 0 || setpriv.empty() || unshare.empty() || ip.empty())) return ProcessHandle();
    // A library to preload (the page driver) is for the launcher alone. The tools that
    // start it would load the toolkits that it links, and with them a thread: setpriv
    // cannot change its ids while a second thread runs (the C library aborts it).
    std::vector<std::string> environmentEntries;
    std::string preload;
    for (const std::string& entry : extraEnvironment) {
        // rfind at 0 is a prefix test; a later LD_PRELOAD entry replaces an earlier one.
        if (entry.rfind("LD_PRELOAD=", 0) == 0) preload = entry;
        else environmentEntries.push_back(entry);
    }
    if (geteuid() == 0 && !unshare.empty() && !ip.empty()) {
        // unshare and the shell exec into the launcher: the child's id stays the launcher's.
        // The game's status word is one name for the whole machine: each launcher (and the
        // game it starts) gets a /dev/shm of its own, so launchers of parallel tests never
        // remove or read each other's word. A /run of its own keeps root's lock folder
        // there (/run/brennic-launcher, when no runtime folder is named) out of the machine's.
        request.program = unshare;
        request.argv = {unshare};
        // -n gives a network namespace whose only interface is loopback, which the script brings
        // up.
        if (ownNetwork) request.argv.push_back("-n");
        // After the script, ip becomes $0 and every following argument becomes $@, so the shell
        // runs ip on lo and then execs the rest of argv.
        request.argv.insert(request.argv.end(), {"-m", "/bin/sh", "-c",
                                                 "mount -t tmpfs -o mode=1777 tmpfs /dev/shm && "
                                                 "mount -t tmpfs -o mode=0755 tmpfs /run && "
                                                 "\"$0\" link set lo up && exec \"$@\"",
                                                 ip});
        if (user != 0) {
            const std::string id = std::to_string(user);
            request.argv.insert(request.argv.end(),
                                {setpriv, "--reuid=" + id, "--regid=" + id, "--clear-groups", "--"});
        }
        // env sits after setpriv so the preload reaches only the launcher.
        if (!preload.empty()) request.argv.insert(request.argv.end(), {FindExecutableInPath("env"), preload});
        request.argv.push_back(launcher);
        // argv was replaced above, so the launcher's own arguments are appended again.
        request.argv.insert(request.argv.end(), arguments.begin(), arguments.end());
    } else if (!preload.empty()) {
        environmentEntries.push_back(preload);
    }
    if (!environmentEntries.empty()) {
        EnvironmentBlock environment = EnvironmentBlock::Inherited();
        for (const std::string& entry : environmentEntries) {
            const std::size_t equals = entry.find('=');
            // An entry without "=" is set with an empty value.
            environment.Set(entry.substr(0, equals), equals == std::string::npos ? "" : entry.substr(equals + 1));
        }
        request.environment = environment.Entries();
    }
    // dup2 gives fd 2 no close-on-exec flag, so the child keeps the file as stderr while errFd
    // itself is not inherited; if open fails, dup2 fails and the child keeps the test's stderr.
    const int saved = dup(2);
    const int errFd = open((tree / "stderr").c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
    dup2(errFd, 2);
    ProcessHandle child = SpawnChild(request);
    dup2(saved, 2);
    close(saved);
    close(errFd);
    return child;
}

int WaitForLauncherExit(ProcessHandle& launcher, int boundMs) {
    int code = -1;
    // A bound of 0 kills the launcher at once unless it has already exited.
    if (launcher.WaitForExit(boundMs, &code) == WaitResult::Exited) return code;
    launcher.Kill();
    // The result of this wait is ignored; after a kill, -1 is always returned.
    launcher.WaitForExit(5000);
    return -1;
}
