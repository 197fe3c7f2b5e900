// The dump written in the system identification file's syntax.
#include "dump.h"

#include <gtest/gtest.h>

namespace {

TEST(SysidDump, EntriesInTheFilesSyntax)
{
    EXPECT_EQ(BuildSysidString("display=srv:QVTXnvidia;__ddxHandler__=ddxQVTXnvidia.so.1;__ddxInitFunc__=QVTXnvidiaInit"),
              "display=srv:QVTXnvidia {\n\tddxHandler=ddxQVTXnvidia.so.1\n\tddxInitFunc=QVTXnvidiaInit\n}\n");
    EXPECT_EQ(BuildSysidString("monitor=srv:crt17"), "monitor=srv:crt17\n");
    EXPECT_EQ(BuildSysidString("keyboard=s:k;__a___b__=x__y;__label__=\"two words\""),
              "keyboard=s:k {\n\ta_b=x__y\n\tlabel=\"two words\"\n}\n");
    EXPECT_EQ(BuildSysidString(""), "\n");
}

} // namespace
