#include "tty_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string formatted(const char *text, int width)
{
    char *out = fmt(text, width);
    std::string result = out;
    std::free(out);
    return result;
}

struct FmtCase {
    const char *name;
    const char *text;
    int width;
    const char *expected;
};

class FmtTest : public ::testing::TestWithParam<FmtCase> {};

TEST_P(FmtTest, Formats)
{
    const FmtCase &c = GetParam();
    EXPECT_EQ(formatted(c.text, c.width), c.expected);
}

const FmtCase kCases[] = {
    {"LabelKeepsOneSpaceAfterColon", "Video Device:", 80, "Video Device: \n"},
    {"QuestionKeepsOneSpace", "Really?", 80, "Really? \n"},
    {"SentenceHasNoTrailingSpace", "The end.", 80, "The end.\n"},
    {"InputLinesAreNeverJoined", "one\ntwo", 80, "one\ntwo\n"},
    {"EmptyLineBetweenParagraphs", "one\n\ntwo\n", 80, "one\n\ntwo\n"},
    {"SpacingInsideLineKept", "a   b", 80, "a   b\n"},
    {"WrapsAtWordBoundary", "aaa bbb ccc", 8, "aaa bbb\nccc\n"},
    // Ten spaces of indentation: one tab and two spaces on every line.
    {"DeepIndentBecomesTabAndSpaces", "          aaa bbb ccc ddd", 18,
     "\t  aaa bbb\n\t  ccc ddd\n"},
    // 30 letters in 12 columns: each broken piece ends with "-" in column 12.
    {"LongWordBrokenWithHyphen", "abcdefghijklmnopqrstuvwxyzABCD", 12,
     "abcdefghijk-\nlmnopqrstuv-\nwxyzABCD\n"},
    {"BackslashSpaceJoinsWords", "xx aaaa\\ bbbb", 12, "xx\naaaa\\ bbbb\n"},
    {"BackspaceRemovesCharacter", "abx\bc", 80, "abc\n"},
    {"BellIsDropped", "a\ab", 80, "ab\n"},
    {"TabExpandedToNextStop", "a\tb", 80, "a       b\n"},
    {"TrailingSpacesRemoved", "abc   \n", 80, "abc\n"},
    // Width 20 after "0123456789012345 " (17 columns): a last word ending
    // in "." counts two spaces, any other last word one.
    {"SentenceEndNeedsTwoSpaces", "0123456789012345 ab.", 20, "0123456789012345\nab.\n"},
    {"OtherLastWordNeedsOneSpace", "0123456789012345 ab", 20, "0123456789012345 ab\n"},
    // A word too long for any line starts on a fresh line when the current
    // one has no room left for a character and the hyphen.
    {"BrokenWordNeverOverrunsWidth", "abcd abcdefgh", 6, "abcd\nabcde-\nfgh\n"},
    {"EightBitCharactersKept", "caf\xe9", 80, "caf\xe9\n"},
};

INSTANTIATE_TEST_SUITE_P(Formatter, FmtTest, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

std::vector<std::string> lines_of(const char *text, int width)
{
    char **lines = format_text(text, width);
    std::vector<std::string> result;
    for (char **p = lines; *p; ++p)
        result.emplace_back(*p);
    format_text_free(lines);
    return result;
}

TEST(FormatText, SplitsIntoLinesWithoutNewlines)
{
    EXPECT_EQ(lines_of("Video Device:\n\nnext", 80),
              (std::vector<std::string>{"Video Device: ", "", "next"}));
}

TEST(FormatText, EmptyInputGivesNullFirstEntry)
{
    char **lines = format_text("", 40);
    EXPECT_EQ(lines[0], nullptr);
    std::free(lines);
    lines = format_text(nullptr, 40);
    EXPECT_EQ(lines[0], nullptr);
    std::free(lines);
}

TEST(FormatText, NoLineIsWiderThanTheWidth)
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "word" + std::to_string(i) + (i % 7 ? " " : ".  ");
    for (int width : {5, 12, 40, 79})
        for (const std::string &line : lines_of(text.c_str(), width))
            EXPECT_LE(static_cast<int>(line.size()), width) << line;
}

TEST(FormatText, OverlongInputIsCutNotOverflowed)
{
    // One input line of 5000 characters is cut at 1023; a width beyond the
    // line buffer is harmless.
    std::string text(5000, 'x');
    auto lines = lines_of(text.c_str(), 5000);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), 1023u);
}

TEST(FormatText, NothingAfterTheLineLimitCounts)
{
    // Once 1023 characters are collected, a later backspace takes nothing
    // back and a later character is not added; the next line is unaffected.
    const std::string full(1023, 'x');
    EXPECT_EQ(lines_of((full + "\bab\nnext").c_str(), 2000), (std::vector<std::string>{full, "next"}));
    EXPECT_EQ(lines_of((full.substr(1) + "\bab").c_str(), 2000),
              (std::vector<std::string>{full.substr(2) + "ab"}));
}

TEST(FormatText, DeepIndentNarrowWidthStillProgresses)
{
    // Indentation wider than the width: every piece still carries a character.
    auto lines = lines_of("                    abc", 4);
    ASSERT_FALSE(lines.empty());
    std::string joined;
    for (auto &l : lines)
        joined += l;
    EXPECT_NE(joined.find('c'), std::string::npos);
}

TEST(Any, FindsCharacterInSet)
{
    EXPECT_EQ(any('.', ".:!?"), 1);
    EXPECT_EQ(any('a', ".:!?"), 0);
    EXPECT_EQ(any(0, ".:!?"), 0);
}

} // namespace

namespace {

// Columns of a text: its characters in a UTF-8 character set, its bytes in
// "C" or where the bytes are not UTF-8.
TEST(TextColumns, CountsCharactersOfTheCharacterSetElseBytes)
{
    struct Case {
        const char *ctype, *text;
        int columns;
    } cases[] = {
        {"C.UTF-8", "Video Device:", 13},
        {"C.UTF-8", "Zeigeger\xc3\xa4t:", 11},
        {"C.UTF-8", "", 0},
        {"C.UTF-8", "bad \xc3(", 6}, // not UTF-8: its bytes
        {"C", "Zeigeger\xc3\xa4t:", 12},
    };
    for (const Case &c : cases) {
        ASSERT_NE(std::setlocale(LC_CTYPE, c.ctype), nullptr) << c.ctype;
        EXPECT_EQ(text_columns(c.text), c.columns) << c.ctype << " " << c.text;
    }
    std::setlocale(LC_CTYPE, "C");
}

} // namespace
