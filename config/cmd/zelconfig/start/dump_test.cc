// The dump written in the system identification file's syntax, and read back.
#include "dump.h"

#include "devdesc.h"
#include "silent_fixture.h"
#include "sysidcfg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

TEST(SysidDump, EntriesInTheFilesSyntax)
{
    EXPECT_EQ(BuildSysidString("display=srv:QVTXnvidia;__ddxHandler__=ddxQVTXnvidia.so.1;__ddxInitFunc__=QVTXnvidiaInit"),
              "display=srv:QVTXnvidia {\n\tddxHandler=ddxQVTXnvidia.so.1\n\tddxInitFunc=QVTXnvidiaInit\n}\n");
    EXPECT_EQ(BuildSysidString("monitor=srv:crt17"), "monitor=srv:crt17\n");
    // Pairs are dropped from left to right: in "__a___b__" the three middle underscores lose two
    // and keep one, giving "a_b". The value "x__y" stays whole because only the text before '=' is
    // rewritten.
    EXPECT_EQ(BuildSysidString("keyboard=s:k;__a___b__=x__y;__label__=\"two words\""),
              "keyboard=s:k {\n\ta_b=x__y\n\tlabel=\"two words\"\n}\n");
    // An empty description has no attributes, so it yields the bare newline without braces.
    EXPECT_EQ(BuildSysidString(""), "\n");
}

using namespace silentfixture;
using DumpRun = SilentTest;

// A dump read back through the sysidcfg conversion gives, per device, the
// description BuildString made, followed by ';'.
TEST_F(DumpRun, ReadsBackAsTheSameDescriptions)
{
    set_instance(REC_KEYBOARD, {{"name", "IKBD"}, {"kbdfile", "us.kbd"}});
    set_instance(REC_XSCREEN, {{"name", "QVTXnvidia"}, {"ddxHandler", "ddxQVTXnvidia.so.1"}});
    set_instance(REC_XINPUT, {{"name", "ps2"}});
    // The label holds a space, so the round trip also covers a value of more than one word.
    set_instance(REC_XSCREENCONFIG, {{"name", "gf2"}, {"res", "1024x768"}, {"label", "two words"}});
    FILE *dump = tmpfile();
    ASSERT_NE(dump, nullptr);
    BuildSysidcfg(dump);
    // The stream was just written, and C requires repositioning before it may be read.
    std::rewind(dump);
    // The keyword flags outlive a single conversion, so they are cleared before this one and again
    // at the end for later tests.
    ResetKeywordFlags();
    std::string content;
    for (int c; (c = std::fgetc(dump)) != EOF;)
        content += static_cast<char>(c);
    std::fclose(dump);

    int accepted = 0;
    std::string text = ConvertSysidText(content, accepted);
    // The expected value is 3 although four descriptions come back, so it is not a plain count of
    // devices.
    EXPECT_EQ(accepted, 3);
    std::vector<std::string> expected;
    for (int category : {CAT_KEYBOARD, CAT_DISPLAY, CAT_POINTER, CAT_MONITOR})
        expected.push_back(BuildString(category) + ";");
    std::string joined = "xxx:" + expected[0] + " " + expected[1] + " " + expected[2] + " " + expected[3];
    EXPECT_EQ(text, joined);
    ResetKeywordFlags();
}

} // namespace
