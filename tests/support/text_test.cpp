/*
 * Pins down the text helpers with literal inputs and results, mostly at the edges: characters of
 * several bytes, embedded NULs, malformed UTF-8 and numbers out of range.
 */
#include "harness/expect.hpp"
#include "support/text.hpp"

namespace vesk_core {
namespace {

TEST(Text, WhiteSpaceAndCaseFollowUnicode) {
    EXPECT_EQ(trim("\u3000\v é x\u00A0\u0085\n"), "é x");
    EXPECT_EQ(collapse_spaces(" a\t\u2003 b  c "), "a b c");
    EXPECT_EQ(upper("straße\0é"s), "STRASSE\0É"s);
    EXPECT_EQ(lower("ÉA"), "éa");
    EXPECT_EQ(ascii_lower("ÉA"), "Éa");
}

TEST(Text, CountsAndCutsWholeCharacters) {
    EXPECT_EQ(count_characters("aé🏠"), 3u);
    // Counted in code points, not bytes: the three characters kept here take 1, 2 and 4 bytes.
    EXPECT_EQ(first_characters("aé🏠b", 3), "aé🏠");
    EXPECT_EQ(last_characters("aé🏠b", 2), "🏠b");
    EXPECT_EQ(last_characters("a", 9), "a");
}

TEST(Text, BytesThatAreNotUtf8BecomeReplacements) {
    // In turn: a byte that UTF-8 never uses, a cut-off sequence, an overlong form, a surrogate, a
    // value above U+10FFFF and a stray continuation byte.
    for (auto bytes : {"\xFF", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80 "}) {
        EXPECT_FALSE(is_utf8(bytes));
        EXPECT_TRUE(is_utf8(lossy_utf8(bytes)));
        EXPECT_FALSE(trim(bytes).empty());
    }
    // U+FFFF is a noncharacter, yet its encoding is valid, so it stays.
    EXPECT_EQ(lossy_utf8("a\xFF\0é\uFFFF"s), "a\uFFFD\0é\uFFFF"s);
}

TEST(Text, QuotedFormEscapesWhatDoesNotPrint) {
    EXPECT_EQ(in_quotes("é \"a\"\\\n\0\x1B\u00A0"s), R"("é \"a\"\\\n\0\u{1b}\u{a0}")");
    // A combining mark is shown apart from the letter that it would change.
    EXPECT_EQ(in_quotes("e\u0301'"), R"("e\u{301}'")");
}

TEST(Text, Lines) {
    EXPECT_THAT(split_lines("a\r\n\nb\n"), ElementsAre("a", "", "b"));
    // Blank lines do not count towards the 2, and are left out of the result.
    EXPECT_EQ(last_lines("a\nb\n \n\nc\n", 2), "b\nc");
    EXPECT_EQ(last_lines("", 2), "");
}

TEST(Text, IntegersAreASignAndDigitsOnly) {
    EXPECT_EQ(parse_integer("+007"), 7);
    EXPECT_EQ(parse_integer("-7"), -7);
    // The last one is 2^63, one more than a signed 64-bit integer holds.
    for (auto text : {"", "+", "+-7", " 7", "7a", "9223372036854775808"})
        EXPECT_EQ(parse_integer(text), std::nullopt) << text;
}

} // namespace
} // namespace vesk_core
