/*
 * Tests the parser and the writer on strings in memory, without touching a file. Good input is
 * checked field by field and through format, bad input by the line and the wording of the fault.
 * Each test builds its own Config, so the order of the tests does not matter.
 */
#include "vlconfig_file.h"

#include <gtest/gtest.h>

namespace vlconfig {
namespace {

TEST(VLconfigFile, ParsesClassesInstancesAndAttributesInOrder)
{
    Config config;
    ParseError error;
    // Three headers give two classes: the second XSCREEN section comes after XDISPLAY but joins
    // classes[0]. The AdapterModel line has blanks around it and none at the '='.
    ASSERT_TRUE(parse("# top\n\n"
                      "[XSCREEN \"QVTXnvidia\"]\n"
                      "ddxHandler = \"ddxQVTXnvidia.so.1\"\n"
                      "  AdapterModel=\"GeForce2 MX (32MB)\"  \n"
                      "\n"
                      "[XDISPLAY \"0\"]\n"
                      "coreKeyboard = \"IKBD\"\n"
                      "[XSCREEN \"second\"]\n"
                      "empty = \"\"\n",
                      config, error))
        << error.line << ": " << error.what;
    EXPECT_EQ(config.preamble, "# top\n\n");
    ASSERT_EQ(config.classes.size(), 2u);
    EXPECT_EQ(config.classes[0].name, "XSCREEN");
    ASSERT_EQ(config.classes[0].instances.size(), 2u);
    EXPECT_EQ(config.classes[0].instances[1].name, "second");
    const Instance &screen = config.classes[0].instances[0];
    ASSERT_EQ(screen.attrs.size(), 2u);
    EXPECT_EQ(screen.attrs[1].name, "AdapterModel");
    EXPECT_EQ(screen.attrs[1].value, "GeForce2 MX (32MB)");
    EXPECT_EQ(config.classes[1].instances[0].attrs[0].value, "IKBD");
}

TEST(VLconfigFile, EscapesRoundTrip)
{
    Config config;
    // The instance name holds quotes, a tab and a backslash. That is allowed because it is written
    // quoted; only class and attribute names must be words.
    config.classes.push_back({"XINPUT", {{"odd \"name\"\t\\", {{"dev", "a\"b\\c\nd\te\r"}, {"x", ""}}}}});
    std::string text = format(config);
    // The raw literal is the text as it stands in the file, backslashes included. It stops before
    // the carriage return, which is written unescaped.
    EXPECT_NE(text.find(R"(dev = "a\"b\\c\nd\te)"), std::string::npos) << text;
    Config again;
    ParseError error;
    ASSERT_TRUE(parse(text, again, error)) << error.what;
    EXPECT_EQ(format(again), text);
    EXPECT_EQ(again.classes[0].instances[0].name, "odd \"name\"\t\\");
    EXPECT_EQ(again.classes[0].instances[0].attrs[0].value, "a\"b\\c\nd\te\r");
}

TEST(VLconfigFile, RewriteKeepsTopCommentsAndDropsLaterOnes)
{
    Config config;
    ParseError error;
    // The comment after the first header is lost, and the two blank lines before the second
    // section shrink to the single one format writes.
    ASSERT_TRUE(parse("# written by hand\n# keep me\n[A \"1\"]\n# dropped\nk = \"v\"\n\n\n[B \"2\"]\n", config, error));
    EXPECT_EQ(format(config), "# written by hand\n# keep me\n[A \"1\"]\nk = \"v\"\n\n[B \"2\"]\n");
}

TEST(VLconfigFile, MalformedFilesNameTheLineAndTheFault)
{
    struct Case {
        const char *text;
        int line;
        const char *what;
    };
    // Lines count from 1 and blank ones are included, so the unclosed header after an empty line
    // is reported at 2. The expected text need only occur somewhere in the message, as the parser
    // adds prefixes such as "instance name: ".
    const Case cases[] = {
        {"k = \"v\"\n", 1, "attribute outside any section"},
        {"[A \"1\"]\nk \"v\"\n", 2, "expected '='"},
        {"[A \"1\"]\nk = v\n", 2, "expected a double-quoted string"},
        {"[A \"1\"]\nk = \"v\n", 2, "no closing double quote"},
        {"[A \"1\"]\nk = \"v\\\"\n", 2, "no closing double quote"},
        {"[A \"1\"]\nk = \"a\\qb\"\n", 2, "unknown escape \\q"},
        {"[A \"1\"]\nk = \"v\" extra\n", 2, "text after the value of k"},
        {"\n[A \"1\"\n", 2, "closing ']'"},
        {"[\"1\"]\n", 1, "lacks a class name"},
        {"[A 1]\n", 1, "instance name: expected a double-quoted string"},
        {"[A \"\"]\n", 1, "instance name is empty"},
        {"[A \"1\"] x\n", 1, "text after the section header"},
        {"[A \"1\"]\n[B \"1\"]\n[A \"1\"]\n", 3, "already defined at line 1"},
        {"[A \"1\"]\n=\"v\"\n", 2, "expected an attribute name"},
    };
    for (const Case &c : cases) {
        Config config;
        ParseError error;
        EXPECT_FALSE(parse(c.text, config, error)) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_NE(error.what.find(c.what), std::string::npos) << c.text << " gave: " << error.what;
        EXPECT_TRUE(config.classes.empty()) << "a failed parse leaves nothing behind";
    }
    Config config;
    ParseError error;
    // The length is given because a view made from the bare literal would end at the NUL. Eight
    // bytes of header line and nine of the next make 17, which leaves out only the last newline.
    EXPECT_FALSE(parse(std::string_view("[A \"1\"]\nk = \"a\0b\"\n", 17), config, error));
    EXPECT_EQ(error.line, 2);
    EXPECT_NE(error.what.find("NUL"), std::string::npos);
}

TEST(VLconfigFile, WordsExcludeBlanksAndSyntax)
{
    EXPECT_TRUE(is_word("_keyboard"));
    EXPECT_TRUE(is_word("Resolutions/NumColors"));
    // The empty string and the DEL character cover the two edges that the syntax characters and
    // blanks do not.
    for (const char *bad : {"", "a b", "a=b", "a\"", "[a", "a]", "#a", "a\\b", "a\tb", "\x7f"})
        EXPECT_FALSE(is_word(bad)) << bad;
}

} // namespace
} // namespace vlconfig
