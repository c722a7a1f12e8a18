/*
 * Checks the launcher's text and data resources: entries read by number from the string table, the
 * seed list parsed into a torrent session's web seeds, the table's line format, the filling of
 * `%s` marks, the English table chosen by the `localization` global, unique numbers in both
 * tables, the packed page archive, and messages routed through a replaceable message sink. The
 * `localization` global and the message sink are process-wide, so the tests that set them put them
 * back at the end, leaving later tests on the main table and the default sink.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "base/config/GlobalVar.h"
#include "base/runtime/StrUtil.h"
#include "engine/torrent/TorrentSessionConfig.h"
#include "shell/resources/MessageSink.h"
#include "shell/resources/ResourceData.h"
#include "shell/resources/StringIds.h"
#include "shell/resources/StringTable.h"
#include "support/FileBytes.h"

namespace {

// Narrows the loaded entry to compare it with the UTF-8 literals below; a number with no entry
// gives an empty text.
std::string Text(int id) { return StrUtil::ToNarrow(LoadResString(id)).Std(); }

TEST(StringTable, CarriesTheEntriesAsTheyStand) {
    EXPECT_EQ(Text(140), "VaraRurezod.exe");
    EXPECT_EQ(Text(143), "This application requires administrator privileges");
    EXPECT_EQ(Text(150), "Halvost\\PatchSystem\\MainPatchDlg");
    EXPECT_EQ(Text(166), "bin/demo.bin");
    EXPECT_EQ(Text(167), "/");
    EXPECT_EQ(Text(172), "Бренник Онлайн");
    EXPECT_EQ(Text(159), "Рабочий путь содержит недопустимый символ '#'");
    EXPECT_TRUE(Text(151).starts_with("Внимание! Произошла критическая ошибка в работе java-модуля."));
    // Both a missing entry and a negative number read as empty text, not as a failure.
    EXPECT_EQ(Text(131), "");  // the table holds no such entry
    EXPECT_EQ(Text(-1), "");
}

// The seed servers, as the download steps hand them to their torrent sessions.
TEST(StringTable, SeedListGivesTheWebSeedUrls) {
    TorrentSessionConfig config;
    // The entry is one text that `SetSeedUrls` splits; this test expects exactly two URLs.
    config.SetSeedUrls(StrUtil::ToNarrow(LoadResString(StringId::SeedServers)));
    ASSERT_EQ(config.seedUrls.Size(), 2u);
    for (const String& url : config.seedUrls) {
        // `Find` returning 0 means each URL begins with the scheme, not just contains it
        // somewhere.
        EXPECT_EQ(url.Find("http://"), 0) << url.CStr();
        EXPECT_EQ(url[url.Length() - 1], '/') << url.CStr();  // libtorrent appends the torrent's paths
    }
}

TEST(FindStringEntry, ReadsTheTableFormat) {
    // Each line is number, tab, text. A line starting with `#` is a comment even though it holds a
    // tab and a number. The `\r` of a CRLF ending is dropped. Entry 12 must not be found as entry
    // 1. Lines whose number field is `x3` or `3 ` are not entries. The text runs to the end of the
    // line, keeping later tabs.
    const std::string_view table = "# comment\t1\n1\tone\r\n2\t\n12\ttwelve\nx3\tbad\n3 \tbad\n4\tfour\tstill four";
    bool found = false;
    EXPECT_EQ(FindStringEntry(table, 1, &found).View(), u"one");
    EXPECT_TRUE(found);
    // A present but empty entry also sets `found`, which tells it apart from an absent one.
    EXPECT_EQ(FindStringEntry(table, 2, &found).View(), u"");
    EXPECT_TRUE(found);  // present, and empty
    EXPECT_EQ(FindStringEntry(table, 12).View(), u"twelve");
    // 3 appears only on malformed lines, so it is not found.
    FindStringEntry(table, 3, &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(FindStringEntry(table, 4).View(), u"four\tstill four");
}

TEST(FormatResString, FillsEachMarkInTurnAndNothingElse) {
    const struct {
        const char16_t* text;
        std::initializer_list<WideString> values;
        const char16_t* filled;
    } cases[] = {
        {u"for %s, not %s", {WideString(u"1.2"), WideString(u"1.1")}, u"for 1.2, not 1.1"},
        {u"%s%%d %s", {WideString(u"%s"), WideString(u"x")}, u"%s%%d x"},  // values are not marks
        {u"one %s and %s", {WideString(u"only")}, u"one only and %s"},
        {u"no mark", {WideString(u"unused")}, u"no mark"},
        {u"%", {}, u"%"},
    };
    // Each `%s` takes the next value in turn. An inserted value is not scanned again, so its own
    // `%s` stays. `%%` is not collapsed. A mark with no value left stays as `%s`. Extra values are
    // dropped. A lone `%` is kept.
    for (const auto& c : cases) EXPECT_EQ(FillPlaceholders(WideString(c.text), c.values).View(), c.filled);
    // `FormatResString` loads the entry by its id and then fills it as above.
    EXPECT_EQ(StrUtil::ToNarrow(FormatResString(StringId::ManualPatchConfirm, {WideString(u"1.0.3")})).Std(),
              "Найдены обновления до версии 1.0.3. Вы действительно хотите установить их?");
}

// The English twins: each stands for an entry of the main table, with the same marks in
// the same order, so that one call fills either; they are shown only while the page is
// in English, and every other language reads the main table, as the page falls back.
TEST(StringTable, EnglishTwinsKeepTheirEntrysMarksAndShowOnlyForAnEnglishPage) {
    // Reads the source tables themselves, found relative to the test data folder.
    const std::string english = ReadWholeFile(LAUNCHER_TEST_DATA "/../Client/resources/StringTable.en.tsv");
    const std::string main = ReadWholeFile(LAUNCHER_TEST_DATA "/../Client/resources/StringTable.tsv");
    std::size_t twins = 0;
    std::istringstream lines(english);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        // The number is the text before the first tab; a line not starting with digits makes
        // `stoi` throw, which fails the test.
        const int id = std::stoi(line.substr(0, line.find('\t')));
        SCOPED_TRACE(id);
        bool found = false;
        const std::u16string entry = FindStringEntry(main, id, &found).Std();
        ASSERT_TRUE(found);
        const std::u16string twin = FindStringEntry(english, id).Std();
        // A twin identical to its main entry fails the test, so each twin must actually differ.
        EXPECT_NE(twin, entry);
        const auto marks = [](const std::u16string& text) {
            std::size_t count = 0;
            // Counts non-overlapping `%s` marks, resuming two characters past each one found.
            for (std::size_t at = text.find(u"%s"); at != std::u16string::npos; at = text.find(u"%s", at + 2)) ++count;
            return count;
        };
        EXPECT_EQ(marks(twin), marks(entry));
        ++twins;
    }
    // The floor keeps an empty or unread file from passing with zero twins.
    EXPECT_GE(twins, 10u);

    Global::WString localization("localization");
    const struct {
        const char16_t* locale;
        const char* title;
    } cases[] = {{u"en", "Brennic Online (1.0.0)"}, {u"ru", "Бренник Онлайн (1.0.0)"}, {u"", "Бренник Онлайн (1.0.0)"},
                 {u"EN", "Бренник Онлайн (1.0.0)"}};
    for (const auto& c : cases) {
        localization.SetWString(WideString(c.locale));
        EXPECT_EQ(StrUtil::ToNarrow(FormatPlayerString(StringId::TitleWithVersion, {WideString(u"1.0.0")})).Std(), c.title);
        // An entry without a twin reads the same in every language.
        EXPECT_EQ(StrUtil::ToNarrow(LoadPlayerString(StringId::PatchApplier)).Std(), "VaraRurezod.exe");
    }
    // Put back the default so later tests read the main table.
    localization.SetWString(WideString());
}

// Two branches that each take a free number for a new entry can take the same one: the
// table would then give one of the two texts for both.
TEST(StringTable, EachNumberNamesOneEntryInEachTable) {
    for (const char* name : {"StringTable.tsv", "StringTable.en.tsv"}) {
        SCOPED_TRACE(name);
        const std::string table = ReadWholeFile(LAUNCHER_TEST_DATA "/../Client/resources/" + std::string(name));
        std::set<int> seen;
        std::size_t entries = 0;
        std::istringstream lines(table);
        for (std::string line; std::getline(lines, line);) {
            if (line.empty() || line[0] == '#') continue;
            const int id = std::stoi(line.substr(0, line.find('\t')));
            // `insert` reports false when the number was already seen in this table.
            EXPECT_TRUE(seen.insert(id).second) << "entry " << id << " comes twice";
            ++entries;
        }
        EXPECT_GE(entries, 10u);
    }
}

TEST(LoadResourceData, GivesTheZipOfThePageTree) {
    ByteVector archive;
    ASSERT_TRUE(LoadResourceData(ResourceId::UiArchive, archive));
    // 22 bytes is the size of a zip end-of-central-directory record without a comment, so anything
    // smaller cannot be a whole archive.
    ASSERT_GT(archive.Size(), 22u);
    const std::string_view bytes(reinterpret_cast<const char*>(archive.Data()), archive.Size());
    // The archive must open with a zip local file header.
    EXPECT_TRUE(bytes.starts_with("PK\x03\x04"));
    EXPECT_NE(bytes.find("PK\x05\x06"), std::string_view::npos);  // the central directory's end
    EXPECT_NE(bytes.find("Launcher/res/launcher.htm"), std::string_view::npos);
    // The string tables are kept out of the page archive.
    EXPECT_EQ(bytes.find("StringTable.tsv"), std::string_view::npos);
    // An id with no resource returns false.
    EXPECT_FALSE(LoadResourceData(104, archive));
}

TEST(ShowResourceMessage, ShowsTheEntryUnderTheProgramsName) {
    struct Sink : IMessageSink {
        std::string caption, text;
        int style = -1;
        // Records the last call and answers Yes, so the test can see that `ShowResourceMessage`
        // passes the sink's answer back.
        int Show(const WideString& t, const WideString& c, int s) override {
            text = StrUtil::ToNarrow(t).Std();
            caption = StrUtil::ToNarrow(c).Std();
            style = s;
            return MessageResult::Yes;
        }
    } sink;
    SetMessageSink(&sink);
    // In the page's language: the player chose English.
    Global::WString localization("localization");
    localization.SetWString(WideString(u"en"));
    // With `en` set, the message uses the English twin's text.
    ShowResourceMessage(StringId::NetworkDrive, MessageStyle::IconError);
    EXPECT_EQ(sink.text, "The application cannot be started from a network drive");
    localization.SetWString(WideString());
    ShowResourceMessage(StringId::NetworkDrive, MessageStyle::IconError);
    EXPECT_EQ(sink.text, "Приложение не может быть запущено с сетевого диска");
    // The return value is whatever the sink answered.
    EXPECT_EQ(ShowResourceMessage(StringId::NeedsAdministrator, MessageStyle::IconError), MessageResult::Yes);
    SetMessageSink(nullptr);
    // Detaching the sink leaves its recorded fields in place. The caption is the program's name,
    // whatever the entry.
    EXPECT_EQ(sink.caption, "Launcher.exe");
    EXPECT_EQ(sink.text, "This application requires administrator privileges");
    EXPECT_EQ(sink.style, MessageStyle::IconError);
    // Headless, nobody answers: a question reads as No.
    EXPECT_EQ(HeadlessMessageSink().Show(WideString(u"q"), WideString(u"c"), MessageStyle::YesNo), MessageResult::No);
}

}  // namespace
