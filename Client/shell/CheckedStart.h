#pragma once
// A start that waits for its check (engine/checks/ProgramCheck.h): the check reads the
// program on a thread of its own, a window timer looks for its end, and on the window's
// thread the start runs only when the check passed and the program's file is still the
// one read; otherwise refused hears why. Whoever holds the CheckedStart holds the start:
// releasing it first (another step took its place, the window closed) starts nothing.
//
//   start_ = CheckedStart::Begin(window, StartOfProgram(params, program, "bin/ZIrira.exe"),
//                                [this](const ProgramCheck::Verdict& verdict) { Spawn(); },
//                                [this](const ProgramCheck::Verdict& verdict) { TellProgramDiffers(window, verdict.file); });
#include <functional>
#include <memory>

#include "base/runtime/Timer.h"
#include "engine/checks/ProgramCheck.h"
#include "shell/AppParams.h"
#include "shell/html/IMainWindow.h"

class CheckedStart final : public RefCounter {
public:
    // How often the window's thread looks for the check's end.
    static constexpr int kPollMs = 20;
    // The identifier of its window timer (listed with the workflow's, StateIds.h).
    static constexpr int kTimerId = 9;

    using Outcome = std::function<void(const ProgramCheck::Verdict& verdict)>;

    // Null when the check or its timer cannot be made; nothing is called then.
    static RefPtr<CheckedStart> Begin(IMainWindow* window, ProgramCheck::Job job, Outcome passed, Outcome refused);
    static RefPtr<CheckedStart> Begin(IMainWindow* window, ProgramCheck::Request request, Outcome passed,
                                      Outcome refused);

    // The outcome was told.
    bool Ended() const { return ended_; }

private:
    CheckedStart(Outcome passed, Outcome refused) : passed_(std::move(passed)), refused_(std::move(refused)) {}
    ~CheckedStart() override;
    bool OnTick(std::int64_t elapsed);

    std::unique_ptr<ProgramCheck> check_;
    RefPtr<ITimer> timer_;
    Outcome passed_;
    Outcome refused_;
    bool ended_ = false;
};

// The check of a start from the game tree: the file at path, listed in the installed
// signed version file as listedAs ("bin/ZIrira.exe"). A program the file does not list,
// or any program when the installation has no readable signed version file, passes.
ProgramCheck::Request StartOfProgram(const AppParams& params, const String& path, const String& listedAs);

// The page hears which file of the game differs from its signed description
// ("Launcher.OnProgramDiffers" with the name below the game root), and offers "Check files".
void TellProgramDiffers(IMainWindow* window, const String& listedAs);
