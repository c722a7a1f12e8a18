// Percent escapes read both ways: strictly (a malformed escape refuses the text) and
// leniently (it stays as written, and so does %00).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/runtime/PercentEscapes.h"

using namespace std::string_literals;

TEST(PercentEscapes, DecodeStrictlyOrKeepWhatIsMalformed) {
    struct Case {
        std::string_view text;
        std::optional<std::string> strict;
        std::string lenient;
    };
    const Case cases[] = {
        {"", "", ""},
        {"plain/a+b c", "plain/a+b c", "plain/a+b c"},  // '+' is no blank here
        {"%", std::nullopt, "%"},
        {"%4", std::nullopt, "%4"},
        {"%zz", std::nullopt, "%zz"},
        {"%0g", std::nullopt, "%0g"},
        {"100%", std::nullopt, "100%"},
        {"%%41", std::nullopt, "%A"},
        {"%00", "\0"s, "%00"},
        {"x%00%41", "x\0A"s, "x%00A"},
        {"%2500", "%00", "%00"},  // an escaped '%' decodes once
        {"%2e%2E/%5c%5C", "../\\\\", "../\\\\"},
        {"%D0%96%d0%b6", "Жж", "Жж"},
        {"%FF%fe", "\xFF\xFE", "\xFF\xFE"},  // bytes, not checked as UTF-8 here
        {std::string_view("%41", 2), std::nullopt, "%4"},  // nothing is read past the text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(PercentDecoded(c.text), c.strict);
        EXPECT_EQ(PercentDecodedKeepingMalformed(c.text), c.lenient);
    }
}
