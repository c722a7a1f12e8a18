/*
 * Serves the launcher's page resources to the web view and runs that page in a dialog on the GLib
 * main loop for tests. Handle looks a key up in inlinePages first, then in the source tree, then
 * in the generated folder; AddToStartPageHead and AddProbeScript put a test's script into
 * inlinePages. PageDialog answers the page's ready handshake itself and records every other
 * command before passing it to onCommand. PageSteps runs its steps one timeout at a time and ends
 * the dialog with 2, while RunBounded ends a stuck modal loop with -99. PageEnvironment sets up
 * the display, a temporary home and the toolkit, and removes the home when it is destroyed.
 */
#include "shell/SourcePage.h"

#include <glib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// The page is read from disk on every call and the markup goes in just before "</head>", so a
// second call replaces the first call's markup rather than adding to it. The result is stored
// under the page's own key, so Handle serves it instead of the file.
bool SourceResources::AddToStartPageHead(const std::string& markup) {
    const std::string name = "Launcher/res/launcher.htm";
    std::ifstream file(root + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    std::string page = bytes.str();
    const std::size_t head = page.find("</head>");
    // This is checked only after reading, so a file that did not open or a page with no head
    // stores nothing and returns false.
    if (!file || head == std::string::npos) return false;
    page.insert(head, markup);
    inlinePages[name] = page;
    return true;
}

bool SourceResources::AddProbeScript(const std::string& script) {
    // The function wrapper keeps the script's vars out of the page's globals. The script is stored
    // before the tag goes into the head, so the tag's request finds it.
    inlinePages["Test/probe.js"] = "(function () {\n" + script + "})();\n";
    return AddToStartPageHead("<script src=\"vfs://Test/probe.js\"></script>\n");
}

UriSchemeResponse SourceResources::Handle(const std::string& uri) {
    UriSchemeResponse response;
    std::string key = uri.substr(std::string("vfs://").size());
    key = key.substr(0, key.find_first_of("?#"));
    std::string body;
    if (auto page = inlinePages.find(key); page != inlinePages.end()) {
        body = page->second;
    } else if (key.find("..") == std::string::npos) {
        std::ifstream file(root + "/" + key, std::ios::binary);
        // The generated folder is tried only when the source tree has no such file.
        if (!file) file.open(generatedRoot + "/" + key, std::ios::binary);
        if (!file) return response;
        std::ostringstream bytes;
        bytes << file.rdbuf();
        body = bytes.str();
    } else {
        return response;
    }
    response.found = true;
    response.body = std::make_shared<const std::string>(body);
    // Without a dot, rfind gives npos and npos + 1 wraps to 0, so the whole key is compared.
    // "launcher.htm" gives "htm", and anything that is not js or css is served as text/html.
    const std::string extension = key.substr(key.rfind('.') + 1);
    response.mimeType = extension == "js" ? "text/javascript" : extension == "css" ? "text/css" : "text/html";
    return response;
}

bool PageDialog::OnAppCommand(int code, const WideString& argument) {
    // The handshake is not recorded, so commands and onCommand see only the page's own commands.
    if (code == PageCommand::JavaScriptReady) {
        AnswerHandshake();
        return false;
    }
    commands.emplace_back(code, argument.Std());
    if (onCommand) onCommand(*this, code, argument);
    return false;
}

void PageDialog::OnDocumentComplete() {
    SetDocumentComplete();
    BeginHandshake();
}

bool PageDialog::OnInitDialog() {
    // A framed window has no drag strip. Otherwise the strip covers 690×24 at the top left.
    InitHtmlDialog(framed ? DragStrip{} : DragStrip{0, 0, 690, 24});
    SetClientSize(748, 589);
    return true;
}

WideStringVector Args(std::initializer_list<const char16_t*> texts) {
    WideStringVector arguments;
    for (const char16_t* text : texts) arguments.PushBack(WideString(text));
    return arguments;
}

namespace {

// This returns G_SOURCE_REMOVE, so it fires at most once, and -99 tells RunBounded that time ran
// out.
gboolean EndStuckDialog(gpointer dialog) {
    static_cast<CHtmlDialog*>(dialog)->EndDialog(-99);
    return G_SOURCE_REMOVE;
}

}  // namespace

void PageSteps::Start() { g_timeout_add(intervalMs_, &PageSteps::RunNext, this); }

int PageSteps::RunNext(void* self) {
    auto& run = *static_cast<PageSteps*>(self);
    // Each step schedules the next only after it has run, so steps never overlap. With 3 steps at
    // 300 ms, the dialog ends with 2 after four intervals plus the steps' own time.
    if (run.next_ < run.steps.size()) {
        run.steps[run.next_++]();
        g_timeout_add(run.intervalMs_, &PageSteps::RunNext, &run);
    } else {
        run.dialog_.EndDialog(2);
    }
    return G_SOURCE_REMOVE;
}

int RunBounded(CHtmlDialog& dialog, int boundMs) {
    const guint guard = g_timeout_add(static_cast<guint>(boundMs), &EndStuckDialog, &dialog);
    const int code = dialog.DoModal();
    // When the guard has fired, GLib has already removed its source, so it is removed here only
    // after an earlier end.
    if (code != -99) g_source_remove(guard);
    return code;
}

PageEnvironment::PageEnvironment(const std::string& display) {
    // A given display replaces DISPLAY. Without any display, the object keeps no home and a null
    // toolkit.
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    if (!std::getenv("DISPLAY")) return;
    // The web process's sandbox cannot start as root.
    if (geteuid() == 0) setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 1);
    // mkdtemp rewrites the X's in place, so the name must be a writable array.
    char home[] = "/tmp/webkitpage-XXXXXX";
    if (!mkdtemp(home)) return;
    home_ = home;
    for (const char* variable : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) setenv(variable, home, 1);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    // On a machine loaded with builds and other tests' servers, a display that has just
    // started has been seen to refuse the first connection: GTK is asked again.
    for (int attempt = 0; attempt < 3 && !toolkit_; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Up to three tries, 300 ms apart, stopping at the first toolkit that is created.
        toolkit_ = GtkToolkit::Create();
    }
}

PageEnvironment::~PageEnvironment() {
    // GTK is shut down before its home folder is deleted.
    toolkit_.reset();
    if (!home_.empty()) std::filesystem::remove_all(home_);
}
