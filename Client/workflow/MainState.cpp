#include "workflow/MainState.h"

#include <cmath>
#include <string>

#include "base/io/Path.h"
#include "base/runtime/StrUtil.h"
#include "engine/torrent/TorrentSessionConfig.h"
#include "platform/posix/FileQueries.h"
#include "platform/process/ProcessSpawn.h"
#include "platform/process/ProgramsUser.h"
#include "shell/AppParams.h"
#include "shell/ProgramStarts.h"
#include "shell/html/PageCommands.h"
#include "workflow/StepCommands.h"
#include "workflow/WorkflowValues.h"

namespace {

WideStringVector OneArgument(const WideString& text) {
    WideStringVector arguments;
    arguments.PushBack(text);
    return arguments;
}

// The root's codes that put a new state in the main-flow slot.
bool StartsMainFlow(int code) {
    using namespace PageCommand;
    switch (code) {
    case Break:
    case LauncherUpdate:
    case FastCheckRun:
    case FullCheckRun:
    case GameSetReady:
    case VersionUpdate:
    case ProgressiveFullCheckRun:
    case ProgressiveMinimumCheckRun:
    case NewLauncher:
    case PatchesApplyManually:
        return true;
    default:
        return false;
    }
}

}  // namespace

RefPtr<MainState> MainState::Create(IMainWindow* window, const FeatureFactories& factories) {
    return RefPtr<MainState>(new MainState(window, factories));
}

MainState::MainState(IMainWindow* window, const FeatureFactories& factories)
    : window_(window), factories_(factories) {}

bool MainState::OnCommand(int code, const WideString& argument) {
    RefPtr<MainState> self(this);
    const bool agreed = PageCommand::StartsStep(code) && argument == WideString(PageCommand::kStopWork);
    if (!agreed) {
        const StepWork ended = *WorkEndedBy(code);
        if (ended != StepWork::None) {
            AskToStop(code, ended);
            return false;
        }
    }
    const WideString& passed = agreed ? WideString() : argument;
    if (MultiState::OnCommand(code, passed)) return true;
    return RootCommand(code, passed);
}

StepWork MainState::Work() const {
    const IState* main = GetChild(kMainFlowKey);
    return main ? main->Work() : StepWork::None;
}

std::optional<StepWork> MainState::WorkEndedBy(int code) const {
    const IState* main = GetChild(kMainFlowKey);
    if (!main || !PageCommand::StartsStep(code)) return StepWork::None;
    // The main-flow state's own step commands end what its current step does; a
    // command it does not take ends the whole state when the root replaces it.
    if (std::optional<StepWork> own = main->WorkEndedBy(code)) return own;
    return StartsMainFlow(code) ? main->Work() : StepWork::None;
}

void MainState::AskToStop(int code, StepWork work) {
    if (!window_) return;
    WideStringVector arguments;
    arguments.PushBack(StrUtil::Int64ToWide(code));
    arguments.PushBack(WideString(StepWorkName(work)));
    window_->SendEventArgs(WideString(u"Steps.OnAskToStop"), arguments);
}

bool MainState::RootCommand(int code, const WideString& argument) {
    using namespace PageCommand;
    switch (code) {
    case Break:
        SetChild(kMainFlowKey, nullptr);
        return true;
    case LocaleLoad:
        return StartFeature(kLocaleKey, factories_.locale, argument);
    case LocaleSetData:
        SetServerList(argument);
        return true;
    case ReserveDownloadChannel:
        ReserveChannel(argument);
        return true;
    case PrefsLoad:
        return StartFeature(kPrefsKey, factories_.prefs, argument);
    case LauncherUpdate:
        return StartFeature(kMainFlowKey, factories_.launcherUpdate, argument);
    case RunNewLauncher:
        EndWithRestart(false);
        return true;
    case FastCheckRun:
        return StartFeature(kMainFlowKey, factories_.fastCheck, argument);
    case FullCheckRun:
        return StartContainer(factories_.versionRepair, code, argument);
    case GameSetReady:
        return StartFeature(kMainFlowKey, factories_.game, argument);
    case VersionUpdate:
    // A patch from a folder wherever the update road's step has gone: the road's
    // container is made for it.
    case PatchesApplyManually:
        return StartContainer(factories_.versionUpdate, code, argument);
    case ProgressiveFullCheckRun:
        Workflow::MinimumCheck() = false;
        return StartContainer(factories_.versionRepair, code, argument);
    case ProgressiveMinimumCheckRun:
        Workflow::MinimumCheck() = true;
        return StartContainer(factories_.versionRepair, code, argument);
    case Restart:
        EndWithRestart(true);
        return true;
    case PageCommand::OpenFirewallSettings:
        return OpenFirewallSettings();
    case NewLauncher:
        return StartContainer(factories_.launcherDownload, code, argument);
    case FrameLoad:
        if (window_) window_->SendEventArgs(WideString(u"Launcher.OnFrameLoad"), OneArgument(argument));
        return false;
    case PageCommand::SetLogin:
        return SetLogin(argument);
    case DemoAskForFullVersion:
        return AskForFullVersion();
    case DemoDownloadFullVersion:
        return StartFullVersionDownload();
    case DemoDownloadFullCancel:
        return CancelFullVersionDownload();
    default:
        return false;
    }
}

bool MainState::StartFeature(int key, const FeatureFactory& factory, const WideString& argument) {
    // The previous state goes first, so its destructor has stopped its work before
    // anything of the new one exists.
    SetChild(key, nullptr);
    if (key == kMainFlowKey) mainFlowContainer_ = {};
    if (!factory) return false;
    FeatureStart feature = factory(window_);
    if (!feature.state) return false;
    SetChild(key, feature.state.Get());
    return feature.start ? feature.start(argument) : true;
}

bool MainState::StartContainer(const FeatureFactory& factory, int code, const WideString& argument) {
    // A container of this kind in the slot has just been offered the command and
    // could not start its step; it has told the page, and a second container would
    // only fail and tell it again.
    IState* current = GetChild(kMainFlowKey);
    if (current && current == mainFlowContainer_.state && mainFlowContainer_.factory == &factory) return false;
    SetChild(kMainFlowKey, nullptr);
    mainFlowContainer_ = {};
    if (!factory) return false;
    FeatureStart container = factory(window_);
    if (!container.state) return false;
    RefPtr<IState> state = container.state;
    SetChild(kMainFlowKey, state.Get());
    mainFlowContainer_ = {&factory, state.Get()};
    return state->OnCommand(code, argument);
}

void MainState::EndWithRestart(bool inPlace) {
    // The window ends once the launcher to start has passed its check.
    const auto end = [window = window_] {
        if (window) window->EndDialog(2);
    };
    restart_ = RestartLauncher(window_, inPlace, end);
    // Nothing to start, or no way to check it: nothing starts, and the window ends as it would.
    if (!restart_) end();
}

void MainState::SetServerList(const WideString& argument) {
    StringVector pieces;
    StrUtil::Split(String(argument), String("|"), pieces);
    if (pieces.Size() < 2) return;
    Workflow::ChnServerList().isChn = StrUtil::ParseBool(pieces[0].CStr());
    Workflow::ChnServerList().srvlistUrl = pieces[1];
}

void MainState::ReserveChannel(const WideString& argument) {
    StringVector pieces;
    StrUtil::Split(String(argument), String(":"), pieces);
    if (pieces.Size() == 0) return;
    float value = 0.0f;
    if (StrUtil::ParseBool(pieces[0].CStr())) {
        bool ok = true;
        value = pieces.Size() < 2 ? 200.0f : StrUtil::ParseFloat(pieces[1].CStr(), &ok);
        // The speed comes from the page: an unreadable, negative or non-finite one
        // reserves nothing, a huge one is held where the byte rate still fits.
        if (!ok || !std::isfinite(value) || value < 0.0f) value = 0.0f;
        if (value > kMaxChannelKBps) value = kMaxChannelKBps;
    }
    Workflow::RequestedChannel() = value;
}

bool MainState::OpenFirewallSettings() {
    // No desktop shares one firewall panel; firewalld's own tool is the common one.
    const std::string tool = FindExecutableInPath("firewall-config");
    SpawnRequest request{tool, {tool}, ""};
    // A window on the player's display: never root's.
    if (!tool.empty() && ForThePlayer(request) && StartDetached(request)) return true;
    // Without it the player is told which ports the system's firewall must admit.
    const TorrentSessionConfig listening;
    WideStringVector ports;
    ports.PushBack(StrUtil::Int64ToWide(listening.listenPortFirst));
    ports.PushBack(StrUtil::Int64ToWide(listening.listenPortLast));
    if (window_) window_->SendEventArgs(WideString(u"Launcher.OnFirewallSettingsMissing"), ports);
    return false;
}

bool MainState::SetLogin(const WideString& login) {
    // The settings file is line-based: a line break or NUL in a login from the page
    // would write keys of its own.
    WideString clean;
    for (std::size_t i = 0; i < login.Length(); ++i)
        if (login[i] != u'\r' && login[i] != u'\n' && login[i] != u'\0') clean.Append(login[i]);
    if (AppParams* params = GetAppParams()) {
        params->login = clean;
        params->SaveLogin();
    }
    if (window_) window_->SendEventArgs(WideString(u"Launcher.SetLogin"), OneArgument(clean));
    return true;
}

bool MainState::AskForFullVersion() {
    const AppParams* params = GetAppParams();
    if (!params || !params->demo.IsDemo()) return false;
    if (window_) window_->SendEvent(WideString(u"App.AskForFullVersion"));
    return true;
}

bool MainState::StartFullVersionDownload() {
    AppParams* params = GetAppParams();
    if (!params || !params->demo.BeginFetch()) return false;
    if (window_) window_->SendEvent(WideString(u"App.DemoDownloadFullVersion"));
    return true;
}

bool MainState::CancelFullVersionDownload() {
    AppParams* params = GetAppParams();
    if (!params || !params->demo.CancelFetch()) return false;
    if (window_) window_->SendEvent(WideString(u"App.DoExit"));
    return true;
}
