/*
 * Fills AppParams in three steps the caller runs in order: the constructor changes into the
 * executable's folder and sets every default path and the demo state, ParseArguments feeds the
 * tokens to ParseParam, and ReadInstallation reads the files. Between tokens, expect_ remembers
 * whether the previous switch wants a path or a key.
 */
#include "shell/CommandLineParams.h"

#include <string_view>
#include <unistd.h>

#include "base/io/Path.h"
#include "base/runtime/StrUtil.h"
#include "platform/posix/FileQueries.h"
#include "platform/posix/NewFolder.h"
#include "shell/LauncherConfig.h"
#include "shell/resources/StringIds.h"
#include "shell/resources/StringTable.h"

namespace {

// folder joined with the path text of a string-table entry, in the generic form.
WideString ParamPath(const WideString& folder, int stringId) {
    // The resource's path text is turned into the generic form before it is joined to folder.
    return WideString(Path::JoinGeneric(String(folder), Path::Generic(String(LoadResString(stringId)))));
}

// A token that is a contiguous part of "UAC", the empty token included.
bool IsPartOfUac(std::u16string_view token) {
    // The match is case-sensitive: "U", "AC" and "UAC" match, while "UC" and "uac" do not.
    return token.size() <= 3 && std::u16string_view(u"UAC").find(token) != std::u16string_view::npos;
}

}  // namespace

CommandLineParams::CommandLineParams(AppParams& params, const std::string& exePath) : params_(params) {
    const String exe(exePath.c_str());
    // An empty exePath, as AsksForUac passes, changes no folder; a failed chdir also leaves
    // inOwnFolder_ false.
    inOwnFolder_ = !exePath.empty() && chdir(Path::FolderOf(exe).CStr()) == 0;

    params_.uac = false;
    params_.rip = false;
    // AuthKey is process-wide, so every construction, AsksForUac's included, clears it.
    AuthKey() = WideString();

    params_.binDir = WideString(u"./");
    params_.gameRoot = WideString(Path::Generic(String(LoadResString(StringId::GameRoot))));
    params_.cmdPath = WideString();
    params_.update = params_.reinstall = params_.dropTemp = false;

    // The marker is looked up relative to the folder just entered, so it needs the chdir above.
    params_.demo = DemoMarker::Find(ParamPath(params_.gameRoot, StringId::DemoMarker));

    params_.patchesDir = ParamPath(params_.gameRoot, StringId::PatchesFolder);

    params_.versionFile = WideString(Path::Generic(String(LoadResString(StringId::VersionFile))));
    params_.globalCfgPath = ParamPath(params_.gameRoot, StringId::GlobalCfg);
    params_.launcherCfgPath = ParamPath(params_.gameRoot, StringId::LauncherCfg);

    params_.firewallRule = {WideString(Path::Generic(exe)),
                            LoadResString(StringId::FirewallRuleName), LoadResString(StringId::FirewallRuleGrouping),
                            LoadResString(StringId::FirewallRuleDescription)};
}

void CommandLineParams::ReadInstallation() {
    // The mode is still reduced by the process umask, as mkdir does.
    Posix::MakeFolders(String(params_.patchesDir).Std(), 0777);  // a failure shows where the folder is used
    params_.server = LoadServerAddress(params_.launcherCfgPath);
    params_.login = LoadUserSettings(params_.globalCfgPath);
}

void CommandLineParams::ParseParam(const WideString& token, bool isSwitch, bool) {
    // This is tested before isSwitch, so a bare token such as "A" also sets uac.
    if (IsPartOfUac(token.View())) {
        params_.uac = true;
        return;
    }
    // An unknown switch returns without clearing expect_: after "-update -foo", the next plain
    // token is still taken as the path.
    if (isSwitch) {
        const std::u16string_view name = token.View();
        if (name == u"update") {
            params_.update = true;
            expect_ = Expect::Path;
        } else if (name == u"reinstall") {
            params_.reinstall = true;
            expect_ = Expect::Path;
        } else if (name == u"droptemp") {
            params_.dropTemp = true;
            expect_ = Expect::Path;
        } else if (name == u"authkey") {
            expect_ = Expect::Key;
        } else if (name == u"r" || name == u"rip") {
            params_.rip = true;
        }
        return;
    }
    // A plain token goes to cmdPath only after update, reinstall or droptemp; after authkey, or
    // with nothing expected, it becomes the key.
    if (expect_ == Expect::Path) {
        params_.cmdPath = WideString(Path::Generic(String(token)));
    } else {
        AuthKey() = token;  // the expected key, or a bare token taken as the key
    }
    expect_ = Expect::Nothing;
}

// A throwaway record keeps the real parameters untouched, but AuthKey is cleared and may be set by
// this parse.
bool CommandLineParams::AsksForUac(int argc, const char* const* argv) {
    RefPtr<AppParams> params(new AppParams);
    CommandLineParams parser(*params, std::string());
    parser.ParseArguments(argc, argv);
    return params->uac;
}

void CommandLineParams::ParseArguments(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view raw = argv[i] ? argv[i] : "";
        // After "-update", "/opt/game" is that switch's argument; without a pending switch,
        // "/update" is the switch "update", and "-x" is a switch even when an argument is
        // expected.
        const bool takesArgument = expect_ != Expect::Nothing && raw.starts_with('/');
        const bool isSwitch = !takesArgument && (raw.starts_with('-') || raw.starts_with('/'));
        const WideString token = StrUtil::ToWide(String(isSwitch ? raw.substr(1) : raw));
        ParseParam(token, isSwitch, i + 1 == argc);
    }
}
