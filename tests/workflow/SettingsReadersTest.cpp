// Every reader of a settings file goes through the one door of the settings files: as
// root, a file that another user could have written is read as if it were not there,
// whatever check came before. The same bytes in a file of root's own are read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "base/runtime/StrUtil.h"
#include "platform/settings/UserKeyFile.h"
#include "shell/DemoMarker.h"
#include "shell/LauncherConfig.h"
#include "support/AnotherUser.h"
#include "support/OwnedTree.h"
#include "support/RequiredEnvironment.h"
#include "support/ScopedTempFolder.h"
#include "workflow/locale/LocaleFunctor.h"

namespace {

WideString Wide(const std::string& text) { return StrUtil::ToWide(String(text.c_str())); }
std::string Narrow(const WideString& text) { return StrUtil::ToNarrow(text).Std(); }

struct Reader {
    const char* name;
    const char* file;  // below the base
    std::string bytes;
    // What the reader takes from the file at base; "" when it takes nothing.
    std::function<std::string(const std::string& base)> read;
};

const Reader kReaders[] = {
    {"the update server's address", "Profiles/Launcher.cfg", "hostIP = \"203.0.113.9\"\n",
     [](const std::string& base) {
         const std::string host = LoadServerAddress(Wide(base + "/Profiles/Launcher.cfg")).host.Std();
         return host == "203.0.113.9" ? host : std::string();
     }},
    {"the user settings", "Personal/Global.cfg", "launcherLogin = \"theirs\"\n",
     [](const std::string& base) {
         const std::string login = Narrow(LoadUserSettings(Wide(base + "/Personal/Global.cfg")));
         return login == "theirs" ? login : std::string();
     }},
    {"the window positions", "config/Halvost/PatchSystem.ini", "[MainPatchDlg]\nhPos=17\n",
     [](const std::string& base) {
         setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
         int value = 0;
         const bool read = ReadUserKeyFileInt("Halvost\\PatchSystem\\MainPatchDlg", "hPos", value);
         unsetenv("XDG_CONFIG_HOME");
         return read ? std::to_string(value) : std::string();
     }},
    {"the game site's address", "bin/trd2.bin", std::string("s\0i\0t\0e\0", 8),
     [](const std::string& base) { return Narrow(ReadMainSite(String((base + "/bin/trd2.bin").c_str()))); }},
    {"the demo marker, which names a download to delete", "bin/demo.old", "Full_1",
     [](const std::string& base) {
         DemoMarker cancelled(DemoState::Cancelled, Wide(base + "/bin/demo.old"));
         cancelled.EndRun(Wide(base + "/Patches/"));
         return std::filesystem::exists(base + "/Patches/Full_1") ? std::string() : std::string("deleted");
     }},
};

TEST(SettingsReaders, AsRootEachReaderBelievesOnlyAFileNoOtherUserCouldHaveWritten) {
    if (!CanActAsAnotherUser()) SKIP_UNLESS_REQUIRED("only root can lay out files of other users");
    for (const Reader& reader : kReaders) {
        SCOPED_TRACE(reader.name);
        // Another user's file first: a value loaded from root's would stay in its variable.
        for (const uid_t owner : {kAnotherUid, uid_t(0)}) {
            const ScopedTempFolder temp;
            ASSERT_TRUE(MakeOwnedFolder(temp / "Patches/Full_1", 0755));
            ASSERT_TRUE(MakeOwnedFile(temp / reader.file, reader.bytes, 0644, owner));
            const std::string read = reader.read(temp.Path());
            if (owner == 0) {
                EXPECT_NE(read, "") << "root's own file";
            } else {
                EXPECT_EQ(read, "") << "another user's file";
            }
        }
    }
}

}  // namespace
