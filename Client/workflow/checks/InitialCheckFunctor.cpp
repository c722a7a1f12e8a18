#include "workflow/checks/InitialCheckFunctor.h"

#include <optional>

#include "base/io/Path.h"
#include "base/runtime/StrUtil.h"
#include "platform/posix/FileQueries.h"
#include "platform/process/ProcessInfo.h"
#include "shell/InstallationLock.h"
#include "shell/LauncherConfig.h"
#include "shell/LeftPatchPlan.h"
#include "shell/resources/StringIds.h"
#include "shell/resources/StringTable.h"
#include "workflow/VersionCompare.h"
#include "workflow/launcherupdate/DownloadedLauncher.h"
#include "workflow/launcherupdate/DownloadedLauncherCheck.h"
#include "workflow/launcherupdate/ReinstallMark.h"
#include "workflow/launcherupdate/UpdateFolders.h"
#include "workflow/patches/MultiPatch.h"

RefPtr<InitialCheckFunctor> InitialCheckFunctor::Create(InitialCheckView* view, AppParams* params) {
    if (!params) return nullptr;
    RefPtr<Game::IGameVersion> version = params->GetGameVersion();
    return Create(view, params, version.Get());
}

RefPtr<InitialCheckFunctor> InitialCheckFunctor::Create(InitialCheckView* view, AppParams* params,
                                                        Game::IGameVersion* version) {
    if (!view || !params || params->launcherCfgPath.IsEmpty()) return nullptr;
    RefPtr<InitialCheckFunctor> check(new InitialCheckFunctor(view, params, version));
    // An applier at work may be in the middle of replacing the version file: the step
    // waits for it before it looks.
    if (!version && CurrentInstallationLock() != InstallationLockState::HeldByApplier) {
        check->TellUnfinishedInstall();
        view->OnNeedRepair();
        return nullptr;
    }
    return check;
}

InitialCheckFactory InitialCheckFunctor::DefaultFactory() {
    return [](IMainWindow* window) -> RefPtr<IInitialCheckFunctor> {
        RefPtr<InitialCheckView> view(new InitialCheckView(window));
        return Create(view.Get(), GetAppParams());
    };
}

InitialCheckFunctor::~InitialCheckFunctor() {
    if (applierWait_) applierWait_->Stop();
    EndCheck();
}

bool InitialCheckFunctor::Run() {
    // A check or a wait under way goes on; its outcome is still to come.
    if (client_ || applierWait_) return true;
    if (!WaitForApplier()) AfterApplier(false);
    return true;
}

bool InitialCheckFunctor::WaitForApplier() {
    if (CurrentInstallationLock() != InstallationLockState::HeldByApplier || RetakeInstallationLock()) return false;
    RefPtr<ITimer> timer = view_->CreateTimer();
    // Without a timer nobody could see the lock go: the road goes on, and the plan stays.
    if (!timer) return false;
    timer->OnTick.Connect<&InitialCheckFunctor::OnApplierWaitTick>(this);
    if (!timer->Start(kApplierWaitTickMs)) return false;
    applierWait_ = timer;
    view_->OnInstallInProgress();
    return true;
}

bool InitialCheckFunctor::OnApplierWaitTick(std::int64_t) {
    if (!RetakeInstallationLock()) return true;
    RefPtr<InitialCheckFunctor> self(this);
    applierWait_->Stop();
    applierWait_ = nullptr;
    AfterApplier(true);
    return true;
}

void InitialCheckFunctor::AfterApplier(bool waited) {
    if (waited) {
        // What the applier left: its plan when it stopped, the version it brought the game to.
        TakeLeftPatchPlan(*params_);
        params_->ForgetGameVersion();
        version_ = params_->GetGameVersion();
    }
    if (TellReinstall()) return;
    TellUnfinishedInstall();
    if (!version_) {
        view_->OnNeedRepair();
        return;
    }
    planPath_ = WideString(Path::JoinGeneric(String(params_->patchesDir), String(LoadResString(StringId::PatchPlanName))));
    if (!StartCheck()) OnChainFailed();
}

bool InitialCheckFunctor::TellReinstall() {
    const ReinstallMark mark = ReadReinstallMark(StrUtil::ToNarrow(params_->gameRoot).Std(), ".");
    if (!mark.present) return false;
    unfinishedReinstall_ = mark.unfinished;
    if (unfinishedReinstall_.empty()) view_->OnReinstalled();
    else view_->OnReinstallUnfinished();
    return true;
}

void InitialCheckFunctor::TellUnfinishedInstall() {
    const RefPtr<MultiPatch> plan = MultiPatch::Read(params_->leftPlan);
    if (!plan || plan->items.Empty()) return;
    const WideString installed = version_ ? version_->GetVersion() : WideString();
    // The applier removes the plan only once it has applied it all; a plan whose last
    // version the game has reached was applied all the same.
    const String last(plan->items.Back().version);
    if (!installed.IsEmpty() && CompareVersions(String(installed), last) >= 0) return;
    view_->OnUnfinishedInstall(installed, ApplierLog());
}

WideString InitialCheckFunctor::ApplierLog() const {
    const Posix::FileErrorOr<std::string> root = Posix::ResolvedPath(String(params_->gameRoot).Std());
    if (!root.Ok()) return WideString();
    const String name = Path::ReplaceExtension(String(LoadResString(StringId::PatchApplier)), "log");
    const String logs = Path::JoinGeneric(String(root->c_str()), "Personal/Logs");
    const String log = Path::JoinGeneric(logs, name);
    return Posix::IsRegularFile(log.Std(), Posix::Links::Refuse) ? WideString(log) : WideString();
}

bool InitialCheckFunctor::FinishReinstall() {
    if (unfinishedReinstall_.empty() || client_ || applierWait_) return false;
    // A check under way goes on; its outcome is still to come.
    if (reinstallCheck_ && !reinstallCheck_->Ended()) return true;
    const std::string torrent =
        unfinishedReinstall_ + "/" + StrUtil::ToNarrow(LoadResString(StringId::LauncherTorrentName)).Std();
    const std::optional<SpawnRequest> start =
        BuildDownloadedLauncherStart(2, torrent, GetOwnExecutablePath(), params_->uac, AuthKey());
    if (start) {
        // The download's launcher is checked as when it was first started: the download
        // has lain in a temporary folder since.
        reinstallCheck_ = CheckedStart::Begin(
            view_->Window(), CheckOfDownloadedLauncherStart(*start, true),
            [this, start](const ProgramCheck::Verdict&) {
                RefPtr<InitialCheckFunctor> self(this);
                // A launcher that does not start is logged; the page hears the reinstall is still to finish.
                if (!StartDownloadedLauncher(*start)) {
                    view_->OnReinstallUnfinished();
                    return;
                }
                view_->EndWindow();
            },
            [this](const ProgramCheck::Verdict& verdict) { RefuseUnfinishedReinstall(verdict); });
        if (reinstallCheck_) return true;
    }
    view_->OnReinstallUnfinished();
    return true;
}

void InitialCheckFunctor::RefuseUnfinishedReinstall(const ProgramCheck::Verdict& verdict) {
    RefPtr<InitialCheckFunctor> self(this);
    // The page names the program that was not started, or the file of it that differs.
    TellProgramDiffers(view_->Window(),
                       verdict.outcome == ProgramCheck::Outcome::Differs ? verdict.file : String("bin/Launcher.exe"));
    // Nothing of that download may start: it goes, and the reinstall goes on as one
    // whose launcher has finished, through the check and the repair.
    DeleteLauncherDownload(unfinishedReinstall_, Path::FolderOf(String(GetOwnExecutablePath().c_str())).Std());
    unfinishedReinstall_.clear();
    view_->OnReinstalled();
}

bool InitialCheckFunctor::StartCheck() {
    // Load reads only a regular file and never waits on one; anything else is no plan.
    const RefPtr<MultiPatch> plan = MultiPatch::Load(planPath_);
    if (!plan) return false;
    plan_ = plan;
    WideStringVector installed;
    installed.PushBack(version_->GetVersion());
    WideStringVector planned;
    for (const MultiPatchItem& item : plan->items) planned.PushBack(item.version);
    if (installed[0].IsEmpty()) return false;
    RefPtr<HttpCheckingClient> client =
        HttpCheckingClient::Create(params_->server, LoadServerDocuments(), installed, planned, VersionLeadsOn());
    if (!client) return false;
    RefPtr<ITimer> timer = view_->CreateTimer();
    if (!timer) return false;
    client_ = client;
    client_->ChainValid.Connect<&InitialCheckFunctor::OnChainValid>(this);
    client_->ChainBroken.Connect<&InitialCheckFunctor::OnChainFailed>(this);
    client_->NetworkError.Connect<&InitialCheckFunctor::OnClientError>(this);
    client_->ServerError.Connect<&InitialCheckFunctor::OnClientError>(this);
    if (!poll_.Start(this, *timer, *client_, [this] { view_->OnSlowAnswer(); })) {
        EndCheck();
        return false;
    }
    view_->OnCheckRequest();
    return true;
}

bool InitialCheckFunctor::OnChainValid() {
    EndCheck();
    CheckApplier();
    return true;
}

void InitialCheckFunctor::CheckApplier() {
    // The applier the plan was written for came with its last patch, whose signed
    // version file lists it; a patch applied since may have brought the installed one.
    const MultiPatchItem& last = plan_->items[plan_->items.Size() - 1];
    ProgramCheck::Request request;
    ProgramCheck::Listing planned;
    planned.path = StrUtil::ToNarrow(last.gameVersionFile);
    planned.fits = [version = last.version](const WideString& named) { return named == version; };
    request.listings.push_back(planned);
    request.listings.push_back({Path::JoinGeneric(String(params_->gameRoot), String(params_->versionFile)), false, {}});
    const String applier(LoadResString(StringId::PatchApplier));
    request.files.push_back({Path::JoinGeneric(String(params_->binDir), applier), String("bin/") + applier});
    request.everyFileListed = true;
    // The plan stays for the applier, which the launcher starts once the window is closed.
    applierCheck_ = CheckedStart::Begin(
        view_->Window(), request, [this](const ProgramCheck::Verdict&) { view_->Finish(planPath_); },
        [this](const ProgramCheck::Verdict&) { OnChainFailed(); });
    if (!applierCheck_) OnChainFailed();
}

bool InitialCheckFunctor::OnChainFailed() {
    EndCheck();
    Posix::RemoveFile(String(planPath_).Std());
    view_->OnReadyToUpdate();
    return true;
}

void InitialCheckFunctor::EndCheck() {
    poll_.Stop();
    if (!client_) return;
    client_->ChainValid.Disconnect(this);
    client_->ChainBroken.Disconnect(this);
    client_->NetworkError.Disconnect(this);
    client_->ServerError.Disconnect(this);
    client_ = nullptr;
}
