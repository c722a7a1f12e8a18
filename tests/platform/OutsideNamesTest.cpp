// The one rule for names from outside, every policy against the same tricky names.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/names/OutsideNames.h"

namespace {

using namespace std::string_view_literals;

// Shown with its bytes escaped, so that a failing row names its control characters.
std::string Shown(std::string_view text) {
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 15];
        } else {
            shown += c;
        }
    }
    return "\"" + shown + "\"";
}

TEST(OutsideNames, EveryPolicyAgainstTheTrickyNames) {
    struct Case {
        std::string_view text;
        bool plainName;
        bool relativePath;
        bool resourceKey;
    };
    const Case cases[] = {
        // Names that stay where they are joined.
        {"a"sv, true, true, true},
        {"1.0.2"sv, true, true, true},
        {"..."sv, true, true, true},
        {"a..b"sv, true, true, true},
        {".hidden"sv, true, true, true},
        {"a b"sv, true, true, true},
        {"Пётр"sv, true, true, true},
        {"bad\xff"sv, true, true, true},  // not UTF-8, yet harmless where it lands
        {"CC:x"sv, true, true, true},     // a drive is one character and ':'
        {"a:b:c/x:"sv, false, false, false},
        {"ab/xy:z"sv, false, true, true},
        {"a/b"sv, false, true, true},
        {"данные/Packs/Пётр.pak"sv, false, true, true},
        // Empty and dot names.
        {""sv, false, false, false},
        {"."sv, false, false, false},
        {".."sv, false, false, false},
        {"./a"sv, false, false, false},
        {"a/./b"sv, false, false, false},
        {"a/.."sv, false, false, false},
        {"a/../b"sv, false, false, false},
        {"../x"sv, false, false, false},
        // Separators where an element would be empty.
        {"/"sv, false, false, false},
        {"/abs"sv, false, false, false},
        {"//abs"sv, false, false, false},
        {"a//b"sv, false, false, false},
        {"a/"sv, false, false, true},  // a folder's key
        {"a/b/"sv, false, false, true},
        {"a//"sv, false, false, false},
        // Drives.
        {"C:"sv, false, false, false},
        {"C:x"sv, false, false, false},
        {"c:/x"sv, false, false, false},
        {"a/C:x"sv, false, false, false},
        {"1:x"sv, false, false, false},  // the path helpers read any character so
        {"\x84:"sv, false, false, false},
        // Backslashes.
        {"a\\b"sv, false, false, false},
        {"\\abs"sv, false, false, false},
        {"a\\..\\b"sv, false, false, false},
        {"a/b\\"sv, false, false, false},
        // Control characters, 0x7F among them.
        {"a\0b"sv, false, false, false},
        {"x\n"sv, false, false, false},
        {"a/b\rc"sv, false, false, false},
        {"\t"sv, false, false, false},
        {"a\x1F"sv, false, false, false},
        {"a\x7F"sv, false, false, false},
        {"a/\x7F/b"sv, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OutsideNames::IsPlainName(c.text), c.plainName) << "plain name " << Shown(c.text);
        EXPECT_EQ(OutsideNames::IsRelativePath(c.text), c.relativePath) << "relative path " << Shown(c.text);
        EXPECT_EQ(OutsideNames::IsResourceKey(c.text), c.resourceKey) << "resource key " << Shown(c.text);
    }
    for (std::string_view text : {"\x01"sv, "x/y\x7F"sv, "\nx"sv, "a\0"sv})
        EXPECT_TRUE(OutsideNames::HasControlCharacter(text)) << Shown(text);
    for (std::string_view text : {""sv, "a b/../Пётр\\\xff"sv})
        EXPECT_FALSE(OutsideNames::HasControlCharacter(text)) << Shown(text);
}

}  // namespace
