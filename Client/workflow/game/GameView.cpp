/*
 * Turns the game start's events into "Game." messages for the page through the view's Send, each
 * number formatted as decimal text. The monitor and hub timers come from the window under their
 * own timer ids.
 */
#include "workflow/game/GameView.h"

#include "base/runtime/StrUtil.h"
#include "shell/AppParams.h"
#include "workflow/StateIds.h"

namespace {

// The page gets only the key's length, never its text; it is cast to int to fit SendNumber.
int AuthKeyLength() { return static_cast<int>(AuthKey().Length()); }

}  // namespace

RefPtr<ITimer> GameView::CreateTimer() { return CreateWindowTimer(TimerId::GameMonitor); }

RefPtr<ITimer> GameView::CreateHubTimer() { return CreateWindowTimer(TimerId::HubProgress); }

void GameView::OnReady() { SendNumber(u"Game.OnReady", AuthKeyLength()); }

void GameView::OnEpayCheck() { SendNumber(u"Game.OnEpayCheck", AuthKeyLength()); }

void GameView::OnPreRun() { Send(u"Game.OnPreRun"); }

void GameView::OnRun() { Send(u"Game.OnRun"); }

void GameView::OnStartError(int code) { SendNumber(u"Game.OnStartError", code); }

void GameView::OnVtConnectFail() { Send(u"Game.OnVtConnectFail"); }

void GameView::OnVtConnectionLost() { Send(u"Game.OnVtConnectionLost"); }

void GameView::OnDownloading(int percent, bool allRequiredComplete) {
    // The page gets two arguments in this order: the percent as decimal text, then "1" or "0". For
    // example, 45 with every required pack complete sends "45", "1".
    WideStringVector arguments;
    arguments.PushBack(StrUtil::FormatW("%d", percent));
    arguments.PushBack(WideString(allRequiredComplete ? u"1" : u"0"));
    Send(u"Game.OnDownloading", arguments);
}

void GameView::OnDownloadingFinished() { Send(u"Game.OnDownloadingFinished"); }

// The value is formatted with "%d", so an error code of -2 reaches the page as "-2".
void GameView::SendNumber(const char16_t* name, int value) { Send(name, StrUtil::FormatW("%d", value)); }
