#include "platform/gtk/GtkToolkit.h"

#include <algorithm>
#include <set>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/gtk/GtkDialogWindow.h"
#include "platform/gtk/GtkUserPrompt.h"

namespace {

struct SchemeHolder {
    std::shared_ptr<IUriSchemeHandler> handler;
};

void ReleaseBody(gpointer data) { delete static_cast<std::shared_ptr<const std::string>*>(data); }

// Every request is finished: with the bytes, or with an error.
void OnSchemeRequest(WebKitURISchemeRequest* request, gpointer data) {
    auto* holder = static_cast<SchemeHolder*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    UriSchemeResponse response = holder->handler->Handle(uri ? uri : "");
    if (!response.found || !response.body) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND,
                                            response.error.empty() ? "not found" : response.error.c_str());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // Each request reads its own stream over the shared immutable bytes.
    auto* keep = new std::shared_ptr<const std::string>(response.body);
    GBytes* bytes = g_bytes_new_with_free_func((*keep)->data(), (*keep)->size(), &ReleaseBody, keep);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* answer =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    if (!response.mimeType.empty()) webkit_uri_scheme_response_set_content_type(answer, response.mimeType.c_str());
    webkit_uri_scheme_request_finish_with_response(request, answer);
    g_object_unref(answer);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

void FreeHolder(gpointer data) { delete static_cast<SchemeHolder*>(data); }

// Room left around a dialog that had to be made smaller than it asked.
constexpr int kScreenMargin = 16;

// The work area of the monitor that holds the dialog's parent (else the dialog, else
// the first monitor); false when the display knows no monitor.
bool WorkAreaFor(GtkWindow* dialog, GdkRectangle& area) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(dialog));
    GtkWindow* parent = gtk_window_get_transient_for(dialog);
    GdkWindow* near = parent ? gtk_widget_get_window(GTK_WIDGET(parent)) : nullptr;
    if (!near) near = gtk_widget_get_window(GTK_WIDGET(dialog));
    GdkMonitor* monitor = near ? gdk_display_get_monitor_at_window(display, near) : nullptr;
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return false;
    gdk_monitor_get_workarea(monitor, &area);
    return area.width > 0 && area.height > 0;
}

// Every dialog of the toolkit (message boxes, the file chooser) keeps inside its
// monitor's work area, buttons included: GTK sizes its file chooser by the font and
// resizes it again once its contents are shown, 1096 pixels wide and taller than a
// screen of 800 x 600 where no size was saved. A largest size among the window's
// hints holds whatever size is asked later; the hook runs as each window is realized.
gboolean FitDialogIntoScreen(GSignalInvocationHint*, guint, const GValue* values, gpointer) {
    GObject* object = static_cast<GObject*>(g_value_get_object(&values[0]));
    if (!GTK_IS_DIALOG(object)) return TRUE;
    GtkWindow* dialog = GTK_WINDOW(object);
    GdkRectangle area{};
    if (!WorkAreaFor(dialog, area)) return TRUE;
    GdkGeometry largest{};
    largest.max_width = std::max(1, area.width - 2 * kScreenMargin);
    largest.max_height = std::max(1, area.height - 2 * kScreenMargin);
    gtk_window_set_geometry_hints(dialog, nullptr, &largest, GDK_HINT_MAX_SIZE);
    // Centred on its parent, GTK keeps it on the parent's monitor.
    if (gtk_window_get_transient_for(dialog)) gtk_window_set_position(dialog, GTK_WIN_POS_CENTER_ON_PARENT);
    return TRUE;
}

std::set<std::string>& RegisteredSchemes() {
    static std::set<std::string> schemes;
    return schemes;
}

}  // namespace

MessageBoxResult RunMessageDialog(const std::string& text, const std::string& caption, MessageBoxButtons buttons,
                                  MessageBoxIcon icon, const ButtonWords& words) {
    const GtkMessageType type = icon == MessageBoxIcon::Error     ? GTK_MESSAGE_ERROR
                                : icon == MessageBoxIcon::Warning ? GTK_MESSAGE_WARNING
                                : icon == MessageBoxIcon::Question ? GTK_MESSAGE_QUESTION
                                                                   : GTK_MESSAGE_INFO;
    const bool ownWords = !words.accept.empty() && !words.decline.empty() && buttons != MessageBoxButtons::Ok;
    const GtkButtonsType shown = ownWords                                  ? GTK_BUTTONS_NONE
                                 : buttons == MessageBoxButtons::Ok         ? GTK_BUTTONS_OK
                                 : buttons == MessageBoxButtons::OkCancel ? GTK_BUTTONS_OK_CANCEL
                                                                          : GTK_BUTTONS_YES_NO;
    GtkWidget* dialog = gtk_message_dialog_new(ActiveToplevel(), GTK_DIALOG_MODAL, type, shown, "%s", text.c_str());
    if (ownWords) {
        // In GTK's own order: the declining button first.
        const bool question = buttons == MessageBoxButtons::YesNo;
        gtk_dialog_add_button(GTK_DIALOG(dialog), words.decline.c_str(), question ? GTK_RESPONSE_NO : GTK_RESPONSE_CANCEL);
        gtk_dialog_add_button(GTK_DIALOG(dialog), words.accept.c_str(), question ? GTK_RESPONSE_YES : GTK_RESPONSE_OK);
    }
    gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
    const int answer = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    switch (answer) {
        case GTK_RESPONSE_YES: return MessageBoxResult::Yes;
        case GTK_RESPONSE_NO: return MessageBoxResult::No;
        case GTK_RESPONSE_OK: return MessageBoxResult::Ok;
        default: return buttons == MessageBoxButtons::YesNo ? MessageBoxResult::No : MessageBoxResult::Cancel;
    }
}

MessageBoxResult GtkMessageBox::Show(const std::string& text, const std::string& caption, MessageBoxButtons buttons,
                                     MessageBoxIcon icon) {
    return RunMessageDialog(text, caption, buttons, icon);
}

GtkToolkit::GtkToolkit() : prompts_(std::make_unique<GtkUserPrompt>()) {}

GtkToolkit::~GtkToolkit() = default;

std::unique_ptr<GtkToolkit> GtkToolkit::Create() {
    gtk_disable_setlocale();
    if (!gtk_init_check(nullptr, nullptr)) return nullptr;
    // Once per process, for every toolkit after it.
    static const gulong fitting = g_signal_add_emission_hook(g_signal_lookup("realize", GTK_TYPE_WIDGET), 0,
                                                             &FitDialogIntoScreen, nullptr, nullptr);
    (void)fitting;
    return std::unique_ptr<GtkToolkit>(new GtkToolkit());
}

IUserPrompt& GtkToolkit::Prompts() { return *prompts_; }

std::unique_ptr<IDialogWindow> GtkToolkit::CreateDialogWindow() { return std::make_unique<GtkDialogWindow>(); }

bool GtkToolkit::RegisterUriScheme(const std::string& scheme, std::shared_ptr<IUriSchemeHandler> handler) {
    // WebKit keeps a scheme's first handler for the life of the process.
    if (!handler || !RegisteredSchemes().insert(scheme).second) return false;
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), &OnSchemeRequest,
                                           new SchemeHolder{std::move(handler)}, &FreeHolder);
    // Local: web pages cannot reach it; CORS-enabled: the page's scripts can fetch from it.
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_local(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    return true;
}

bool GtkToolkit::OpenUri(const std::string& uri) {
    GError* error = nullptr;
    const bool opened = gtk_show_uri_on_window(nullptr, uri.c_str(), GDK_CURRENT_TIME, &error);
    if (error) g_error_free(error);
    return opened;
}
