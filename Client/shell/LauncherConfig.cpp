#include "shell/LauncherConfig.h"

#include <sys/stat.h>

#include <cerrno>

#include "base/config/ConfigLine.h"
#include "base/config/LineReader.h"

#include "base/config/GlobalVar.h"
#include "base/runtime/StrUtil.h"
#include "shell/resources/StringIds.h"
#include "shell/resources/StringTable.h"

namespace Global {

Group* LauncherGroup() {
    static Group group = true;
    return &group;
}

}  // namespace Global

namespace {

// The static defaults show only when the string table lacks its entries.
Global::String hostIP("hostIP", "127.0.0.1", Global::LauncherGroup());
Global::Int hostPort("hostPort", 9326, Global::LauncherGroup());
Global::String hostPath("hostPath", "/patch/", Global::LauncherGroup());
Global::String hostType("hostType", "http", Global::LauncherGroup());
Global::Double hostTimeout("hostTimeout", kDefaultHostTimeoutMs, Global::LauncherGroup());
Global::String chnSrvlistUrl("chnSrvlistUrl", "", Global::LauncherGroup());

Global::WString launcherLogin("launcherLogin", u"", Global::UserGroup());

StorageLoader& LauncherStore() {
    static StorageLoader store(Global::LauncherGroup());
    return store;
}

String NarrowPath(const WideString& path) { return StrUtil::ToNarrow(path); }

bool IsControlOrBlank(char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; }

// A host name, or an IPv4 or bracketed IPv6 address: nothing a request line or the
// resolver would take otherwise.
bool IsUsableHost(const String& host) {
    if (host.IsEmpty()) return false;
    for (const char c : host) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!plain && c != '-' && c != '.' && c != ':' && c != '[' && c != ']') return false;
    }
    return true;
}

bool IsUsableBasePath(const String& path) {
    if (path.IsEmpty() || path[0] != '/') return false;
    for (const char c : path) {
        if (IsControlOrBlank(c)) return false;
    }
    return true;
}

// A regular file whose every line is a comment or a "key = value" line of valid UTF-8;
// a missing file reads as nothing and passes.
bool IsConfigurationFile(const String& path) {
    struct stat info {};
    if (::stat(path.CStr(), &info) != 0) return errno == ENOENT;
    // The reader opens regular files only: a folder or a FIFO in the file's place is none.
    RefPtr<Config::FileLineReader> reader = Config::FileLineReader::Create(path);
    if (!reader) return false;
    bool conversionFailed = false;
    WideString line;
    while (reader->ReadLine(conversionFailed, line)) {
        if (conversionFailed) return false;
        StrUtil::TrimRight(line);
        const Config::Line parsed = Config::Tokenize(line);
        if (!parsed.isComment && !parsed.hasValue) return false;
    }
    return true;
}

}  // namespace

StorageLoader& SettingsStore() {
    static StorageLoader store(Global::UserGroup());
    return store;
}

ServerAddress LoadServerAddress(const WideString& launcherCfgPath) {
    hostIP.SetString(StrUtil::ToNarrow(LoadResString(StringId::DefaultHost)));
    bool ok = false;
    const int port = StrUtil::ParseDec(StrUtil::ToNarrow(LoadResString(StringId::DefaultPort)).CStr(), &ok);
    hostPort.SetInt(ok ? port : 0);
    hostPath.SetString(StrUtil::ToNarrow(LoadResString(StringId::DefaultHostPath)));
    const String path = NarrowPath(launcherCfgPath);
    const bool readable = IsConfigurationFile(path);
    if (readable) LauncherStore().Load(path);
    // The number form of each value: a text such as "8080" in quotes reads as its number.
    ServerAddress address = MakeServerAddress(hostIP.GetString(), hostPath.GetString(), hostPort.GetDouble(),
                                              hostTimeout.GetDouble(), hostType.GetString());
    if (!readable || !IsUsableHost(address.host) || !IsUsableBasePath(address.basePath)) address.host = String();
    return address;
}

ServerDocuments LoadServerDocuments() {
    return ServerDocuments{StrUtil::ToNarrow(LoadResString(StringId::CurrentVersionName)),
                           StrUtil::ToNarrow(LoadResString(StringId::PatchesHistoryName)),
                           StrUtil::ToNarrow(LoadResString(StringId::LauncherTorrentName))};
}

String ConfiguredServerListUrl() { return chnSrvlistUrl.GetString(); }

WideString LoadUserSettings(const WideString& globalCfgPath) {
    SettingsStore().Load(NarrowPath(globalCfgPath));
    return launcherLogin.GetWString();
}

bool SaveLauncherLogin(const WideString& login) {
    launcherLogin.SetWString(login);
    return SettingsStore().Save();
}
