#pragma once
// The first top-level window shown on an X display, of a given width and height (0: any),
// its place on the screen and, when asked, its id; and the guard under which a search of
// a display's windows meets windows that close meanwhile. Header-only: its users link
// X11 themselves.
#include <X11/Xlib.h>

namespace viewable_window_detail {

using ErrorHandler = int (*)(Display*, XErrorEvent*);
// The handler in place before the outermost guard below: every other error goes there.
inline ErrorHandler outerHandler = nullptr;

// A window that XQueryTree listed may be gone when its attributes are asked for (the
// launcher closes one window and opens the next). Xlib's default handler would end the
// whole test process on that BadWindow, before it could stop its display, bus and
// launcher, and those would keep the test's output open until its time-out.
inline int IgnoreVanishedWindow(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow) return 0;
    return outerHandler ? outerHandler(display, error) : 0;
}

}  // namespace viewable_window_detail

// While it lives, a window that vanishes under a search of the display's windows is
// no error: whatever asked about it gets "no such window" and the search goes on.
class IgnoringVanishedWindows {
public:
    explicit IgnoringVanishedWindows(Display* display) : display_(display) {
        using namespace viewable_window_detail;
        XSync(display_, False);
        previous_ = XSetErrorHandler(&IgnoreVanishedWindow);
        // Guards nest (a search inside a wait): only the outermost one names the handler
        // that the other errors go to.
        if (previous_ != &IgnoreVanishedWindow) outerHandler = previous_;
    }
    ~IgnoringVanishedWindows() {
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    IgnoringVanishedWindows(const IgnoringVanishedWindows&) = delete;
    IgnoringVanishedWindows& operator=(const IgnoringVanishedWindows&) = delete;

private:
    Display* display_;
    viewable_window_detail::ErrorHandler previous_ = nullptr;
};

inline bool FindViewableWindow(Display* display, int width, int& x, int& y, int height = 0, Window* id = nullptr) {
    const IgnoringVanishedWindows vanishing(display);
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    bool found = false;
    if (XQueryTree(display, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
                (width == 0 || attributes.width == width) && (height == 0 || attributes.height == height)) {
                x = attributes.x;
                y = attributes.y;
                if (id) *id = children[i];
                found = true;
            }
        }
        if (children) XFree(children);
    }
    return found;
}
