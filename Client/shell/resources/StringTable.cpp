/*
 * Looks up entries in two tables embedded as raw bytes, the main one and an English one. Each
 * lookup scans a table line by line with no cache. The "localization" setting decides which table
 * a player string comes from, and placeholders are filled by plain substitution rather than by a
 * format call.
 */
#include "shell/resources/StringTable.h"

#include <charconv>
#include <cstddef>

#include "base/config/GlobalVar.h"
#include "base/runtime/StrUtil.h"

extern const unsigned char kEmbeddedStringTable[];
extern const std::size_t kEmbeddedStringTable_size;
extern const unsigned char kEmbeddedStringTableEn[];
extern const std::size_t kEmbeddedStringTableEn_size;

namespace {

// The page's language, as the locale feature stores it.
Global::WString localization("localization");

std::string_view Table(const unsigned char* bytes, std::size_t size) {
    return std::string_view(reinterpret_cast<const char*>(bytes), size);
}

}  // namespace

// A linear scan where the first matching line wins, so a later duplicate of a number is never
// read; a missing id answers empty text with found false.
WideString FindStringEntry(std::string_view table, int id, bool* found) {
    if (found) *found = false;
    while (!table.empty()) {
        const std::size_t end = table.find('\n');
        std::string_view line = table.substr(0, end);
        // A last line without a trailing newline is still read.
        table = end == std::string_view::npos ? std::string_view() : table.substr(end + 1);
        // CRLF line ends are accepted.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t tab = line.find('\t');
        if (line.empty() || line.front() == '#' || tab == std::string_view::npos) continue;
        int number = 0;
        const auto [rest, error] = std::from_chars(line.data(), line.data() + tab, number);
        // The number must fill everything before the tab: "135\tx" matches id 135, but " 135\tx"
        // and "135a\tx" are skipped.
        if (error != std::errc() || rest != line.data() + tab || number != id) continue;
        if (found) *found = true;
        // Everything after the first tab is the text, so any further tabs are kept in it.
        return StrUtil::ToWide(String(line.substr(tab + 1)));
    }
    return WideString();
}

WideString LoadResString(int id) { return FindStringEntry(Table(kEmbeddedStringTable, kEmbeddedStringTable_size), id); }

WideString LoadEnglishString(int id) {
    bool found = false;
    WideString english = FindStringEntry(Table(kEmbeddedStringTableEn, kEmbeddedStringTableEn_size), id, &found);
    // found separates a missing twin from an empty one: an English entry with empty text is
    // returned empty instead of falling back.
    return found ? english : LoadResString(id);
}

WideString LoadPlayerString(int id) {
    // Any setting other than exactly "en" reads the main table.
    return localization.GetWString().View() == u"en" ? LoadEnglishString(id) : LoadResString(id);
}

WideString FormatPlayerString(int id, std::initializer_list<WideString> values) {
    return FillPlaceholders(LoadPlayerString(id), values);
}

// Marks are searched in the pattern, never in the filled text, so a value containing "%s" is not
// replaced again. "%s of %s" with {"3","5"} gives "3 of 5"; with {"3"} it gives "3 of %s"; values
// beyond the marks are dropped.
WideString FillPlaceholders(const WideString& text, std::initializer_list<WideString> values) {
    const std::u16string pattern = text.Std();
    std::u16string filled;
    std::size_t from = 0;
    for (const WideString& value : values) {
        const std::size_t mark = pattern.find(u"%s", from);
        if (mark == std::u16string::npos) break;
        filled.append(pattern, from, mark - from);
        filled.append(value.Std());
        from = mark + 2;
    }
    filled.append(pattern, from, std::u16string::npos);
    return WideString(std::u16string_view(filled));
}

WideString FormatResString(int id, std::initializer_list<WideString> values) {
    return FillPlaceholders(LoadResString(id), values);
}

int LoadResNumber(int id, bool& present) {
    const String text(LoadResString(id));
    present = text.Length() > 0;
    bool ok = false;
    // "abc" gives present true and 0; empty text gives present false and 0.
    const int value = present ? StrUtil::ParseInt(text.CStr(), &ok) : 0;
    return ok ? value : 0;
}
