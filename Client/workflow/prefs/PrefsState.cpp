/*
 * Routes the preferences page's commands to the functor. Apply parses the page's fields into a
 * copy of the current record, so a failed parse leaves the functor unchanged.
 */
#include "workflow/prefs/PrefsState.h"

#include "shell/html/PageCommands.h"

bool PrefsState::OnCommand(int code, const WideString& argument) {
    switch (code) {
    case PageCommand::PrefsReset: return Functor()->Reset();
    case PageCommand::PrefsApply: return Apply(argument);
    // Only the argument "1" turns the switch on; any other text turns it off.
    case PageCommand::DownloadFullBackground: return Functor()->SetDownloadFullBackground(argument == u"1");
    default: return false;
    }
}

bool PrefsState::Apply(const WideString& argument) {
    PrefsRecord record = Functor()->Current();
    return record.ReadPageFields(argument) && Functor()->Apply(record);
}
