#pragma once
// The player's launcher on a game folder only root may write: its window and page stay
// here, as the player's, and the launcher's work runs in an elevated instance that
// pkexec starts ("pkexec OWN -UAC [-rip]"), which opens no display. The two talk over
// the elevated instance's standard input and output (a socket pair): every page command
// goes there, every event comes back to the page, and its questions are asked here
// (RelayProtocol.h). The window commands (ready, exit, restart, minimise) stay here.
//
// pkexec is asked only while nobody but root can change what root would run (the
// launcher, the programs beside it, and the folders above them); otherwise the player is
// told what, as a root launcher would, and the road ends.
//
// When pkexec is missing, cancelled or refused, or the elevated instance ends without a
// word, the player is told and offered "Try again" or "Exit". A program the instance
// hands the link to (the patch applier's restarted launcher) opens the window again;
// when none does, the road starts over, so the player ends up with a window.
#include <string>

#include "platform/TimerHost.h"
#include "platform/ui/UiToolkit.h"
#include "shell/AppParams.h"

class ElevatedWindow {
public:
    // Why an elevated run ended.
    enum class Outcome {
        Finished,         // the window closed, or the instance ended and said why
        PkexecMissing,    // no pkexec to ask
        Cancelled,        // the password prompt was dismissed (pkexec's 126)
        Refused,          // not authorised, or no agent to ask (pkexec's 127)
        EndedUnexpectedly,  // the elevated instance ended without a word
        StartOver,        // a handed-over link ended without a new window
        RootWouldRunWhatOthersCanChange,  // pkexec was not asked, and the player was told why
    };

    ElevatedWindow(IUiToolkit& toolkit, TimerHost* timers, AppParams& params, std::string address,
                   std::string positionKey, std::string ownPath);

    // Runs the road until the player has a reason to stop: the window closed, or Exit.
    void Run();
    // One elevated instance and the windows it relays, without asking to try again.
    Outcome RunOnce();

private:
    bool AskTryAgain(Outcome outcome);

    IUiToolkit& toolkit_;
    TimerHost* timers_;
    AppParams& params_;
    std::string address_;
    std::string positionKey_;
    std::string ownPath_;
};
