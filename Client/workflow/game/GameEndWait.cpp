/*
 * Polls a running-game test on an owner's timer and fires a one-shot callback the first time no
 * game is found. Start registers Tick before it starts the timer, and keeps the timer and callback
 * only once that start succeeded. Tick moves the callback out and stops the wait before calling
 * it, so the callback can begin a new wait.
 */
#include "workflow/game/GameEndWait.h"

#include <utility>

#include "workflow/game/GameProcess.h"

GameEndWait::GameEndWait(std::function<bool()> running)
    : running_(running ? std::move(running) : std::function<bool()>(&AnyGameRunning)) {}

GameEndWait::Outcome GameEndWait::Start(RefCounter* owner, const RefPtr<ITimer>& timer, std::function<void()> then) {
    if (timer_) return Waiting;
    if (!running_()) return NoGame;
    if (!timer) return NoTimer;
    timer->OnTick.Add({WeakPtr<RefCounter>(owner), this, &GameEndWait::Tick});
    if (!timer->Start(kPollMs)) return NoTimer;
    timer_ = timer;
    then_ = std::move(then);
    return Waiting;
}

void GameEndWait::Stop() {
    then_ = nullptr;
    if (!timer_) return;
    timer_->Stop();
    timer_ = nullptr;
}

bool GameEndWait::Tick(void* self, std::int64_t) {
    auto* wait = static_cast<GameEndWait*>(self);
    // A timer shared with the owner's own work keeps calling after the wait is over.
    if (!wait->timer_ || wait->running_()) return true;
    std::function<void()> then = std::move(wait->then_);
    wait->Stop();
    if (then) then();
    return true;
}
