/*
 * Keeps the one published parameter record and the two behaviours AppParams owns: cleaning the
 * login before it is saved, and loading the game's version object lazily.
 */
#include "shell/AppParams.h"

#include "base/runtime/StrUtil.h"
#include "engine/gamedata/CreateGameVersion.h"
#include "engine/gamedata/GameVersion5.h"
#include "shell/LauncherConfig.h"

namespace {

// The global holds a reference, so a published record lives until SetAppParams replaces it.
RefPtr<AppParams> g_params;

}  // namespace

bool AppParams::SaveLogin() {
    WideString clean;
    for (char16_t unit : login)
        if (unit != u'\r' && unit != u'\n' && unit != u'\0') clean.Append(unit);
    login = clean;
    return SaveLauncherLogin(login);
}

RefPtr<Game::IGameVersion> AppParams::GetGameVersion() {
    if (!gameVersion_) {
        // A demo's version object is built with the minimal set only.
        const int mask = demo.IsDemo() ? Game::kMinimalSet : 0;
        gameVersion_ = Game::CreateGameVersion(Game::GameVersionFormat, StrUtil::ToNarrow(gameRoot),
                                               StrUtil::ToNarrow(versionFile), mask);
    }
    return gameVersion_;
}

AppParams* GetAppParams() { return g_params.Get(); }

void SetAppParams(AppParams* params) { g_params = params; }

WideString& AuthKey() {
    // Created on the first call and shared by every later one.
    static WideString key;
    return key;
}
