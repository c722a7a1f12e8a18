#include "shell/html/HTMLViewer.h"

#include <string>
#include <utility>

#include "base/config/GlobalVar.h"
#include "shell/ProgramStarts.h"
#include "shell/html/PageCommands.h"
#include "shell/resources/StringIds.h"
#include "shell/resources/StringTable.h"

namespace {

constexpr int kInitialTitle = 172;
constexpr int kDragStripWidth = 300;
constexpr int kDragStripHeight = 301;
// The page's background (launcher.css), shown until its first frame.
constexpr unsigned kPageBackground = 0x1D1A16;

// The page's language, as the locale feature stores it.
Global::WString localization("localization");

// The page reads the player's stored language from its address and paints its first
// frame in it, before the start handshake brings the same choice as "Locale.OnLoad".
// Only a plain name travels: the setting is the player's file, and anything else is left
// to that event, which the page falls back from.
std::string WithPlayerLanguage(std::string startUrl) {
    if (localization.GetValue().Type() != Global::ValueType::text) return startUrl;
    const std::u16string locale = localization.GetWString().Std();
    if (locale.empty() || locale.size() > 16 || startUrl.find_first_of("?#") != std::string::npos) return startUrl;
    std::string query = "?locale=";
    for (const char16_t unit : locale) {
        const bool plain = (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
                           (unit >= u'0' && unit <= u'9') || unit == u'-' || unit == u'_';
        if (!plain) return startUrl;
        query += static_cast<char>(unit);
    }
    return startUrl + query;
}

WideStringVector Flags(bool first, bool second) {
    WideStringVector flags;
    flags.PushBack(WideString(first ? u"1" : u"0"));
    flags.PushBack(WideString(second ? u"1" : u"0"));
    return flags;
}

}  // namespace

HTMLViewer::HTMLViewer(IUiToolkit& toolkit, TimerHost* timers, WideString& result, std::string startUrl,
                       RefPtr<AppParams> params, std::string registryKey, RootStateFactory makeRoot)
    : CHtmlDialog(toolkit, timers, WithPlayerLanguage(std::move(startUrl)), std::move(registryKey)),
      timers_(timers),
      result_(result),
      params_(std::move(params)),
      makeRoot_(std::move(makeRoot)) {}

HTMLViewer::~HTMLViewer() {
    mapFile_.Reset();
    root_.Reset();
}

bool HTMLViewer::OnInitDialog() {
    // Without the hand-over a later start cannot raise this window; the launcher
    // itself still works, so it carries on.
    mapFile_ = LauncherMapFile::Create(this);

    bool hasWidth = false, hasHeight = false;
    DragStrip strip;
    strip.right = LoadResNumber(kDragStripWidth, hasWidth);
    strip.bottom = LoadResNumber(kDragStripHeight, hasHeight);
    if (!hasWidth || !hasHeight) strip = DragStrip{};
    Window().SetBackgroundColor(kPageBackground);
    if (!InitHtmlDialog(strip)) return false;

    ShowTitle();
    const int width = LoadResNumber(StringId::MainWindowWidth, hasWidth);
    const int height = LoadResNumber(StringId::MainWindowHeight, hasHeight);
    if (hasWidth && hasHeight) SetClientSize(width, height);
    borderless_ = Window().IsBorderless();
    return true;
}

void HTMLViewer::OnDocumentComplete() {
    SetDocumentComplete();
    root_ = makeRoot_ ? makeRoot_(*this) : RefPtr<IState>();
    BeginHandshake();
}

void HTMLViewer::OnHandshakeMissing() {
    LogPageTraffic("page", "did not answer AppReady");
    root_.Reset();
    EndDialog(1);
}

bool HTMLViewer::SendEvent(const WideString& name) { return SendEventArgs(name, WideStringVector()); }

bool HTMLViewer::SendEventArgs(const WideString& name, const WideStringVector& arguments) {
    LogPageTraffic("page event", String(name).Std());
    return View().SendEventArgs(name, arguments);
}

bool HTMLViewer::OnAppCommand(int code, const WideString& argument) {
    LogPageTraffic("page command", std::to_string(code));
    switch (code) {
    case PageCommand::JavaScriptReady:
        AnswerHandshake();
        break;
    case PageCommand::Exit:
        root_.Reset();
        if (params_) params_->demo.EndRun(params_->patchesDir);
        EndDialog(2);
        break;
    case PageCommand::SafeRestart:
        // The window ends once the restarted launcher's program has passed its check.
        restart_ = RestartLauncher(this, true, [this] {
            root_.Reset();
            EndDialog(2);
        });
        // Nothing to start, or no way to check it: nothing starts, and the window ends as it would.
        if (!restart_) {
            root_.Reset();
            EndDialog(2);
        }
        break;
    case PageCommand::Minimize:
        Window().Iconify();
        break;
    default:
        // Held for the call: the command may end the window and release the root.
        if (RefPtr<IState> root = root_) root->OnCommand(code, argument);
        break;
    }
    return false;
}

void HTMLViewer::FinishWithResult(const WideString& followUp) {
    result_ = followUp;
    root_.Reset();
    EndDialog(2);
}

void HTMLViewer::SetTitleVersion(const WideString& version) {
    titleVersion_ = version;
    ShowTitle();
}

void HTMLViewer::ShowTitle() {
    SetTitle(titleVersion_ ? FormatPlayerString(StringId::TitleWithVersion, {*titleVersion_})
                           : LoadPlayerString(kInitialTitle));
}

void HTMLViewer::OnActivate(bool active, bool minimised) {
    if (IsDocumentComplete()) SendEventArgs(WideString(u"OnWindowActiveStateChanged"), Flags(active, minimised));
}

void HTMLViewer::OnCancel() {
    if (!borderless_) SendEvent(WideString(u"App.OnCancel"));
}

void HTMLViewer::Present() { Window().Present(); }
