/*
 * Wraps one WebKit web view and its user content manager. Messages posted to the "app" handler,
 * load progress, navigation requests, alert and confirm dialogs, crashes and context menus arrive
 * as signals and go to the listener; calls into the page go through CallFunction, which runs one
 * fixed script with the function name and JSON text as parameters. Outstanding calls share one
 * cancellable, which the destructor cancels so their completions report nothing. loadFailed_ keeps
 * a failed load from also being reported as finished.
 */
#include "platform/gtk/GtkPageView.h"

#include <memory>
#include <utility>

#include <webkit2/webkit2.h>

namespace {

// Runs in the page. The arguments come in as data: the function's name and a JSON
// array of its arguments. Array arguments answer toArray(), which the pages call on
// what they receive.
constexpr char kCallBody[] =
    "const f = globalThis[n];"
    "if (typeof f !== 'function') throw new TypeError(n + ' is not a function');"
    "const args = JSON.parse(a);"
    "for (const x of args) if (Array.isArray(x))"
    "  Object.defineProperty(x, 'toArray', { value: function () { return this; } });"
    "f.apply(globalThis, args);";

// Heap-allocated per call and held by the asynchronous operation until OnCallFinished takes it
// back.
struct PendingCall {
    IPageView::ScriptCallDone done;
};

void OnCallFinished(GObject* source, GAsyncResult* result, gpointer data) {
    // Taken into a unique_ptr at once, so the record is freed on every path, a cancelled call
    // included.
    std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
    // The function's return value is not used; only success or the error text reaches the
    // callback.
    if (value) g_object_unref(value);
    // A cancelled call belongs to a view that is gone; nobody waits for it.
    const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    // On failure the callback gets false and WebKit's message; on success, true and an empty
    // string.
    if (!cancelled && call->done) call->done(error == nullptr, error ? error->message : "");
    if (error) g_error_free(error);
}

bool IsCancelledLoad(const GError* error) {
    // Both come from a load that was cut short rather than one that failed: by a newer load, or by
    // a navigation ignored in OnDecidePolicy.
    return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
           g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
}

}  // namespace

GtkPageView::GtkPageView() {
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    // The view takes its own reference to the manager; this one is kept until the destructor,
    // which also needs it to disconnect the message handler.
    contentManager_ = G_OBJECT(manager);
    widget_ = webkit_web_view_new_with_user_content_manager(manager);
    // Sinking keeps the widget alive until this destructor, even after the dialog window
    // containing it is destroyed.
    g_object_ref_sink(widget_);
    // One cancellable serves every call made through CallFunction.
    cancellable_ = g_cancellable_new();

    WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(widget_));
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    // No inspector, and script may not open windows on its own.
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    // The page is a small document: drawn on the processor it shows sooner, since the
    // web process then sets up no GL compositing (on software GL that costs most of a
    // second), and it looks the same on every driver.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // Files dropped on the window must not navigate it.
    gtk_drag_dest_unset(widget_);

    // Connected before the handler is registered, as WebKit asks.
    g_signal_connect(manager, "script-message-received::app", G_CALLBACK(&GtkPageView::OnScriptMessageSignal), this);
    // A page posts with window.webkit.messageHandlers.app.postMessage, and each message arrives in
    // OnScriptMessageSignal.
    webkit_user_content_manager_register_script_message_handler(manager, "app");

    g_signal_connect(widget_, "load-changed", G_CALLBACK(&GtkPageView::OnLoadChanged), this);
    g_signal_connect(widget_, "load-failed", G_CALLBACK(&GtkPageView::OnLoadFailedSignal), this);
    g_signal_connect(widget_, "web-process-terminated", G_CALLBACK(&GtkPageView::OnWebProcessTerminated), this);
    g_signal_connect(widget_, "decide-policy", G_CALLBACK(&GtkPageView::OnDecidePolicy), this);
    g_signal_connect(widget_, "script-dialog", G_CALLBACK(&GtkPageView::OnScriptDialogSignal), this);
    g_signal_connect(widget_, "context-menu", G_CALLBACK(&GtkPageView::OnContextMenu), this);
    g_signal_connect(widget_, "button-press-event", G_CALLBACK(&GtkPageView::OnButtonPress), this);
}

GtkPageView::~GtkPageView() {
    // Cancelled first, so pending calls finish with G_IO_ERROR_CANCELLED and skip callbacks whose
    // objects may already be gone.
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    // Disconnected before the unrefs: should anything else still hold the view or manager, later
    // signals must not reach this destroyed object.
    g_signal_handlers_disconnect_by_data(widget_, this);
    g_signal_handlers_disconnect_by_data(contentManager_, this);
    g_object_unref(widget_);
    g_object_unref(contentManager_);
}

void GtkPageView::Navigate(const std::string& uri) {
    // Cleared so that an earlier failure cannot hide this load's finish.
    loadFailed_ = false;
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(widget_), uri.c_str());
}

void GtkPageView::SetBackgroundColor(unsigned rgb) {
    // Splits 0xRRGGBB into fractions: 0x336699 gives red 51/255 = 0.2, green 102/255 = 0.4, blue
    // 153/255 = 0.6, fully opaque.
    const GdkRGBA color{((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, 1.0};
    webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(widget_), &color);
}

void GtkPageView::CallFunction(const std::string& function, const std::string& jsonArguments,
                               ScriptCallDone done) {
    // GVariant strings must be valid UTF-8, so bad text is refused before any variant is built,
    // and the callback hears of it at once.
    if (!g_utf8_validate(function.data(), static_cast<gssize>(function.size()), nullptr) ||
        !g_utf8_validate(jsonArguments.data(), static_cast<gssize>(jsonArguments.size()), nullptr)) {
        if (done) done(false, "the call's text is not UTF-8");
        return;
    }
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    // The keys "n" and "a" become the parameters n and a of kCallBody, so the name and JSON reach
    // the page as data and are never spliced into script source.
    g_variant_builder_add(&builder, "{sv}", "n", g_variant_new_string(function.c_str()));
    g_variant_builder_add(&builder, "{sv}", "a",
                          g_variant_new_take_string(g_strndup(jsonArguments.data(), jsonArguments.size())));
    // Released in OnCallFinished, which runs once for each started call, cancelled or not.
    auto* call = new PendingCall{std::move(done)};
    // The floating variant from g_variant_builder_end is consumed by the call; the null world name
    // and source URI run the body in the page's default world.
    webkit_web_view_call_async_javascript_function(WEBKIT_WEB_VIEW(widget_), kCallBody, -1,
                                                   g_variant_builder_end(&builder), nullptr, nullptr, cancellable_,
                                                   &OnCallFinished, call);
}

void GtkPageView::OnLoadChanged(GtkWidget* widget, int event, gpointer data) {
    auto* self = static_cast<GtkPageView*>(data);
    // Set by a failure and cleared when a load starts, the flag keeps the FINISHED event WebKit
    // sends after a failure from being reported as success.
    if (event == WEBKIT_LOAD_STARTED) self->loadFailed_ = false;
    if (event != WEBKIT_LOAD_FINISHED || self->loadFailed_ || !self->listener_) return;
    const char* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(widget));
    self->listener_->OnLoadFinished(uri ? uri : "");
}

gboolean GtkPageView::OnLoadFailedSignal(GtkWidget*, int, const char* uri, GError* error, gpointer data) {
    auto* self = static_cast<GtkPageView*>(data);
    // Cut-short loads are neither recorded nor reported; FALSE lets WebKit's default handling of
    // the failure run.
    if (IsCancelledLoad(error)) return FALSE;
    self->loadFailed_ = true;
    if (self->listener_) self->listener_->OnLoadFailed(uri ? uri : "", error ? error->message : "");
    return FALSE;
}

void GtkPageView::OnWebProcessTerminated(GtkWidget*, int, gpointer data) {
    auto* self = static_cast<GtkPageView*>(data);
    if (self->listener_) self->listener_->OnWebProcessCrashed();
}

gboolean GtkPageView::OnDecidePolicy(GtkWidget*, GObject* decision, int type, gpointer data) {
    auto* self = static_cast<GtkPageView*>(data);
    // Only navigations and new-window requests go to the listener; every other decision is left to
    // WebKit.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    // A true answer means the listener has taken the URI: the navigation is ignored and TRUE stops
    // WebKit deciding again; otherwise WebKit's default applies.
    if (!uri || !self->listener_ || !self->listener_->OnNavigationRequest(uri)) return FALSE;
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    return TRUE;
}

void GtkPageView::OnScriptMessageSignal(GObject*, gpointer result, gpointer data) {
    auto* self = static_cast<GtkPageView*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(static_cast<WebKitJavascriptResult*>(result));
    // Whatever the page posted is converted to text; the string is freed here whether or not a
    // listener took it.
    char* text = value ? jsc_value_to_string(value) : nullptr;
    if (text && self->listener_) self->listener_->OnScriptMessage(text);
    g_free(text);
}

gboolean GtkPageView::OnScriptDialogSignal(GtkWidget*, gpointer data, gpointer selfData) {
    auto* self = static_cast<GtkPageView*>(selfData);
    auto* dialog = static_cast<WebKitScriptDialog*>(data);
    const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
    // Prompts, before-unload dialogs, and every dialog when no listener is set, go to WebKit's own
    // handling.
    if (!self->listener_ || (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM)) return FALSE;
    const char* message = webkit_script_dialog_get_message(dialog);
    const ScriptDialogKind kind = type == WEBKIT_SCRIPT_DIALOG_ALERT ? ScriptDialogKind::Alert : ScriptDialogKind::Confirm;
    const bool confirmed = self->listener_->OnScriptDialog(kind, message ? message : "");
    // Only a confirm carries an answer back; an alert's result is ignored. TRUE tells WebKit the
    // dialog has been handled.
    if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM) webkit_script_dialog_confirm_set_confirmed(dialog, confirmed);
    return TRUE;
}

gboolean GtkPageView::OnContextMenu(GtkWidget*, GObject* menuObject, GdkEvent*, gpointer, gpointer) {
    // No browser navigation from the menu: a reload would leave a page that never
    // hears "AppReady" again.
    WebKitContextMenu* menu = WEBKIT_CONTEXT_MENU(menuObject);
    // Walked over a copy, since removing an item changes the menu's own list.
    GList* items = g_list_copy(webkit_context_menu_get_items(menu));
    for (GList* node = items; node; node = node->next) {
        auto* item = static_cast<WebKitContextMenuItem*>(node->data);
        switch (webkit_context_menu_item_get_stock_action(item)) {
            case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
            case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
            case WEBKIT_CONTEXT_MENU_ACTION_STOP:
            case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
            case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
                webkit_context_menu_remove(menu, item);
                break;
            default:
                break;
        }
    }
    g_list_free(items);
    // A menu left empty is not shown at all: TRUE cancels it.
    return webkit_context_menu_get_n_items(menu) == 0;
}

gboolean GtkPageView::OnButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<GtkPageView*>(data);
    // Only a single press of the first button can start a drag; double and triple clicks have
    // other event types and reach the page.
    if (event->type != GDK_BUTTON_PRESS || event->button != 1) return FALSE;
    // The strip is tested in widget coordinates; the move drag below takes root (screen)
    // coordinates.
    if (!InDragStrip(self->strip_, static_cast<int>(event->x), static_cast<int>(event->y))) return FALSE;
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    if (!GTK_IS_WINDOW(top)) return FALSE;
    gtk_window_begin_move_drag(GTK_WINDOW(top), static_cast<int>(event->button), static_cast<int>(event->x_root),
                               static_cast<int>(event->y_root), event->time);
    // TRUE keeps the press from the page, so a press on the strip does not also act on its
    // content.
    return TRUE;
}
