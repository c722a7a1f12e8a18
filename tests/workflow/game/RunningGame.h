#pragma once
// A game this launcher started, as the game start records it: a real child (sleep) that
// runs until the test ends it, and is ended when the test is over.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/process/ProcessSpawn.h"
#include "workflow/game/GameProcess.h"

class RunningGame {
public:
    RunningGame() {
        ProcessHandle child = SpawnChild(SpawnRequest{"/bin/sleep", {"sleep", "600"}, ""});
        EXPECT_TRUE(child.IsValid());
        game_ = ShareGameProcess(std::move(child));
        SetLastGameProcess(game_);
    }
    ~RunningGame() { End(); }
    RunningGame(const RunningGame&) = delete;
    RunningGame& operator=(const RunningGame&) = delete;

    // Kills the game and waits (at most 10 s) until it no longer runs.
    void End() {
        if (!game_ || game_->Poll() != ProcessState::Running) return;
        game_->Kill();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (game_->Poll() == ProcessState::Running && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_NE(game_->Poll(), ProcessState::Running);
    }

private:
    GameProcess game_;
};
