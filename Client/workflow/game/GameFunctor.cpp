/*
 * Starts the game and the payment updater only after CheckedStart has checked each program's file,
 * and reports to the GameView. Run saves the login and begins the game's check; its success
 * callback runs StartGame, which builds the spawn request for the player and then either spawns
 * the game plainly or hands it to StartMonitored. A monitored start keeps the process in
 * pendingGame_ with a timer whose ticks read the status word or the exit status until EndMonitor
 * reports the run or an error code. IsStartPending refuses a second Run meanwhile.
 */
#include "workflow/game/GameFunctor.h"

#include "base/io/Path.h"
#include "base/runtime/StrUtil.h"
#include "platform/ipc/SharedStatusWord.h"
#include "platform/posix/FileQueries.h"
#include "platform/process/ProgramsUser.h"
#include "shell/resources/StringIds.h"
#include "shell/resources/StringTable.h"
#include "workflow/Settings.h"
#include "workflow/WorkflowValues.h"
#include "workflow/game/GameLaunch.h"
#include "workflow/game/PaymentUpdater.h"
#include "workflow/game/ProjectId.h"

namespace {

// The codes of "Game.OnStartError" that are not the game's own.
constexpr int kNotStarted = -2;
// Reported when the game ended by a crash before the monitor learnt its status.
constexpr int kCrashed = -1;
// Reported when the game's file differs from what the version file lists.
constexpr int kNotListed = -3;

constexpr char kVersionPack[] = "../data/Packs/Version.pak";

}  // namespace

GameFunctor::Options GameFunctor::Options::FromStringTable() {
    Options options;
    // Only the exact text "false" turns the monitored start on. Any other entry, an empty one
    // included, leaves it off, whatever the struct's default says.
    options.monitoredStart = LoadResString(StringId::MonitoredStartSwitch).View() == u"false";
    return options;
}

RefPtr<GameFunctor> GameFunctor::Create(GameView* view, Options options) {
    if (!view) return nullptr;
    return RefPtr<GameFunctor>(new GameFunctor(view, std::move(options)));
}

GameFunctor::GameFunctor(GameView* view, Options options) : view_(view), options_(std::move(options)) {
    if (options_.binFolder.empty()) {
        // The current folder, however long its path.
        Posix::FileErrorOr<std::string> current = Posix::ResolvedPath(".");
        if (current.Ok()) options_.binFolder = std::move(*current);
    }
    // LoadProjectId reads the version pack under binFolder, so it must run after the folder lookup
    // above.
    LoadProjectId();
    LoadInstalledVersion();
}

GameFunctor::~GameFunctor() {
    EndHubLink();
    if (hubTimer_) hubTimer_->Stop();
    // A pending start is no longer watched; the game itself runs on.
    if (monitorTimer_) monitorTimer_->Stop();
}

void GameFunctor::LoadProjectId() {
    // A project id that is already set is never replaced, and an id of 0 read from the pack leaves
    // the setting untouched.
    if (Settings::vantry_project_id.GetInt() != 0) return;
    const int id = ReadProjectId(Path::JoinGeneric(String(options_.binFolder.c_str()), String(kVersionPack)));
    if (id != 0) Settings::vantry_project_id.SetInt(id);
}

void GameFunctor::LoadInstalledVersion() {
    AppParams* params = GetAppParams();
    RefPtr<Game::IGameVersion> version = params ? params->GetGameVersion() : RefPtr<Game::IGameVersion>();
    if (!version) return;
    versionText_ = String(version->GetVersion());
    for (const RefPtr<Game::GameFolder>& folder : version->GetFolders()) {
        for (const RefPtr<Game::GameFolder::Content>& content : folder->contents)
            if (content->Flags() & Game::kMinimalSet) ++requiredCount_;
    }
}

bool GameFunctor::Ready() {
    view_->OnEpayCheck();
    return true;
}

ProgramCheck::Request GameFunctor::CheckOfProgram(const std::string& name) const {
    const String path = Path::JoinGeneric(String(options_.binFolder.c_str()), String(name.c_str()));
    // Gives the name as the version file lists it: "game" becomes "bin/game".
    const String listedAs(("bin/" + name).c_str());
    // Without app parameters there is no version file to consult, so the request holds only the
    // file and its listed name.
    if (const AppParams* params = GetAppParams()) return StartOfProgram(*params, path, listedAs);
    ProgramCheck::Request unlisted;
    unlisted.files.push_back({path, listedAs});
    return unlisted;
}

bool GameFunctor::StartPaymentUpdater() {
    // The game's start waits for the updater's check: the page sends it on "Game.OnReady".
    const std::string updater = PaymentUpdater::Prepare(options_.binFolder);
    // An empty path from Prepare, or a check that cannot begin, skips the updater and reports
    // ready at once. Both callbacks also end in OnReady, so every path reaches it.
    if (!updater.empty()) {
        updaterCheck_ = CheckedStart::Begin(
            view_->Window(), CheckOfProgram(PaymentUpdater::kProgram),
            [this, updater](const ProgramCheck::Verdict&) {
                PaymentUpdater::Launch(updater);
                view_->OnReady();
            },
            [this](const ProgramCheck::Verdict& verdict) {
                TellProgramDiffers(view_->Window(), verdict.file);
                view_->OnReady();
            });
        if (updaterCheck_) return true;
    }
    view_->OnReady();
    return true;
}

bool GameFunctor::Run(const WideString& login, const WideString& password, const WideString& key) {
    // A second Run while a check or a monitored start is pending is refused without any page
    // event.
    if (IsStartPending()) return false;
    WideString savedLogin = login;
    if (AppParams* params = GetAppParams()) {
        params->login = login;
        params->SaveLogin();
        savedLogin = params->login;  // without the line breaks the settings file cannot hold
    }
    const std::string executable = StrUtil::ToNarrow(LoadResString(StringId::GameExecutable)).Std();
    gameCheck_ = CheckedStart::Begin(
        view_->Window(), CheckOfProgram(executable),
        [this, savedLogin, password, key](const ProgramCheck::Verdict&) {
            // A nonzero code goes to the page as the start error. A code of 0 means StartGame has
            // already sent OnRun or OnPreRun.
            if (const int code = StartGame(savedLogin, password, key)) view_->OnStartError(code);
        },
        [this](const ProgramCheck::Verdict& verdict) {
            view_->OnStartError(kNotListed);
            TellProgramDiffers(view_->Window(), verdict.file);
        });
    if (gameCheck_) return true;
    // The check could not even begin, so the page hears kNotStarted (-2).
    view_->OnStartError(kNotStarted);
    return false;
}

int GameFunctor::StartGame(const WideString& login, const WideString& password, const WideString& key) {
    GameLaunch::Input input;
    input.binFolder = options_.binFolder;
    input.executable = LoadResString(StringId::GameExecutable);
    input.login = login;
    input.password = password;
    input.key = key;
    // The vantry digit is set only in the progressive-download mode. Whether the hub started the
    // launcher is asked only when a hub link exists.
    if (Workflow::ProgressiveDownload()) {
        const bool linked = HasHubLink();
        input.vantry =
            GameLaunch::VantryDigit(Settings::fakeVantry.GetBool(), linked, linked && GameLaunch::LauncherStartedByHub());
    }
    SpawnRequest request = GameLaunch::BuildRequest(input);
    // The game is the player's, whoever runs the launcher.
    if (!ForThePlayer(request)) return kNotStarted;
    if (options_.monitoredStart) return StartMonitored(request);

    ProcessHandle game = SpawnChild(request);
    if (!game.IsValid()) return kNotStarted;
    SetLastGameProcess(ShareGameProcess(std::move(game)));
    view_->OnRun();
    return 0;
}

int GameFunctor::StartMonitored(const SpawnRequest& request) {
    RefPtr<ITimer> timer = view_->CreateTimer();
    if (!timer) return kNotStarted;
    timer->OnTick.Connect<&GameFunctor::OnMonitorTick>(this);
    // A word left by an earlier game would read as this one's status. Another user's
    // stays (theirs may be starting): the first tick then finds it and tells the start
    // as not watchable.
    RemoveSharedStatusWord(options_.statusWordName, ThePlayersUid());
    // The timer runs before the game does, so a game that starts is always watched.
    if (!timer->Start(kMonitorTickMs)) return kNotStarted;
    ProcessHandle game = SpawnChild(request);
    // The timer is already running but not yet kept in monitorTimer_, so it is stopped here or
    // nothing else would stop it.
    if (!game.IsValid()) {
        timer->Stop();
        return kNotStarted;
    }
    pendingGame_ = ShareGameProcess(std::move(game));
    SetLastGameProcess(pendingGame_);
    monitorTimer_ = timer;
    view_->OnPreRun();
    return 0;
}

bool GameFunctor::OnMonitorTick(std::int64_t) {
    // With no pending game the outcome has already been reported, so a late tick does nothing.
    if (!pendingGame_) return true;
    switch (pendingGame_->Poll()) {
    case ProcessState::Running: {
        std::int32_t status = 0;
        switch (ReadSharedStatusWord(options_.statusWordName, status, ThePlayersUid())) {
        case StatusWordRead::Missing:
        case StatusWordRead::NotWritten:
            return true;  // not yet: the next tick looks again
        case StatusWordRead::Read:
            EndMonitor(status);
            return true;
        case StatusWordRead::Failed:
        case StatusWordRead::Foreign:  // whatever it says, another user wrote it
            EndMonitor(kNotStarted);
            return true;
        }
        return true;
    }
    case ProcessState::Ended: {
        const ExitStatus* ended = pendingGame_->EndedStatus();
        // An exit before any status word is read becomes the start's result. Exit 0 leads to
        // OnRun, exit 3 to start error 3, a crash to -1, and a missing exit status to -2.
        EndMonitor(!ended ? kNotStarted : ended->IsCrash() ? kCrashed : ended->value);
        return true;
    }
    case ProcessState::Failed:
        EndMonitor(kNotStarted);
        return true;
    }
    return true;
}

void GameFunctor::EndMonitor(int code) {
    // pendingGame_ is cleared before the view is told, so IsStartPending no longer counts this
    // start inside the view's handlers.
    pendingGame_ = nullptr;
    // monitorTimer_ is always set here: EndMonitor runs only from a tick with a pending game, and
    // StartMonitored sets the game and the timer together.
    monitorTimer_->Stop();
    monitorTimer_ = nullptr;
    if (code == 0) {
        view_->OnRun();
    } else {
        view_->OnStartError(code);
    }
}
