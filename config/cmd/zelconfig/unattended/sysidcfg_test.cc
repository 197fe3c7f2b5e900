// The system identification file converted into descriptions.
#include "sysidcfg.h"

#include "devdesc.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Conversion {
    // Becomes part of the test's name, so it must be unique and hold only characters that
    // GoogleTest accepts there.
    const char *name;
    std::string file;
    std::string text;
    // The keyboard is not counted: four device entries give 3, a keyboard alone gives 0.
    int accepted;
};

class SysidConversion : public testing::TestWithParam<Conversion> {
protected:
    // Keywords already seen are remembered between conversions; without the reset, a display in
    // one case would make the display of the next a repeated entry and drop it.
    void SetUp() override { ResetKeywordFlags(); }
    void TearDown() override { ResetKeywordFlags(); }
};

TEST_P(SysidConversion, DeviceEntriesBecomeDescriptions)
{
    // Starts at a value no case expects, so a result of 0 shows that the conversion set it.
    int accepted = -1;
    EXPECT_EQ(ConvertSysidText(GetParam().file, accepted), GetParam().text);
    EXPECT_EQ(accepted, GetParam().accepted);
}

// In the expected texts an opening brace or a blank inside a block becomes ";__", the '=' after an
// attribute name becomes "__", and a closing brace becomes "; " before the next entry. Words
// without '=' do not reach the keyword check, so the last case keeps them.
INSTANTIATE_TEST_SUITE_P(
    Files, SysidConversion,
    testing::Values(
        Conversion{"BlockOfTwoAttributes",
                   "display=srv:QVTXnvidia {ddxHandler=ddxQVTXnvidia.so.1 ddxInitFunc=QVTXnvidiaInit}\nmonitor=s:m\n",
                   "xxx:display=srv:QVTXnvidia;__ddxHandler__=ddxQVTXnvidia.so.1;__ddxInitFunc__=QVTXnvidiaInit; "
                   "monitor=s:m;",
                   2},
        Conversion{"BracesWithoutSpaces", "display=srv:QVTXnvidia{ddxHandler=d.so ddxInitFunc=Init}monitor=s:m",
                   "xxx:display=srv:QVTXnvidia;__ddxHandler__=d.so;__ddxInitFunc__=Init; monitor=s:m", 2},
        Conversion{"OtherProgramsEntriesDropped",
                   "  timezone=US/Pacific\ndisplay=s:d {a=1}\nname_service=NIS {domain_name=x.com\n name_server=y}\n"
                   "system_locale=C\npointer=s:p\n",
                   "xxx:display=s:d;__a__=1; pointer=s:p;", 2},
        Conversion{"SecondDisplayDroppedWithItsBlock", "display=s:first {a=1}\ndisplay=s:second {b=2}\nmonitor=s:m\n",
                   "xxx:display=s:first;__a__=1; monitor=s:m;", 2},
        Conversion{"QuotesGroupAndStay", "keyboard=s:k {label=\"two words\" x='a b'}\n",
                   "xxx:keyboard=s:k;__label__=\"two words\";__x__='a b';", 0},
        Conversion{"AllFourAccepted", "keyboard=s:k\ndisplay=s:d\npointer=s:p\nmonitor=s:m\n",
                   "xxx:keyboard=s:k; display=s:d; pointer=s:p; monitor=s:m;", 3},
        Conversion{"NoDeviceAtAll", "this is no device description\n", "xxx:this; is; no; device; description;", 0}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
