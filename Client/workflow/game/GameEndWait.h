#pragma once
// Holds back work on the game's files while a game this launcher started still runs:
// the hand-over to the patch applier, which rewrites them, and the repair's moves. It
// looks every 500 ms on a window timer of its owner and calls it back on the UI
// thread once no such game runs. The owner keeps the wait as a member; the timer holds
// the owner only weakly.
//
//     switch (wait_.Start(this, view_->CreateTimer(), [this] { HandOver(); })) {
//     case GameEndWait::NoGame: HandOver(); break;
//     case GameEndWait::Waiting: view_->OnWaitForGame(); break;
//     case GameEndWait::NoTimer: view_->OnFailed(); break;
//     }
#include <cstdint>
#include <functional>

#include "base/runtime/RefCounter.h"
#include "base/runtime/Timer.h"

class GameEndWait {
public:
    static constexpr int kPollMs = 500;
    enum Outcome { NoGame, Waiting, NoTimer };

    // running tells whether a game of ours runs (default: AnyGameRunning).
    explicit GameEndWait(std::function<bool()> running = {});
    GameEndWait(const GameEndWait&) = delete;
    GameEndWait& operator=(const GameEndWait&) = delete;
    ~GameEndWait() { Stop(); }

    // NoGame: nothing runs, and then is not called. Waiting: then comes on the first
    // tick that finds no game running. NoTimer: a game runs, but there is no timer to
    // wait on. A wait that runs already is left as it is (Waiting).
    Outcome Start(RefCounter* owner, const RefPtr<ITimer>& timer, std::function<void()> then);
    bool IsWaiting() const { return static_cast<bool>(timer_); }
    // Ends the wait without the call; the timer is stopped.
    void Stop();

private:
    static bool Tick(void* self, std::int64_t elapsedMs);

    std::function<bool()> running_;
    RefPtr<ITimer> timer_;
    std::function<void()> then_;
};
