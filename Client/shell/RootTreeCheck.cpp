#include "shell/RootTreeCheck.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

#include "base/io/Path.h"
#include "base/runtime/StrUtil.h"
#include "platform/posix/SettingsFile.h"
#include "platform/settings/UserKeyFile.h"
#include "shell/LauncherConfig.h"
#include "shell/resources/MessageSink.h"
#include "shell/resources/StringIds.h"
#include "shell/resources/StringTable.h"

namespace {

WideString Wide(const std::string& text) { return StrUtil::ToWide(String(text.c_str())); }

// "nobody (uid 65534)", or "uid 4242" for a number without a name.
std::string OwnerText(uid_t uid) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[1024];
    const std::string number = "uid " + std::to_string(uid);
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return std::string(found->pw_name) + " (" + number + ")";
    return number;
}

// As ls shows it: "drwxrwxr-x", "drwxrwxrwt", "lrwxrwxrwx", and "drwxrwxr-x+" with an ACL.
std::string ModeText(mode_t mode, bool acl) {
    std::string text = S_ISDIR(mode) ? "d" : S_ISLNK(mode) ? "l" : "-";
    const char* const letters = "rwxrwxrwx";
    for (int bit = 0; bit < 9; ++bit) text += (mode & (0400 >> bit)) ? letters[bit] : '-';
    if (mode & S_ISVTX) text[9] = (mode & S_IXOTH) ? 't' : 'T';
    if (acl) text += '+';
    return text;
}

// The player's settings, the page's language among them, are read only once the tree
// has passed: a refusal is said in Russian, then in English.
// A refusal told before root runs anything opens, in each language, with why root would.
WideString InBothLanguages(int id, std::initializer_list<WideString> values, std::optional<int> preface) {
    const auto say = [&](WideString (*load)(int)) {
        WideString text = preface ? load(*preface) + u" " : WideString();
        return text + FillPlaceholders(load(id), values);
    };
    return say(LoadResString) + u"\n\n" + say(LoadEnglishString);
}

// True when nothing was found; otherwise the user is told what, and by whom it can be changed.
bool NothingToTell(const std::optional<Posix::TreeFault>& fault, std::optional<int> preface = std::nullopt) {
    if (!fault) return true;
    ShowMessageAlsoOnStderr(RootRefusalText(*fault, preface), MessageStyle::IconError);
    return false;
}

}  // namespace

std::vector<Posix::TreeToCheck> TreesOfRun(const AppParams& params) {
    std::vector<Posix::TreeToCheck> trees = {{StrUtil::ToNarrow(params.gameRoot).Std(), false}, {".", true}};
    if (!params.cmdPath.IsEmpty()) trees.push_back({StrUtil::ToNarrow(params.cmdPath).Std(), false});
    return trees;
}

std::vector<std::string> SettingsFilesOfRun(const AppParams& params) {
    const auto narrow = [](const WideString& path) { return StrUtil::ToNarrow(path).Std(); };
    std::vector<std::string> files = {narrow(params.launcherCfgPath), narrow(params.globalCfgPath)};
    if ((params.update || params.reinstall) && !params.cmdPath.IsEmpty())
        files.push_back(Path::JoinGeneric(String(params.cmdPath), String(LoadResString(StringId::GlobalCfg))).Std());
    files.push_back(Path::JoinGeneric(String(params.binDir), String(WideString(kMainSiteFile))).Std());
    files.push_back(narrow(params.demo.Path()));
    for (const int key :
         {StringId::MainWindowPositionKey, StringId::FirewallDialogPositionKey, StringId::FirewallPostPositionKey}) {
        KeyFileLocation location;
        if (LocateUserKeyFile(narrow(LoadResString(key)), location) &&
            std::find(files.begin(), files.end(), location.file) == files.end())
            files.push_back(location.file);
    }
    return files;
}

WideString RootRefusalText(const Posix::TreeFault& fault, std::optional<int> preface) {
    if (!fault.error.Ok())
        return InBothLanguages(StringId::RootCannotCheckTree, {Wide(fault.path), Wide(fault.error.Words())}, preface);
    const WideString path = Wide(fault.path);
    const WideString owner = Wide(OwnerText(fault.owner));
    const WideString mode = Wide(ModeText(fault.mode, !fault.acl.empty()));
    if (!fault.acl.empty()) return InBothLanguages(StringId::RootRefusesAcl, {path, owner, mode, Wide(fault.acl)}, preface);
    if (fault.links > 1)
        return InBothLanguages(StringId::RootRefusesLinkedSettings, {path, owner, mode, Wide(std::to_string(fault.links))},
                               preface);
    return InBothLanguages(StringId::RootRefusesTree, {path, owner, mode}, preface);
}

bool RootMayWorkHere(const AppParams& params) {
    if (::geteuid() != 0) return true;
    // The check holds only while nobody else can write what root adds to the tree during
    // the run: folders and files it makes stay closed to others, whatever umask it got.
    ::umask(::umask(0) | S_IWGRP | S_IWOTH);
    std::optional<Posix::TreeFault> fault = Posix::FindWhatOthersCanChange(TreesOfRun(params));
    // Each reader checks its file again on the descriptor it reads through; this tells the
    // administrator before anything is written.
    if (!fault) fault = Posix::FindSettingsFileOthersCanChange(SettingsFilesOfRun(params));
    return NothingToTell(fault);
}

bool RootMayRun(const std::string& ownPath) {
    return NothingToTell(Posix::FindWhatOthersCanChange({{Path::FolderOf(String(ownPath.c_str())).Std(), true}}),
                         StringId::RootNotAskedFor);
}
