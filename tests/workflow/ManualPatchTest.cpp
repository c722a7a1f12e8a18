// The manual patch through the scripted prompt, over real patch folders in a temporary
// folder whose appliers are small shell scripts that would record any start: the folder
// checks and their messages, the chain of sibling folders with the same applier, the
// copies in the launcher's own folder that the plan names, and appliers that the signed
// version files do not vouch for. No applier of a chosen folder is ever started.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/config/GlobalVar.h"
#include "base/runtime/Log.h"
#include "platform/headless/ScriptedUserPrompt.h"
#include "shell/resources/StringIds.h"
#include "shell/resources/StringTable.h"
#include "support/RequiredEnvironment.h"
#include "support/TempDir.h"
#include "support/versions/SignedVersions.h"
#include "workflow/WorkflowValues.h"
#include "workflow/patches/ManualPatch.h"

namespace {

using namespace std::chrono_literals;
using Kind = ScriptedUserPrompt::Kind;

std::string Text(const WideString& text) { return String(text).Std(); }
WideString Wide(const std::string& text) { return WideString(String(text.c_str())); }

// An applier that appends its arguments to "calls" beside its folder, then does what
// the body says.
std::string Applier(const std::string& body) {
    return "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" >> \"$(dirname \"$0\")/../calls\"\necho >> \"$(dirname \"$0\")/../calls\"\n" +
           body + "\n";
}

enum class VersionFile { Signed, None, Unsigned, OtherVersion, Unlisting };

// The version that the last of these patch names ("A_B_FROM_TO_REST") leads to.
std::string LeadsTo(const std::vector<std::string>& patches) {
    std::string to;
    for (const std::string& patch : patches) {
        std::vector<std::string> fields(1);
        for (char c : patch) {
            if (c == '_') fields.emplace_back();
            else fields.back().push_back(c);
        }
        if (fields.size() >= 5) to = fields[3];
    }
    return to;
}

// The signed version file of a version, listing the applier of that body (none: "").
std::string VersionListing(const std::string& version, const std::string& applierBody) {
    VersionWriter::Model model;
    model.version = version;
    if (!applierBody.empty()) model.folders.push_back({"/bin/", {ListedFile("VaraRurezod.exe", Applier(applierBody))}});
    return SignedVersionFile(model);
}

class ManualPatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!BuiltInKeyIsSample()) SKIP_UNLESS_REQUIRED("the patch folders' version files are signed with the sample key");
        Workflow::ServerVersion() = "9";
        // A refusal is logged: into the test's own folder.
        SetLogFolder(String((game / "Personal/Logs/").c_str()));
    }
    void TearDown() override { Workflow::ServerVersion() = ""; }

    // A patch folder named like its patch, holding that patch, the signed version file of
    // the version it leads to (listing its applier) and an applier that would exit with
    // the code.
    std::string PatchFolder(const std::string& folder, const std::vector<std::string>& patches,
                            const std::string& applierBody = "exit 4", VersionFile versionFile = VersionFile::Signed) {
        for (const std::string& patch : patches) dir.WriteFile(folder + "/" + patch, "patch bytes of " + patch);
        const std::string leadsTo = LeadsTo(patches);
        if (versionFile == VersionFile::Signed) dir.WriteFile(folder + "/game.version", VersionListing(leadsTo, applierBody));
        if (versionFile == VersionFile::Unlisting) dir.WriteFile(folder + "/game.version", VersionListing(leadsTo, ""));
        if (versionFile == VersionFile::OtherVersion)
            dir.WriteFile(folder + "/game.version", VersionListing(leadsTo + ".1", applierBody));
        if (versionFile == VersionFile::Unsigned) dir.WriteFile(folder + "/game.version", "ver5 " + leadsTo);
        if (!applierBody.empty()) {
            dir.WriteFile(folder + "/VaraRurezod.exe", Applier(applierBody));
            ::chmod((dir / (folder + "/VaraRurezod.exe")).c_str(), 0755);
        }
        return dir / (folder + "/VaraRurezod.exe");
    }
    std::string Chained(const std::string& folder, const std::string& applierBody = "exit 4") {
        return PatchFolder(folder, {std::filesystem::path(folder).filename().string()}, applierBody);
    }
    // The folders whose appliers were asked, in order.
    std::vector<std::string> Calls() const {
        std::vector<std::string> folders;
        const std::string calls = dir.ReadFile("calls");
        std::size_t start = 0;
        for (std::size_t end; (end = calls.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string line = calls.substr(start, end - start);
            const std::string program = line.substr(0, line.find('|'));
            folders.push_back(std::filesystem::path(program).parent_path().filename().string());
        }
        return folders;
    }
    ManualPatchPlaces Places() const { return {Wide(game / "Patches/"), String((game / "Profiles/game.version").c_str())}; }
    std::optional<ManualPatchChain> Choose(const std::string& installed) {
        return ManualPatch(prompt, Places()).Choose(Wide(installed));
    }
    // Where the launcher keeps the copy of a file of the chain's n-th folder.
    std::string Copy(int n, const std::string& name) const {
        return game / ("Patches/Manual/" + std::to_string(n) + "/" + name);
    }

    TempDir dir;
    TempDir game;
    ScriptedUserPrompt prompt;
};

TEST_F(ManualPatchTest, ChainedSiblingFoldersBecomeOnePlanInChainOrder) {
    prompt.files.push_back(Chained("p_q_1.0.1_1.0.2_.patch"));
    // Names are matched without letter case; an unrelated sibling is left alone.
    Chained("P_Q_1.0.2_1.0.3_.PATCH");
    Chained("p_q_1.0.5_1.0.6_.patch");
    prompt.answers.push_back(true);

    const std::optional<ManualPatchChain> chain = Choose("1.0.1");
    ASSERT_TRUE(chain);
    // The plan names the copies in the launcher's own folder, never the chosen ones.
    EXPECT_EQ(Text(chain->applierPath), Copy(1, "VaraRurezod.exe"));
    EXPECT_EQ(ReadWholeFile(Text(chain->applierPath)), Applier("exit 4"));
    EXPECT_EQ(chain->applierRecords.Size(), 1u);
    ASSERT_EQ(chain->entries.Size(), 2u);
    const ManualPatchEntry& first = chain->entries[0];
    EXPECT_EQ(Text(first.version), "1.0.2");
    EXPECT_EQ(Text(first.gameVersionFile), Copy(1, "game.version"));
    EXPECT_EQ(ReadWholeFile(Text(first.gameVersionFile)), dir.ReadFile("p_q_1.0.1_1.0.2_.patch/game.version"));
    ASSERT_EQ(first.patchFiles.Size(), 1u);
    EXPECT_EQ(Text(first.patchFiles[0]), Copy(1, "p_q_1.0.1_1.0.2_.patch"));
    EXPECT_EQ(ReadWholeFile(Text(first.patchFiles[0])), "patch bytes of p_q_1.0.1_1.0.2_.patch");
    EXPECT_EQ(Text(chain->entries[1].version), "1.0.3");
    EXPECT_EQ(Text(chain->entries[1].gameVersionFile), Copy(2, "game.version"));
    EXPECT_FALSE(std::filesystem::exists(Copy(3, "")));

    // The file dialog, then the confirmation naming the last version, under the game's name.
    ASSERT_EQ(prompt.shown.size(), 2u);
    EXPECT_EQ(prompt.shown[0].kind, Kind::File);
    EXPECT_EQ(prompt.shown[0].text, Text(FormatResString(160, {WideString(u"1.0.1")})));
    EXPECT_EQ(prompt.shown[0].caption, Text(LoadResString(161)) + " (VaraRurezod.exe)");
    EXPECT_EQ(prompt.fileRequests[0].fileName, "VaraRurezod.exe");
    EXPECT_EQ(prompt.shown[1].kind, Kind::Question);
    EXPECT_EQ(prompt.shown[1].text, Text(FormatResString(165, {WideString(u"1.0.3")})));
    EXPECT_EQ(prompt.shown[1].caption, "Бренник Онлайн");
    // No applier of the folders was started: they are only read.
    EXPECT_TRUE(Calls().empty());
}

TEST_F(ManualPatchTest, TheChainEndsAtAFolderThatDoesNotContinueIt) {
    const struct {
        const char* name;
        std::string second;      // the sibling found by the first folder's mask
        std::string secondBody;  // its applier
        std::size_t entries;
    } cases[] = {
        {"another applier", "p_q_2_3_.patch", "exit 5", 1},
        {"no applier", "p_q_2_3_.patch", "", 1},
        {"not announced yet", "p_q_2_9.9_.patch", "exit 4", 1},
        {"leads back", "p_q_2_1_.patch", "exit 4", 1},
        {"leads to an older version not walked", "p_q_2_1.5_.patch", "exit 4", 1},
        {"stays at its version", "p_q_2_2_.patch", "exit 4", 1},
        {"continues", "p_q_2_3_.patch", "exit 4", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir / "chain");
        prompt.files.push_back(Chained("chain/p_q_1_2_.patch"));
        Chained("chain/" + c.second, c.secondBody);
        prompt.answers.push_back(true);
        const std::optional<ManualPatchChain> chain = Choose("1");
        ASSERT_TRUE(chain);
        EXPECT_EQ(chain->entries.Size(), c.entries);
        EXPECT_EQ(prompt.shown.back().text,
                  Text(FormatResString(165, {chain->entries[chain->entries.Size() - 1].version})));
    }
    EXPECT_TRUE(Calls().empty());
}

TEST_F(ManualPatchTest, AFolderMatchingItsOwnNextMaskIsNotWalkedAgain) {
    // The folder's patch leads 7 -> 8, and the mask of what follows 8 matches the folder
    // itself; the sibling that matches too starts elsewhere.
    prompt.files.push_back(PatchFolder("a_b_8_x_.patch", {"a_b_7_8_.patch"}));
    PatchFolder("a_b_8_z_.patch", {"a_b_9_10_.patch"});
    prompt.answers.push_back(true);

    const std::optional<ManualPatchChain> chain = Choose("7");
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->entries.Size(), 1u);
    EXPECT_EQ(prompt.shown.back().text, Text(FormatResString(165, {WideString(u"8")})));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(ManualPatchTest, MaskCharactersInNamesMatchOnlyThemselves) {
    const struct {
        std::string prefix, decoy;
    } cases[] = {{"x[1]", "x1"}, {"p*", "pZZ"}, {"w?", "wA"}, {"b\\", "b"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        std::filesystem::remove_all(dir / "set");
        prompt.files.push_back(Chained("set/" + c.prefix + "_q_1_2_.patch"));
        // The decoy sorts first and would chain if the prefix were a pattern.
        Chained("set/" + c.decoy + "_q_2_3_.patch");
        Chained("set/" + c.prefix + "_q_2_4_.patch");
        prompt.answers.push_back(true);
        const std::optional<ManualPatchChain> chain = Choose("1");
        ASSERT_TRUE(chain);
        ASSERT_EQ(chain->entries.Size(), 2u);
        EXPECT_EQ(Text(chain->entries[1].version), "4");
    }
}

TEST_F(ManualPatchTest, RefusedFoldersAreExplainedAndTheDialogComesBack) {
    prompt.files = {
        PatchFolder("short", {"p_q_1_2.patch", "p_1_2_.patch"}),  // fewer than five fields
        PatchFolder("empty versions", {"____.patch"}),
        PatchFolder("no version file", {"p_q_1_2_.patch"}, "exit 4", VersionFile::None),
        PatchFolder("unsigned version file", {"p_q_1_2_.patch"}, "exit 4", VersionFile::Unsigned),
        PatchFolder("version file of another version", {"p_q_1_2_.patch"}, "exit 4", VersionFile::OtherVersion),
        PatchFolder("no applier", {"p_q_1_2_.patch"}, ""),
        // Only the applier's own file is read: what lies in its place is never waited on.
        [this] {
            const std::string fifo = PatchFolder("a FIFO as the applier", {"p_q_1_2_.patch"}, "");
            ::mkfifo(fifo.c_str(), 0700);
            return fifo;
        }(),
        PatchFolder("future", {"p_q_0.5_12.0_.patch"}),  // whatever its start
        PatchFolder("other start", {"p_q_1.0.0_1.0.2_.patch"}),
        // Signed files of older versions would take the game back.
        PatchFolder("leads back", {"p_q_1.0.1_1.0.0_.patch"}),
        PatchFolder("stays", {"p_q_1.0.1_1.0.1_.patch"}),
        std::nullopt,
    };
    EXPECT_FALSE(Choose("1.0.1"));

    const std::string missing = Text(LoadResString(164));
    const std::vector<std::string> expected = {
        missing, missing, missing, missing, missing, missing, missing, Text(LoadResString(163)),
        Text(FormatResString(162, {WideString(u"1.0.0"), WideString(u"1.0.1")})),
        Text(FormatResString(StringId::ManualPatchNotNewer, {WideString(u"1.0.1"), WideString(u"1.0.0")})),
        Text(FormatResString(StringId::ManualPatchNotNewer, {WideString(u"1.0.1"), WideString(u"1.0.1")})),
    };
    std::vector<std::string> messages;
    for (const ScriptedUserPrompt::Shown& shown : prompt.shown) {
        if (shown.kind == Kind::Message) {
            messages.push_back(shown.text);
            EXPECT_EQ(shown.caption, "Бренник Онлайн");
        }
    }
    EXPECT_EQ(messages, expected);
    EXPECT_EQ(prompt.fileRequests.size(), 12u);
    EXPECT_TRUE(prompt.files.empty());
    EXPECT_TRUE(Calls().empty());
}

// A version file that will not do is logged as refused, with what it is instead: in the
// chosen folder, and in its copy in the launcher's folder (the player's folder changed
// in between). A folder without one is only incomplete. The log opens once a process,
// in this test's folder: ctest runs each test in a process of its own.
TEST_F(ManualPatchTest, ARefusedVersionFileIsLoggedWithWhyItWasRefused) {
    const std::string logPath = game / "Personal/Logs/Launcher.log";
    const auto logText = [&] { return std::filesystem::exists(logPath) ? ReadWholeFile(logPath) : std::string(); };
    const struct {
        const char* name;
        VersionFile versionFile;
        bool copied;      // refused in the copy, not in the chosen folder
        std::string why;  // "" when nothing is logged
    } cases[] = {
        {"unsigned, in the chosen folder", VersionFile::Unsigned, false, "it is no signed version file"},
        {"of another version, in the chosen folder", VersionFile::OtherVersion, false, "it names 2.1"},
        {"missing from the chosen folder", VersionFile::None, false, ""},
        {"unsigned, once copied", VersionFile::Unsigned, true, "it is no signed version file"},
        {"of another version, once copied", VersionFile::OtherVersion, true, "it names 2.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir / "set");
        const std::string applier = PatchFolder("set/p_q_1_2_.patch", {"p_q_1_2_.patch"}, "exit 4", c.versionFile);
        const std::string versionFile = dir / "set/p_q_1_2_.patch/game.version";
        const std::size_t before = logText().size();
        if (c.copied) {
            ManualPatchEntry entry;
            entry.version = WideString(u"2");
            entry.gameVersionFile = Wide(versionFile);
            entry.patchFiles.PushBack(Wide(dir / "set/p_q_1_2_.patch/p_q_1_2_.patch"));
            ManualPatchChain chosen;
            chosen.applierPath = Wide(applier);
            chosen.entries.PushBack(entry);
            EXPECT_FALSE(ManualPatch(prompt, Places()).TakeIntoOwnFolder(chosen));
            EXPECT_FALSE(std::filesystem::exists(game / "Patches/Manual"));
        } else {
            prompt.files.push_back(applier);
            EXPECT_FALSE(Choose("1"));
        }
        const std::string logged = logText().substr(before);
        if (c.why.empty()) {
            EXPECT_EQ(logged.find("refused"), std::string::npos) << logged;
        } else {
            EXPECT_NE(logged.find("patch from a folder refused (version): " + versionFile +
                                  " is not the signed version file of 2: " + c.why + "\n"),
                      std::string::npos)
                << logged;
            EXPECT_EQ(logged.find("(applier)"), std::string::npos) << logged;
        }
    }
    EXPECT_TRUE(Calls().empty());
}

TEST_F(ManualPatchTest, CancellingOrAnsweringNoChangesNothing) {
    EXPECT_FALSE(Choose("1"));
    EXPECT_EQ(prompt.shown.size(), 1u);

    prompt.files.push_back(Chained("p_q_1_2_.patch"));
    prompt.answers.push_back(false);
    EXPECT_FALSE(Choose("1"));
    EXPECT_EQ(prompt.shown.back().kind, Kind::Question);
}

// The dialogs follow the page's language, which the locale feature keeps in the user
// setting "localization"; every other language reads the Russian texts, as the page does.
TEST_F(ManualPatchTest, EveryDialogSpeaksThePagesLanguage) {
    struct Words {
        std::string title, filter, missing, question, caption, open, cancel, yes, no;
    };
    const Words russian = {"Применить патч для версии 1 вручную",
                           "Файл патча Бренника Онлайн (VaraRurezod.exe)",
                           "Необходимые для применения патча файлы не найдены в данной директории",
                           "Найдены обновления до версии 2. Вы действительно хотите установить их?",
                           "Бренник Онлайн", "Открыть", "Отмена", "Да", "Нет"};
    const Words english = {"Apply the patch for version 1 by hand",
                           "Brennic Online patch file (VaraRurezod.exe)",
                           "The files needed to apply the patch are not in this folder",
                           "Updates up to version 2 were found. Do you really want to install them?",
                           "Brennic Online", "Open", "Cancel", "Yes", "No"};
    const struct {
        const char16_t* locale;
        const Words& words;
    } cases[] = {{u"en", english}, {u"ru", russian}, {u"", russian}, {u"de", russian}};
    const std::string refused = PatchFolder("refused", {"p_q_1_2_.patch"}, "exit 4", VersionFile::None);
    const std::string accepted = Chained("p_q_1_2_.patch");
    Global::WString localization("localization");
    for (const auto& c : cases) {
        SCOPED_TRACE(Text(WideString(c.locale)));
        localization.SetWString(WideString(c.locale));
        prompt.shown.clear();
        prompt.fileRequests.clear();
        prompt.questionButtons.clear();
        prompt.files = {refused, accepted};
        prompt.answers.push_back(true);
        EXPECT_TRUE(Choose("1"));

        ASSERT_EQ(prompt.fileRequests.size(), 2u);
        const FileChoiceRequest& request = prompt.fileRequests[0];
        EXPECT_EQ(request.title, c.words.title);
        EXPECT_EQ(request.filterName, c.words.filter);
        EXPECT_EQ(request.buttons.accept, c.words.open);
        EXPECT_EQ(request.buttons.decline, c.words.cancel);
        ASSERT_EQ(prompt.shown.size(), 4u);
        EXPECT_EQ(prompt.shown[1].text, c.words.missing);
        EXPECT_EQ(prompt.shown[1].caption, c.words.caption);
        EXPECT_EQ(prompt.shown[3].text, c.words.question);
        EXPECT_EQ(prompt.shown[3].caption, c.words.caption);
        ASSERT_EQ(prompt.questionButtons.size(), 1u);
        EXPECT_EQ(prompt.questionButtons[0].accept, c.words.yes);
        EXPECT_EQ(prompt.questionButtons[0].decline, c.words.no);
    }
    localization.SetWString(WideString());
}

TEST_F(ManualPatchTest, SeveralPatchFilesOfAFolderAllBelongToItsEntry) {
    prompt.files.push_back(PatchFolder("multi", {"p_q_1_2_.patch", "notes.txt", "p_q_1_3_b.patch"}));
    std::filesystem::create_directories(dir / "multi/folder.patch");
    prompt.answers.push_back(true);
    const std::optional<ManualPatchChain> chain = Choose("1");
    ASSERT_TRUE(chain);
    const ManualPatchEntry& entry = chain->entries[0];
    ASSERT_EQ(entry.patchFiles.Size(), 2u);
    EXPECT_EQ(Text(entry.patchFiles[0]), Copy(1, "p_q_1_2_.patch"));
    EXPECT_EQ(Text(entry.patchFiles[1]), Copy(1, "p_q_1_3_b.patch"));
    // The versions come from the last name in order.
    EXPECT_EQ(Text(entry.version), "3");
}

// The applier copied into the launcher's folder must be one that the last patch's
// signed version file lists, or the installed one as the installed version file lists
// it; otherwise the player hears that the patch was refused, and no copy stays.
TEST_F(ManualPatchTest, OnlyAnApplierTheSignedVersionFilesListIsTaken) {
    const struct {
        const char* name;
        VersionFile lastFile;     // the chain's last version file
        bool installedListsIt;    // the installed version file lists the chosen applier
        bool taken;
    } cases[] = {
        {"listed by the last version file", VersionFile::Signed, false, true},
        {"listed by the installed version file only", VersionFile::Unlisting, true, true},
        {"listed by neither", VersionFile::Unlisting, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir / "set");
        std::filesystem::remove(game / "Profiles/game.version");
        if (c.installedListsIt) game.WriteFile("Profiles/game.version", VersionListing("1", "exit 4"));
        prompt.files.push_back(Chained("set/p_q_1_2_.patch"));
        PatchFolder("set/p_q_2_3_.patch", {"p_q_2_3_.patch"}, "exit 4", c.lastFile);
        prompt.answers.push_back(true);
        prompt.shown.clear();
        const std::optional<ManualPatchChain> chain = Choose("1");
        EXPECT_EQ(static_cast<bool>(chain), c.taken);
        EXPECT_EQ(std::filesystem::exists(game / "Patches/Manual"), c.taken);
        if (!c.taken) {
            ASSERT_EQ(prompt.shown.back().kind, Kind::Message);
            EXPECT_EQ(prompt.shown.back().text, Text(FormatResString(StringId::ManualPatchApplierRefused, {WideString(u"3")})));
        }
    }
    EXPECT_TRUE(Calls().empty());
}

TEST_F(ManualPatchTest, AChainThatCannotBeCopiedIsToldAndLeavesNothing) {
    // A file where the launcher's folder for the copies should be.
    game.WriteFile("Patches", "not a folder");
    prompt.files.push_back(Chained("p_q_1_2_.patch"));
    prompt.answers.push_back(true);
    EXPECT_FALSE(Choose("1"));
    ASSERT_EQ(prompt.shown.back().kind, Kind::Message);
    EXPECT_EQ(prompt.shown.back().text, Text(LoadResString(StringId::ManualPatchNotCopied)));
    EXPECT_EQ(game.ReadFile("Patches"), "not a folder");
}

// The player's folders are joined as the generic form joins names (PathGeneric's test).
TEST_F(ManualPatchTest, TheApplierCaptionAndNextFolderMask) {
    EXPECT_EQ(Text(ManualPatch::GetApplierName()), "VaraRurezod.exe");
    EXPECT_EQ(Text(ManualPatch::GetCaption()), "Бренник Онлайн");
    EXPECT_EQ(NextFolderMask(WideString(u"a*"), WideString(u"[b"), WideString(u"1?")).Std(),
              std::u16string(u"a\\*_\\[b_1\\?_*_.patch"));
}

}  // namespace
