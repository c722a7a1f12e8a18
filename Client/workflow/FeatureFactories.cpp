/*
 * Builds, once, the table of factories MainState uses to create features. Each factory takes the
 * window and answers a FeatureStart. Plain steps go through StepFeature. Prefs and locale pair
 * their own state with a Load start, and game uses Ready. Containers answer only a state, and the
 * command itself is forwarded to them. A factory whose functor cannot be created answers no state.
 */
#include "workflow/FeatureFactories.h"

#include "base/runtime/StrUtil.h"
#include "shell/AppParams.h"
#include "workflow/checks/FastCheckFunctor.h"
#include "workflow/game/GameFunctor.h"
#include "workflow/game/GameState.h"
#include "workflow/launcherupdate/LauncherDownloadState.h"
#include "workflow/launcherupdate/LauncherUpdateFunctor.h"
#include "workflow/locale/LocaleState.h"
#include "workflow/patches/VersionUpdateState.h"
#include "workflow/prefs/PrefsState.h"
#include "workflow/repair/VersionRepairState.h"

namespace {

// A container on the window with the real steps; the starting command is forwarded to it.
template <class State>
FeatureStart Container(IMainWindow* window) {
    // start stays empty: MainState passes the starting command to the container's OnCommand.
    FeatureStart container;
    container.state = new State(window);
    return container;
}

FeatureFactories MakeInstalled() {
    FeatureFactories factories;
    // No fast check without an installed version.
    factories.fastCheck = [](IMainWindow* window) {
        RefPtr<FastCheckView> view(new FastCheckView(window));
        // A null functor from Create makes StepFeature answer no state, so the starting command
        // answers false.
        return StepFeature<FastCheckState>(FastCheckFunctor::Create(view.Get()));
    };
    factories.launcherUpdate = [](IMainWindow* window) {
        RefPtr<LauncherUpdateView> view(new LauncherUpdateView(window));
        return StepFeature<LauncherUpdateState>(LauncherUpdateFunctor::Create(view.Get()));
    };
    factories.prefs = [](IMainWindow* window) {
        // One new per statement: a RefCounter claims the block allocated last.
        RefPtr<PrefsView> view(new PrefsView(window));
        RefPtr<PrefsFunctor> functor(new PrefsFunctor(view.Get(), DisplayModes::Process(), GetAppParams()));
        FeatureStart feature;
        feature.state = new PrefsState(functor.Get());
        // The lambda holds its own RefPtr to the functor, which keeps it alive for as long as the
        // start is kept; the argument is read as boolean text.
        feature.start = [functor](const WideString& argument) {
            return functor->Load(StrUtil::ParseBool(String(argument).CStr()));
        };
        return feature;
    };
    factories.locale = [](IMainWindow* window) {
        const AppParams* params = GetAppParams();
        RefPtr<LocaleView> view(new LocaleView(window));
        // Without AppParams the functor gets an empty bin directory.
        RefPtr<LocaleFunctor> functor(new LocaleFunctor(view.Get(), params ? params->binDir : WideString()));
        FeatureStart feature;
        feature.state = new LocaleState(functor.Get());
        feature.start = [functor](const WideString&) { return functor->Load(); };
        return feature;
    };
    factories.versionUpdate = &Container<VersionUpdateState>;
    factories.launcherDownload = &Container<LauncherDownloadState>;
    factories.versionRepair = &Container<VersionRepairState>;
    factories.game = [](IMainWindow* window) {
        FeatureStart game;
        RefPtr<GameView> view(new GameView(window));
        RefPtr<GameFunctor> functor = GameFunctor::Create(view.Get());
        // If GameFunctor::Create fails, the empty FeatureStart leaves the slot empty and the
        // command answers false.
        if (!functor) return game;
        game.state = new GameState(functor.Get(), window, FuturePatchFactories::Installed(),
                                   FullVersionFactories::Installed());
        // The argument is ignored; starting the game feature only calls Ready.
        game.start = [functor](const WideString&) { return functor->Ready(); };
        return game;
    };
    return factories;
}

}  // namespace

const FeatureFactories& FeatureFactories::Installed() {
    // A function-local static built on the first call; every later call returns the same object,
    // valid for the rest of the program.
    static const FeatureFactories factories = MakeInstalled();
    return factories;
}
