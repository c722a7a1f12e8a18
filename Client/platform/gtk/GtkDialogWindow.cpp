/*
 * Implements the dialog window as a non-resizable GTK toplevel holding the page view's widget. GTK
 * signals are turned into listener calls for close, cancel, move and activation, and RunModal
 * shows the window and spins a nested loop until EndDialog. The object holds its own reference to
 * the window; the destructor disconnects every handler bound to this object before destroying and
 * releasing it. Every key goes through FilterDialogKey before the page sees it, and only an Escape
 * the page leaves unhandled becomes a cancel.
 */
#include "platform/gtk/GtkDialogWindow.h"

#include "platform/gtk/GtkDialogKeys.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace {
// Only X11 tells and obeys window positions; elsewhere the compositor places windows.
bool DisplayKnowsPositions() {
#ifdef GDK_WINDOWING_X11
    // Even with X11 compiled in, the answer depends on the running display: under Wayland the
    // default display is not an X11 one.
    return GDK_IS_X11_DISPLAY(gdk_display_get_default());
#else
    return false;
#endif
}
}  // namespace

GtkWindow* ActiveToplevel() {
    GList* windows = gtk_window_list_toplevels();
    GtkWindow* active = nullptr;
    // The walk stops at the first active window; only the list nodes are freed, not the windows.
    for (GList* item = windows; item && !active; item = item->next) {
        if (gtk_window_is_active(GTK_WINDOW(item->data))) active = GTK_WINDOW(item->data);
    }
    g_list_free(windows);
    return active;
}

GtkDialogWindow::GtkDialogWindow() {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // Sinking makes this object an owner, so the widget outlives gtk_widget_destroy until the
    // unref in the destructor.
    g_object_ref_sink(window_);
    gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
    gtk_container_add(GTK_CONTAINER(window_), page_.Widget());
    // OnDelete returns TRUE, so the close button never destroys the window by itself; the listener
    // decides what happens.
    g_signal_connect(window_, "delete-event", G_CALLBACK(&GtkDialogWindow::OnDelete), this);
    // Before the window hands a key to the page: the filter sees every key first.
    g_signal_connect(window_, "key-press-event", G_CALLBACK(&GtkDialogWindow::OnKey), this);
    g_signal_connect(window_, "key-release-event", G_CALLBACK(&GtkDialogWindow::OnKey), this);
    // The web view answers a key at once and hands it back to the window once the page
    // has left it unhandled: only such a key comes through to here.
    g_signal_connect_after(window_, "key-press-event", G_CALLBACK(&GtkDialogWindow::OnKeyLeftOver), this);
    g_signal_connect(window_, "configure-event", G_CALLBACK(&GtkDialogWindow::OnConfigure), this);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(&GtkDialogWindow::OnWindowState), this);
    g_signal_connect(window_, "notify::is-active", G_CALLBACK(&GtkDialogWindow::OnActiveNotify), this);
}

GtkDialogWindow::~GtkDialogWindow() {
    // Disconnecting first means no signal raised while the window is torn down reaches this
    // object.
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(window_);
    g_object_unref(window_);
}

void GtkDialogWindow::SetTitle(const char* utf8Title) { gtk_window_set_title(GTK_WINDOW(window_), utf8Title); }

void GtkDialogWindow::SetClientSize(int width, int height) {
    // Sizes of zero or less are ignored. The request goes on the page widget, not the window, so
    // the client area gets the size and decorations come on top.
    if (width <= 0 || height <= 0) return;
    gtk_widget_set_size_request(page_.Widget(), width, height);
}

void GtkDialogWindow::SetBackgroundColor(unsigned rgb) {
    page_.SetBackgroundColor(rgb);
    // The window draws its theme's background before the view has drawn anything.
    char css[64];
    // The mask keeps six hex digits: 0x12345678 prints as #345678.
    g_snprintf(css, sizeof css, "window { background-color: #%06x; }", rgb & 0xFFFFFFu);
    GtkCssProvider* provider = gtk_css_provider_new();
    // A provider that fails to parse is not added; either way the local reference is dropped, the
    // style context holding its own when added.
    if (gtk_css_provider_load_from_data(provider, css, -1, nullptr)) {
        gtk_style_context_add_provider(gtk_widget_get_style_context(window_), GTK_STYLE_PROVIDER(provider),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    g_object_unref(provider);
}

void GtkDialogWindow::SetBorderless(bool borderless) { gtk_window_set_decorated(GTK_WINDOW(window_), !borderless); }

bool GtkDialogWindow::IsBorderless() const { return !gtk_window_get_decorated(GTK_WINDOW(window_)); }

bool GtkDialogWindow::GetPosition(int& x, int& y) const {
    if (!DisplayKnowsPositions()) return false;
    // Off X11, x and y are left untouched and callers must not use them.
    gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
    return true;
}

void GtkDialogWindow::Move(int x, int y) { gtk_window_move(GTK_WINDOW(window_), x, y); }

bool GtkDialogWindow::IsOnSomeMonitor(int x, int y) const {
    if (!DisplayKnowsPositions()) return false;
    GdkDisplay* display = gdk_display_get_default();
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
        GdkRectangle area;
        gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
        // Ranges are half-open: for a 1920-pixel-wide monitor at x 0, x 1920 lies outside it.
        if (x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height) return true;
    }
    return false;
}

void GtkDialogWindow::Iconify() { gtk_window_iconify(GTK_WINDOW(window_)); }

void GtkDialogWindow::Present() {
    // Deiconify first, so that a minimised dialog comes back before it is raised and focused.
    gtk_window_deiconify(GTK_WINDOW(window_));
    gtk_window_present(GTK_WINDOW(window_));
}

int GtkDialogWindow::RunModal() {
    gtk_widget_show_all(window_);
    // Blocks in a nested loop until EndDialog passes a code; afterwards the window is only hidden
    // and stays alive.
    const int code = loop_.Run();
    gtk_widget_hide(window_);
    return code;
}

gboolean GtkDialogWindow::OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<GtkDialogWindow*>(data);
    if (self->listener_) self->listener_->OnCloseRequest();
    return TRUE;
}

gboolean GtkDialogWindow::OnKey(GtkWidget*, GdkEventKey* event, gpointer) {
    // TRUE stops GTK's delivery, so a swallowed key reaches neither the page nor OnKeyLeftOver.
    return FilterDialogKey(DialogKeyPressOf(event)) == KeyVerdict::Swallow;
}

gboolean GtkDialogWindow::OnKeyLeftOver(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* self = static_cast<GtkDialogWindow*>(data);
    // FALSE even for Escape, so GTK's own handling of the key still runs after the listener.
    if (event->keyval == GDK_KEY_Escape && self->listener_) self->listener_->OnCancelRequest();
    return FALSE;
}

gboolean GtkDialogWindow::OnConfigure(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<GtkDialogWindow*>(data);
    int x = 0, y = 0;
    // Runs on every move and resize; off X11 GetPosition fails and nothing is reported.
    if (self->listener_ && self->GetPosition(x, y)) self->listener_->OnMoved(x, y);
    return FALSE;
}

gboolean GtkDialogWindow::OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* self = static_cast<GtkDialogWindow*>(data);
    if (event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) {
        // Only changes of the iconified bit are reported; other state changes such as maximising
        // pass without a call.
        self->iconified_ = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
        self->ReportActivation();
    }
    return FALSE;
}

void GtkDialogWindow::OnActiveNotify(GObject*, GParamSpec*, gpointer data) {
    static_cast<GtkDialogWindow*>(data)->ReportActivation();
}

void GtkDialogWindow::ReportActivation() {
    // Both paths, focus change and iconify change, report the pair together, so the listener
    // always gets the current active flag and iconified state at once.
    if (listener_) listener_->OnActivationChanged(gtk_window_is_active(GTK_WINDOW(window_)), iconified_);
}
