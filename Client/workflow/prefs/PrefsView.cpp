/*
 * Formats the preferences for the page. Each field goes out as a pair of current and default text,
 * followed by the display modes. The demo state, the background-download switch and the login
 * follow as separate events.
 */
#include "workflow/prefs/PrefsView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/runtime/StrUtil.h"

namespace {

// "1"/"0" matches the "1" that PrefsState reads back for the background switch.
WideString Flag(bool value) { return WideString(value ? u"1" : u"0"); }

WideString Whole(std::int64_t value) { return StrUtil::FormatW("%lld", static_cast<long long>(value)); }

// The integer part, saturated: a limit read from the settings file may be any float.
WideString WholeKBps(float value) {
    // NaN and infinity both become "0".
    if (!std::isfinite(value)) return Whole(0);
    // Example: 1e12 clamps to 2147483647; -3.7 is cut toward zero by the cast and goes out as
    // "-3".
    const double limited = std::clamp<double>(value, std::numeric_limits<std::int32_t>::min(),
                                              std::numeric_limits<std::int32_t>::max());
    return Whole(static_cast<std::int64_t>(limited));
}

// Nine pairs make eighteen values in this fixed order, so the modes start at the nineteenth value.
void AppendFields(WideStringVector& out, const PrefsRecord& current, const PrefsRecord& defaults) {
    auto pair = [&out](const WideString& now, const WideString& initial) {
        out.PushBack(now);
        out.PushBack(initial);
    };
    pair(Flag(current.isGameMovementMouse), Flag(defaults.isGameMovementMouse));
    pair(Flag(current.isSoundMute), Flag(defaults.isSoundMute));
    pair(Flag(current.isGfxFullscreen), Flag(defaults.isGfxFullscreen));
    pair(Whole(current.gfxQuality), Whole(defaults.gfxQuality));
    pair(Whole(current.gfxScreen), Whole(defaults.gfxScreen));
    pair(Whole(current.patchSaveSize), Whole(defaults.patchSaveSize));
    pair(Flag(current.isFutureUpdates), Flag(defaults.isFutureUpdates));
    pair(WholeKBps(current.downLimitGameActive), WholeKBps(defaults.downLimitGameActive));
    pair(WholeKBps(current.downLimitGameRun), WholeKBps(defaults.downLimitGameRun));
}

}  // namespace

void PrefsView::OnLoad(const PrefsRecord& current, const PrefsRecord& defaults, const DisplayModes& modes,
                       bool downloadFullBackground, std::int32_t demoState, const WideString& login) {
    WideStringVector values;
    AppendFields(values, current, defaults);
    // Modes follow in list order, so a mode's place after the eighteen field values matches the
    // gfxScreen index.
    for (const DisplayMode& mode : modes.All()) values.PushBack(mode.text);
    Send(u"Prefs.OnLoad", values);
    // The demo state goes out as decimal text.
    Send(u"App.SetDemoState", Whole(demoState));
    SetDownloadFullState(downloadFullBackground);
    Send(u"Launcher.SetLogin", login);
}

void PrefsView::OnError() { Send(u"Prefs.OnError"); }

void PrefsView::OnApply() { Send(u"Prefs.OnApply"); }

void PrefsView::OnReset() { Send(u"Prefs.OnReset"); }

void PrefsView::SetDownloadFullState(bool flag) { Send(u"App.SetDownloadFullState", Flag(flag)); }
