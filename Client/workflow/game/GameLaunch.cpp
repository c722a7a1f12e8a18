/*
 * Turns the page's launch data into a SpawnRequest for the game. BuildRequest narrows the wide
 * strings, points the program and working folder at binFolder, and builds argv and a fresh
 * environment block. VantryDigit and LauncherStartedByHub give the digit a caller can put into
 * Input::vantry before the request is built.
 */
#include "workflow/game/GameLaunch.h"

#include "base/runtime/StrUtil.h"
#include "platform/process/EnvironmentBlock.h"
#include "platform/process/ProcessInfo.h"
#include "platform/process/ProgramsUser.h"
#include "workflow/game/PasswordCipher.h"

namespace GameLaunch {

namespace {

std::string Narrow(const WideString& text) { return StrUtil::ToNarrow(text).Std(); }

}  // namespace

char VantryDigit(bool fakeVantry, bool hubLinked, bool startedByHub) {
    if (fakeVantry || !hubLinked) return '0';
    return startedByHub ? '1' : '2';
}

bool LauncherStartedByHub() {
    std::string parent;
    if (!GetProcessImagePath(GetParentProcessId(), parent)) return false;
    // find_last_of gives npos when there is no '/', and npos + 1 wraps to 0, so a bare name is
    // compared whole; "/opt/x/VantryHub.exe" is cut to "VantryHub.exe" and matches regardless of
    // case.
    return StrUtil::EqualsIgnoringCase(std::string_view(parent).substr(parent.find_last_of('/') + 1), "vantryhub.exe");
}

SpawnRequest BuildRequest(const Input& input) {
    SpawnRequest request;
    const std::string executable = Narrow(input.executable);
    request.program = input.binFolder + "/" + executable;
    request.workingDir = input.binFolder;
    request.argv = {executable};
    if (!input.key.IsEmpty()) {
        request.argv.push_back("-authkey");
        request.argv.push_back(Narrow(input.key));
    }
    if (input.vantry) {
        request.argv.push_back("-vantry");
        // The optional char becomes a one-character argument, so '2' is passed as "2".
        request.argv.push_back(std::string(1, *input.vantry));
    }

    // Credentials our own starter left in our environment are not the player's.
    EnvironmentBlock environment = ThePlayersEnvironment();
    // Both variables are removed before anything is set, so an empty login starts the game with
    // neither of them.
    environment.Remove(kLoginVariable);
    environment.Remove(kPasswordVariable);
    // The password is set only when setting the login succeeded, so it never appears without a
    // login.
    if (!input.login.IsEmpty() && environment.Set(kLoginVariable, Narrow(input.login)))
        environment.Set(kPasswordVariable, Narrow(EncipherPassword(input.password)));
    request.environment = environment.Entries();
    return request;
}

}  // namespace GameLaunch
