// What a launcher running as root checks and says when it refuses a tree: the trees of
// the run, and a message that names the path, its owner and its permissions, or why it
// could not be checked, in both languages, in a message box and on stderr.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "CapturingSink.h"
#include "shell/RootTreeCheck.h"
#include "shell/resources/StringIds.h"

namespace {

std::string Narrow(const WideString& text) { return StrUtil::ToNarrow(text).Std(); }

TEST(RootTreeCheck, TheTreesAreTheGameTheLaunchersOwnFolderWithItsProgramsAndTheCommandLinesFolder) {
    RefPtr<AppParams> params(new AppParams);
    params->gameRoot = WideString(u"../");
    const std::vector<Posix::TreeToCheck> plain = TreesOfRun(*params);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[0].path, "../");
    EXPECT_FALSE(plain[0].programs);
    EXPECT_EQ(plain[1].path, ".");
    EXPECT_TRUE(plain[1].programs);
    params->cmdPath = WideString(u"/tmp/LAUabcdef");
    const std::vector<Posix::TreeToCheck> withFolder = TreesOfRun(*params);
    ASSERT_EQ(withFolder.size(), 3u);
    EXPECT_EQ(withFolder[2].path, "/tmp/LAUabcdef");
    EXPECT_FALSE(withFolder[2].programs);
}

TEST(RootTreeCheck, TheSettingsFilesAreThoseTheRunReads) {
    setenv("XDG_CONFIG_HOME", "/home/admin/.config", 1);
    RefPtr<AppParams> params(new AppParams);
    params->binDir = WideString(u"./");
    params->launcherCfgPath = WideString(u"../Profiles/Launcher.cfg");
    params->globalCfgPath = WideString(u"../Personal/Global.cfg");
    params->demo = DemoMarker(DemoState::Full, WideString(u"../bin/demo.old"));
    const std::vector<std::string> installed = {"../Profiles/Launcher.cfg", "../Personal/Global.cfg", "./trd2.bin",
                                                "../bin/demo.old", "/home/admin/.config/Halvost/PatchSystem.ini"};
    EXPECT_EQ(SettingsFilesOfRun(*params), installed);
    // A launcher started from its download folder reads the user settings kept there.
    params->update = true;
    params->cmdPath = WideString(u"/tmp/LAUabcdef");
    std::vector<std::string> updating = installed;
    updating.insert(updating.begin() + 2, "/tmp/LAUabcdef/Personal/Global.cfg");
    EXPECT_EQ(SettingsFilesOfRun(*params), updating);
    unsetenv("XDG_CONFIG_HOME");
}

// Before the tree passes, the player's settings are not read: the message does not wait
// for the page's language and says it in Russian, then in English.
TEST(RootTreeCheck, TheMessageNamesThePathItsOwnerAndItsPermissionsInBothLanguages) {
    const Posix::TreeFault others{"/games/brennic/Patches", 65534, S_IFDIR | 0755, {}};
    const Posix::TreeFault open{"/games/brennic/data/maps", 0, S_IFDIR | 0777, {}};
    const Posix::TreeFault sticky{"/games/brennic/data/shared", 0, S_IFDIR | 01777, {}};
    const Posix::TreeFault link{"/games/brennic/data/Packs", 4242, S_IFLNK | 0777, {}};
    const Posix::TreeFault unchecked{"/games/brennic/data/loop", 0, 0, Posix::FileError(ELOOP)};

    const std::string text = Narrow(RootRefusalText(others));
    const std::size_t russian = text.find("/games/brennic/Patches (владелец nobody (uid 65534), права drwxr-xr-x)");
    const std::size_t english =
        text.find("/games/brennic/Patches (owner nobody (uid 65534), permissions drwxr-xr-x)");
    EXPECT_NE(russian, std::string::npos) << text;
    EXPECT_NE(english, std::string::npos) << text;
    EXPECT_LT(russian, english);
    EXPECT_NE(text.find("chown -h root, chmod go-w"), std::string::npos) << text;
    EXPECT_NE(Narrow(RootRefusalText(open)).find("(owner root (uid 0), permissions drwxrwxrwx)"), std::string::npos);
    EXPECT_NE(Narrow(RootRefusalText(sticky)).find("permissions drwxrwxrwt"), std::string::npos);
    // A number without a name in the user database is named by its number.
    EXPECT_NE(Narrow(RootRefusalText(link)).find("(owner uid 4242, permissions lrwxrwxrwx)"), std::string::npos);
    EXPECT_NE(Narrow(RootRefusalText(unchecked)).find("/games/brennic/data/loop could not be checked: "),
              std::string::npos);
}

// Told before pkexec is asked, each language's text opens with why root would have run.
TEST(RootTreeCheck, APrefaceOpensTheMessageInEachLanguage) {
    const Posix::TreeFault others{"/games/brennic/bin", 65534, S_IFDIR | 0755, {}};
    const std::string text = Narrow(RootRefusalText(others, StringId::RootNotAskedFor));
    const std::size_t english = text.find("Updating this game needs administrator rights");
    EXPECT_EQ(text.find("Для обновления этой игры нужны права администратора"), 0u) << text;
    EXPECT_NE(english, std::string::npos) << text;
    EXPECT_LT(text.find("/games/brennic/bin (владелец"), english);
    EXPECT_LT(english, text.find("/games/brennic/bin (owner"));
}

// An ACL and a settings file's second name are not seen in the permissions: the message
// names them, and says how they go.
TEST(RootTreeCheck, TheMessageNamesTheAclEntryOrTheNamesOfASettingsFileAndHowToMendThem) {
    const struct {
        Posix::TreeFault fault;
        const char* russian;
        const char* english;
        const char* remedy;
    } cases[] = {
        {{"/games/brennic/Patches", 0, S_IFDIR | 0775, {}, "user:nobody:rwx"},
         "/games/brennic/Patches (владелец root (uid 0), права drwxrwxr-x+) может изменить не только root: запись "
         "ACL user:nobody:rwx",
         "/games/brennic/Patches (owner root (uid 0), permissions drwxrwxr-x+) can be changed by a user other than "
         "root: its ACL entry user:nobody:rwx lets another user write",
         "setfacl -b"},
        {{"/games/brennic", 0, S_IFDIR | 0755, {}, "default:user:nobody:rwx"},
         "/games/brennic (владелец root (uid 0), права drwxr-xr-x+)",
         "/games/brennic (owner root (uid 0), permissions drwxr-xr-x+) can be changed by a user other than root: its "
         "ACL entry default:user:nobody:rwx",
         "setfacl -k"},
        {{"/games/brennic/Profiles/Launcher.cfg", 0, S_IFREG | 0644, {}, "", 2},
         "У файла настроек /games/brennic/Profiles/Launcher.cfg (владелец root (uid 0), права -rw-r--r--) несколько "
         "имён (жёстких ссылок: 2)",
         "The settings file /games/brennic/Profiles/Launcher.cfg (owner root (uid 0), permissions -rw-r--r--) has 2 "
         "names (hard links)",
         "cp -p FILE FILE.new, then mv FILE.new FILE"},
        // A settings file another user may change is told as a folder is, with the
        // commands for the whole game.
        {{"/games/brennic/Personal/Global.cfg", 65534, S_IFREG | 0644, {}},
         "/games/brennic/Personal/Global.cfg (владелец nobody (uid 65534), права -rw-r--r--) может изменить не "
         "только root",
         "/games/brennic/Personal/Global.cfg (owner nobody (uid 65534), permissions -rw-r--r--) can be changed by a "
         "user other than root",
         "chown -R -h root:root and chmod -R go-w"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault.path);
        const std::string text = Narrow(RootRefusalText(c.fault));
        const std::size_t russian = text.find(c.russian);
        const std::size_t english = text.find(c.english);
        EXPECT_NE(russian, std::string::npos) << text;
        EXPECT_NE(english, std::string::npos) << text;
        EXPECT_LT(russian, english);
        EXPECT_NE(text.find(c.remedy, english), std::string::npos) << text;
    }
}

TEST(RootTreeCheck, TheMessageGoesToTheBoxAndToStderrOnceEach) {
    const WideString text(u"the folder /games/x (owner nobody (uid 65534), permissions drwxr-xr-x)");
    CapturingSink box;
    SetMessageSink(&box);
    testing::internal::CaptureStderr();
    ShowMessageAlsoOnStderr(text, MessageStyle::IconError);
    const std::string printed = testing::internal::GetCapturedStderr();
    SetMessageSink(nullptr);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].first, "Launcher.exe");
    EXPECT_EQ(box.shown[0].second, Narrow(text));
    EXPECT_EQ(printed, "Launcher.exe: " + Narrow(text) + "\n");

    // Without a display the headless sink is the one that prints.
    testing::internal::CaptureStderr();
    ShowMessageAlsoOnStderr(text, MessageStyle::IconError);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Launcher.exe: " + Narrow(text) + "\n");
}

}  // namespace
