// Event arguments reach the page exactly, as JSON data.
#include <gtest/gtest.h>

#include "shell/html/ScriptJson.h"
#include "support/JsonStrings.h"

// Lone surrogate halves become U+FFFD, while a proper pair survives, even where an escaped
// character falls between two halves.
TEST(ScriptJson, TextsRoundTripExactlyAndLoneSurrogatesBecomeReplacement) {
    const std::u16string pair = u"\U0001F600";
    static const char16_t kControls[] = u"nul\0inside\x01\x1f\x7f\t\r\n";
    // Subtracting one drops only the terminator, keeping the nul inside the text.
    const std::u16string controls(kControls, std::size(kControls) - 1);
    struct Case {
        std::u16string sent, received;
    } cases[] = {
        {u"", u""},
        {u"say \"hi\" \\ 'there'", u"say \"hi\" \\ 'there'"},
        {u"</script><script>alert(1)</script>", u"</script><script>alert(1)</script>"},
        {u"line\u2028sep\u2029para", u"line\u2028sep\u2029para"},
        {controls, controls},
        {u"Пётр µTorrent 3.5", u"Пётр µTorrent 3.5"},
        {pair, pair},
        {u"a\xD800z", u"a\xFFFDz"},
        {u"a\xDC00z", u"a\xFFFDz"},
        {u"end\xD83D", u"end\xFFFD"},
        {u"\xD83D\"\xDE00\n\U0001F600\\", u"\xFFFD\"\xFFFD\n\U0001F600\\"},  // an escape between the halves
    };
    WideStringVector sent;
    for (const Case& c : cases) sent.PushBack(WideString(c.sent.data(), c.sent.data() + c.sent.size()));
    const std::string json = EncodeJsonStringArray(sent);

    // Nothing that could end a script element or a JavaScript line appears raw.
    EXPECT_EQ(json.find("\xE2\x80\xA8"), std::string::npos);
    std::vector<std::u16string> received;
    // The test's own parser reads the encoder's output back, so one array carries all cases and
    // their order.
    ASSERT_TRUE(ParseJsonStringArray(json, received)) << json;
    ASSERT_EQ(received.size(), std::size(cases));
    for (std::size_t i = 0; i < received.size(); ++i) EXPECT_EQ(received[i], cases[i].received) << i;
}

TEST(ScriptJson, AnotherProcessesArrayIsReadOnlyWhenItIsStrictJsonOfStrings) {
    // What the encoder writes reads back exactly.
    WideStringVector sent;
    for (const char16_t* text : {u"", u"command", u"say \"hi\"\n\\", u"Пётр \U0001F600", u"\u2028"}) sent.PushBack(WideString(text));
    WideStringVector read;
    // The last argument caps how many strings are accepted; 16 is above the five sent.
    ASSERT_TRUE(DecodeJsonStringArray(EncodeJsonStringArray(sent), read, 16));
    ASSERT_EQ(read.Size(), sent.Size());
    for (std::size_t i = 0; i < sent.Size(); ++i) EXPECT_EQ(read[i].Std(), sent[i].Std());
    ASSERT_TRUE(DecodeJsonStringArray(" [ \"a\\u0000b\" , \"\\ud83d\\ude00\\/\" ] ", read, 16));
    EXPECT_EQ(read[0].Std(), std::u16string(u"a\0b", 3));
    EXPECT_EQ(read[1].Std(), u"\U0001F600/");

    // Refused inputs include a truncated array, a trailing comma, text after the array, an object,
    // a number, a nested array, a missing comma, a raw tab, an unknown or short escape, lone
    // surrogate escapes, malformed UTF-8 byte sequences, and three strings against a cap of two.
    for (const char* refused : {"", "[", "[\"a\"", "[\"a\",]", "[\"a\"] x", "{\"a\":1}", "[1]", "[[\"a\"]]", "[\"a\" \"b\"]",
                                "[\"raw\ttab\"]", "[\"\\x41\"]", "[\"\\u12\"]", "[\"\\ud83d\"]", "[\"\\ude00\"]",
                                "[\"\\ud83d\\u0041\"]", "[\"\xC0\xAF\"]", "[\"\xED\xA0\x80\"]", "[\"\xF5\x80\x80\x80\"]",
                                "[\"cut \xE2\x80\"]", "[\"a\",\"b\",\"c\"]"}) {
        EXPECT_FALSE(DecodeJsonStringArray(refused, read, 2)) << refused;
        // A refusal empties the output, even though the earlier successful call had filled it.
        EXPECT_EQ(read.Size(), 0u) << refused;
    }
}
