#include "workflow/repair/RipRequestFunctor.h"

#include "base/runtime/StrUtil.h"
#include "engine/gamedata/CreateGameVersion.h"
#include "engine/gamedata/GameVersion5.h"
#include "engine/servers/ServerFaults.h"
#include "shell/LauncherConfig.h"
#include "workflow/VersionCompare.h"

RefPtr<RipRequestFunctor> RipRequestFunctor::Create(RipRequestView* view, AppParams* params, RipRequestMode mode) {
    if (!view || !params) return nullptr;
    RefPtr<HttpRipClient> client = HttpRipClient::Create(params->server, LoadServerDocuments());
    return Create(view, params, client.Get(), mode);
}

RefPtr<RipRequestFunctor> RipRequestFunctor::Create(RipRequestView* view, AppParams* params, IRipServer* client,
                                                    RipRequestMode mode) {
    if (!view || !params || !client) return nullptr;
    return RefPtr<RipRequestFunctor>(new RipRequestFunctor(view, params, client, mode));
}

RipRequestFunctor::RipRequestFunctor(RipRequestView* view, AppParams* params, IRipServer* client, RipRequestMode mode)
    : ServerRequestStep(view, client), params_(params), mode_(mode) {
    client->RipInfoReady.Connect<&RipRequestFunctor::OnRipInfoReady>(this);
}

bool RipRequestFunctor::Run() {
    if (!StartRequest()) return false;
    GetView().OnRequest();
    return true;
}

bool RipRequestFunctor::OnRipInfoReady(RipPatchInfo* info) {
    EndRequest();
    result_ = info;
    if (!info) {
        GetView().OnLogicError(ServerFault::kBadDocument);
    } else if (mode_ == RipRequestMode::VersionFile) {
        SaveVersionFile(*info);
    } else if (mode_ == RipRequestMode::Repair && InstalledIsBehind(*info)) {
        // Its files would all be refused as not the installed version's.
        result_ = nullptr;
        GetView().OnUpdateFirst();
    } else {
        GetView().OnAnswer();
    }
    return true;
}

bool RipRequestFunctor::InstalledIsBehind(const RipPatchInfo& info) {
    const WideString announced = Game::VersionTextOfBytes(Game::GameVersionFormat, info.versionFileBytes);
    const RefPtr<Game::IGameVersion> installed = params_->GetGameVersion();
    if (announced.IsEmpty() || !installed) return false;
    return CompareVersions(StrUtil::ToNarrow(installed->GetVersion()), StrUtil::ToNarrow(announced)) < 0;
}

void RipRequestFunctor::SaveVersionFile(const RipPatchInfo& info) {
    // A file that does not read as a version file would leave the game as broken as
    // before, and the old one may still be of use: it stays.
    const WideString fresh = Game::VersionTextOfBytes(Game::GameVersionFormat, info.versionFileBytes);
    if (fresh.IsEmpty()) {
        GetView().OnLogicError(ServerFault::kBadDocument);
        return;
    }
    // A signed file of an older version would take the game back: the repair then
    // "repairs" every file to what the studio once shipped. Without a readable
    // installed version there is nothing to compare with.
    const RefPtr<Game::IGameVersion> installed = params_->GetGameVersion();
    if (installed && CompareVersions(StrUtil::ToNarrow(fresh), StrUtil::ToNarrow(installed->GetVersion())) < 0) {
        GetView().OnLogicError(ServerFault::kOlderVersion);
        return;
    }
    if (!info.SaveVersionFile(params_->gameRoot, params_->versionFile)) {
        GetView().OnSaveError();
        return;
    }
    params_->ForgetGameVersion();
    GetView().OnGameVersionRepaired();
}

void RipRequestFunctor::DisconnectAnswers(IRipServer& client) { client.RipInfoReady.Disconnect(this); }
