/*
 * Keeps a process-wide record of the games this launcher started. ShareGameProcess wraps a handle
 * in a shared pointer and gives it to the reaper. SetLastGameProcess makes it the last game and
 * keeps a weak reference to it in the started list. The queries poll those handles, and the record
 * is a function-local static built on first use.
 */
#include "workflow/game/GameProcess.h"

#include <algorithm>
#include <vector>

#include "platform/process/ChildReaper.h"
#include "platform/x11/ForegroundWindow.h"

namespace {

struct LastGame {
    GameProcess process;
    pid_t id = 0;
    // Every game started; the main loop's reaper holds each until it has ended.
    std::vector<std::weak_ptr<ProcessHandle>> started;
};

LastGame& Last() {
    static LastGame last;
    return last;
}

}  // namespace

GameProcess ShareGameProcess(ProcessHandle&& handle) {
    GameProcess game = std::make_shared<ProcessHandle>(std::move(handle));
    ReapWhenEnded(game);
    return game;
}

void SetLastGameProcess(const GameProcess& game) {
    // A null game is ignored, so the previous record stays in place.
    if (!game) return;
    Last().process = game;
    Last().id = game->Pid();
    Last().started.push_back(game);
}

pid_t GameProcessId() { return Last().id; }

bool IsGameRunning() {
    const GameProcess& game = Last().process;
    return game && game->Poll() == ProcessState::Running;
}

bool AnyGameRunning() {
    std::vector<std::weak_ptr<ProcessHandle>>& started = Last().started;
    // Erase-remove prunes every entry whose handle has been released or has stopped running. With
    // three games, one released, one exited and one running, a single entry is left and the answer
    // is true.
    started.erase(std::remove_if(started.begin(), started.end(),
                                 [](const std::weak_ptr<ProcessHandle>& game) {
                                     const GameProcess held = game.lock();
                                     return !held || held->Poll() != ProcessState::Running;
                                 }),
                  started.end());
    return !started.empty();
}

bool IsGameForeground() {
    if (!IsGameRunning()) return false;
    const std::optional<pid_t> front = ForegroundWindowProcess();
    // Only the last game's id is compared, so an earlier game whose window is in front gives
    // false.
    return front ? *front == GameProcessId() : true;
}
