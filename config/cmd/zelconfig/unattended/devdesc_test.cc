// Device descriptions: finding a client's descriptions in a text, the parts
// of a node, applying a node with devcatalog's names, and building a
// category's description.
#include "devdesc.h"

#include "silent_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace silentfixture;
using Strings = std::vector<std::string>;

// The length 5 is a continuation (2), a tab (1) and another continuation (2). A lone backslash and
// a bare newline are no separators and give 0.
TEST(Separators, RunsOfBlanksTabsAndContinuations)
{
    struct Case {
        const char *text;
        int length;
    } cases[] = {
        {"x", 0}, {"", 0}, {" \t x", 3}, {"\\\n\t\\\nx", 5}, {"\\x", 0}, {"\\", 0}, {"\n x", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(zel::_skip_sep(c.text), c.length) << c.text;
}

// Each case runs the whole way from finding the line to removing the quotes. With the unmatched
// quote, the display description runs to the end of the line, yet the keyboard is still found by
// its own search, so its text appears in both results.
TEST(FindKeywords, ClientAndDefaultLines)
{
    struct Case {
        const char *name;
        std::string text;
        std::string client;
        // Expected in the order display, keyboard, pointer, monitor, with the quotes after the
        // first ':' already gone.
        Strings found;
        bool answer_file = false; // the converted answer-file text, "xxx:display=..."
    } cases[] = {
        {"slot order, not line order", "c1 monitor=s:m;__a__=1 pointer=s:p;__b__=2 display=s:d;__c__=3\n", "c1",
         {"display=s:d;__c__=3", "pointer=s:p;__b__=2", "monitor=s:m;__a__=1"}},
        {"other boot parameters are not descriptions", "c1 root=srv:/export/root/c1 keyboard=s:k;__x__=1 swap=srv:/s\n",
         "c1", {"keyboard=s:k;__x__=1"}},
        {"quoted value keeps its spaces, quotes go", "c1 display=s:d;__res__=\"1024 x 768\" monitor=s:m\n", "c1",
         {"display=s:d;__res__=1024 x 768", "monitor=s:m"}},
        {"unmatched quote takes the rest of the line", "c1 display=s:d;__a__=\"x y keyboard=s:k\n", "c1",
         {"display=s:d;__a__=x y keyboard=s:k", "keyboard=s:k"}},
        {"client line continuation becomes a space", "c1 display=s:d;__a__=1\\\n keyboard=s:k;__b__=2\n", "c1",
         {"display=s:d;__a__=1", "keyboard=s:k;__b__=2"}},
        {"default line continuation disappears", "* display=s:d;__a__=1\\\n2 keyboard=s:k\n", "c1",
         {"display=s:d;__a__=12", "keyboard=s:k"}},
        {"default line fills what the client lacks",
         "c1 display=s:own;__a__=1 keyboard=s:k;__b__=2\n* display=s:def;__a__=9 monitor=s:m;__c__=3\n", "c1",
         {"display=s:own;__a__=1", "keyboard=s:k;__b__=2", "monitor=s:m;__c__=3"}},
        {"a client line anywhere in the text", "a display=s:a\nc1 pointer=s:p\nb display=s:b\n", "c1",
         {"pointer=s:p"}},
        {"a longer name is another client", "c10 display=s:ten\n", "c1", {}},
        {"a shorter name is another client", "c1 display=s:one\nc10 display=s:ten\n", "c10", {"display=s:ten"}},
        {"no line at all", "other display=s:d\n", "c1", {}},
        {"a physical line after a continuation is no client line", "a x \\\nc1 display=s:d;__a__=1\n", "c1", {}},
        {"an escaped backslash at the end continues nothing", "c1 root=s:/r\\\\\nc2 display=s:two;__a__=1\n", "c1",
         {}},
        {"the sysidcfg client", "xxx:display=srv:QVTXnvidia;__ddxHandler__=ddx.so; pointer=srv:p;", "xxx",
         {"display=srv:QVTXnvidia;__ddxHandler__=ddx.so;", "pointer=srv:p;"}, true},
        {"quotes count from the start of each description",
         "xxx:display=\"srv:QVTXnvidia\";__a__=1; pointer=srv:p;__b__=\"x y\"; monitor=srv:m;__c__=3;", "xxx",
         {"display=\"srv:QVTXnvidia;__a__=1;", "pointer=srv:p;__b__=x y;", "monitor=srv:m;__c__=3;"}, true},
        {"a name followed by ':' is another client", "c1:old display=s:old\nc1 display=s:new\n", "c1",
         {"display=s:new"}},
        {"a description without ':' ends at its separator", "c1 display=nocolon pointer=s:p;__a__=1\n", "c1",
         {"display=nocolon", "pointer=s:p;__a__=1"}},
    };
    // The case name is printed on a mismatch, as the texts alone are hard to tell apart.
    for (const Case &c : cases)
        EXPECT_EQ(zel::_find_keywords(c.text, c.client, c.answer_file), c.found) << c.name;
}

TEST(FindSpace, TokensKeepQuotedSeparators)
{
    // Quotes stay in the tokens here, while _find_keywords drops them; blanks at both ends of the
    // text make no empty tokens.
    EXPECT_EQ(zel::_find_space("  c1 root=s:/r\t display=s:d;__a__=\"x y\"  "),
              (Strings{"c1", "root=s:/r", "display=s:d;__a__=\"x y\""}));
    // A continuation separates tokens just as a space does.
    EXPECT_EQ(zel::_find_space("a\\\nb"), (Strings{"a", "b"}));
    EXPECT_EQ(zel::_find_space(" \t "), Strings{});
}

// The count and the items follow different rules: "ati;junk;a=1" counts 2, because an '=' still
// follows after "ati" and after "junk", although NextAttrPair would return a single item from it.
TEST(Nodes, AttributeCountAndItems)
{
    struct Case {
        const char *node;
        int count;
    } cases[] = {
        {"", 0}, {"ati", 0}, {"ati;", 0}, {"a=b", 0}, {"ati;__defdepth__=8", 1}, {"ati;a=1;b=2;", 2},
        {"ati;junk;a=1", 2}, {"ati;a=1;junk", 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NumAttrInNode(c.node), c.count) << c.node;

    // Covers the outer quotes being stripped, an item without '=' being skipped, the split at the
    // first '=' only ("x=a=b" gives "a=b"), and an empty value being kept as an attribute.
    std::string_view cursor = "__res__=\"1024x768\";junk;x=a=b;e=";
    std::vector<std::pair<std::string, std::string>> items;
    while (auto item = NextAttrPair(cursor))
        items.emplace_back(item->name, item->value);
    EXPECT_EQ(items, (Pairs{{"__res__", "1024x768"}, {"x", "a=b"}, {"e", ""}}));
}

class ParseNodeTest : public SilentTest {};

TEST_F(ParseNodeTest, NameAndUndecoratedAttributesThenTheModulesNames)
{
    // The "srv2:" in front must be dropped from the instance name, and "plain" shows that an
    // undecorated attribute name is taken as it is.
    ASSERT_EQ(ParseNode("srv2:ati;__defdepth__=8;__res__=\"1024x768\";plain=1", CAT_DISPLAY), 1);
    EXPECT_EQ(pairs_of(attrMapping[REC_XSCREEN]),
              (Pairs{{"name", "ati"}, {"defdepth", "8"}, {"res", "1024x768"}, {"plain", "1"}}));
    // The module is asked once per node, even though this display instance gains no names from it.
    EXPECT_EQ(manufModel.calls, 1);
}

TEST_F(ParseNodeTest, ExtendedInstancesRenewTheirCategoryRecords)
{
    // The pointer file leads the module to a manufacturer and a model, which are added behind the
    // node's own pairs.
    ASSERT_EQ(ParseNode("ps2;__ptrfile__=ps2-3.ptr;__buttons__=3", CAT_POINTER), 1);
    EXPECT_EQ(pairs_of(attrMapping[REC_XINPUT]),
              (Pairs{{"name", "ps2"}, {"ptrfile", "ps2-3.ptr"}, {"buttons", "3"},
                     {"MouseManufacturer", "ps2-3.ptr maker"}, {"MouseModel", "ps2-3.ptr model"}}));
    // The record uses plain "Manufacturer" and "Model", unlike the instance with its "Mouse"
    // prefix, and carries the database file as its third pair.
    EXPECT_EQ(pairs_of(AttrDevRec[CAT_POINTER]),
              (Pairs{{"Manufacturer", "ps2-3.ptr maker"}, {"Model", "ps2-3.ptr model"}, {"ptrfile", "ps2-3.ptr"}}));
    // Both device lists must show the names of the record, while the entry name stays unset
    // because a node does not supply one.
    for (const DeviceListEntry *entry : {&DevRec[CAT_POINTER], &VLDevRec[CAT_POINTER]}) {
        EXPECT_EQ(entry->category, CAT_POINTER);
        EXPECT_STREQ(entry->manufacturer, "ps2-3.ptr maker");
        EXPECT_STREQ(entry->model, "ps2-3.ptr model");
        EXPECT_EQ(entry->name, nullptr);
    }
    EXPECT_EQ(DevRec[CAT_KEYBOARD].manufacturer, nullptr) << "categories the module did not extend stay";

    // The module names the pointer again on the next node: once in the
    // instance, still.
    ASSERT_EQ(ParseNode("IKBD;__kbdfile__=us.kbd", CAT_KEYBOARD), 1);
    EXPECT_EQ(pairs_of(attrMapping[REC_XINPUT]),
              (Pairs{{"name", "ps2"}, {"ptrfile", "ps2-3.ptr"}, {"buttons", "3"},
                     {"MouseManufacturer", "ps2-3.ptr maker"}, {"MouseModel", "ps2-3.ptr model"}}));
}

// The screen configuration names the board; the display's record finds it
// there, as the stored file's reader does.
TEST_F(ParseNodeTest, DisplayRecordTakesTheBoardOfTheScreenConfiguration)
{
    set_instance(REC_XSCREENCONFIG, {{"name", "tnt"}, {"board", "nvidia/tnt.xqa"}});
    // The node itself has no board attribute, so the names expected below can only come from the
    // instance set above.
    ASSERT_EQ(ParseNode("QVTXnvidia;__ddxHandler__=ddxQVTXnvidia.so.1", CAT_DISPLAY), 1);
    EXPECT_EQ(pairs_of(AttrDevRec[CAT_DISPLAY]), (Pairs{{"Manufacturer", "nvidia/tnt.xqa maker"},
                                                       {"Model", "nvidia/tnt.xqa model"},
                                                       {"board", "nvidia/tnt.xqa"}}));
}

TEST_F(ParseNodeTest, FailureLeavesTheInstanceAsItWas)
{
    set_instance(REC_KEYBOARD, {{"name", "old"}, {"kbdfile", "us.kbd"}});
    // An empty node is turned down before the module is called, which the call count of 0
    // confirms.
    EXPECT_EQ(ParseNode("", CAT_KEYBOARD), 0);
    EXPECT_EQ(manufModel.calls, 0);
    manufModel.fail = true;
    // By the time the module fails, the new pairs are already in the instance, so this checks that
    // the old ones are put back.
    EXPECT_EQ(ParseNode("new;__kbdfile__=de.kbd", CAT_KEYBOARD), 0);
    EXPECT_EQ(pairs_of(attrMapping[REC_KEYBOARD]), (Pairs{{"name", "old"}, {"kbdfile", "us.kbd"}}));
    // A missing module takes the same way back as a failing one.
    bound::CDModuleGetManufModel = nullptr;
    EXPECT_EQ(ParseNode("new;__kbdfile__=de.kbd", CAT_KEYBOARD), 0) << "no module bound";
    EXPECT_EQ(pairs_of(attrMapping[REC_KEYBOARD]), (Pairs{{"name", "old"}, {"kbdfile", "us.kbd"}}));
}

class BuildStringTest : public SilentTest {};

TEST_F(BuildStringTest, DescriptionOfTheInstanceWithoutManufacturerAndModel)
{
    // MonitorManufacturer and MonitorModel must not show up in the text. The size has leading
    // spaces and an inner one to exercise both steps of its shortening.
    set_instance(REC_XSCREENCONFIG, {{"name", "geforce2mx"},
                                     {"res", "1024x768"},
                                     {"MonitorManufacturer", "Generic"},
                                     {"MonitorModel", "17-inch CRT"},
                                     {"label", "two words"},
                                     {"size", "  17-inch (43cm)"}});
    EXPECT_EQ(BuildString(CAT_MONITOR),
              "monitor=" + host() + ":geforce2mx;__res__=1024x768;__label__=\"two words\";__size__=17-inch(43cm)");
    // In dump mode the size is written unchanged, and its spaces then call for quotes.
    set_dump_mode();
    EXPECT_EQ(BuildString(CAT_MONITOR), "monitor=" + host() +
                                            ":geforce2mx;__res__=1024x768;__label__=\"two words\";__size__=\"  "
                                            "17-inch (43cm)\"");
    // The mode is a global, so it is put back for the tests that follow.
    dump_mode = 0;
}

TEST_F(BuildStringTest, UnnamedInstanceNoConfigurationAndLineBreaks)
{
    // Nothing has set a pointer name here, so "Unknown" stands in and no attributes follow.
    EXPECT_EQ(BuildString(CAT_POINTER), "pointer=" + host() + ":Unknown");
    // The line break turns into a space, and that space is what brings in the quotes.
    set_instance(REC_KEYBOARD, {{"name", "IKBD"}, {"note", "a\nb"}});
    EXPECT_EQ(BuildString(CAT_KEYBOARD), "keyboard=" + host() + ":IKBD;__note__=\"a b\"")
        << "a line break would end the line in the database";
    // Without a mapping there is nothing to describe, and the result is empty rather than a bare
    // keyword.
    attrMapping = nullptr;
    EXPECT_EQ(BuildString(CAT_KEYBOARD), "");
}

// A double quote or a tab in a value cannot end the description early or
// take the next description into it.
TEST_F(BuildStringTest, QuotesAndTabsInValuesKeepTheLineApart)
{
    // Quotes are placed in the name, before a space and inside a word, and the tab checks that it
    // leads to quoting as a space does.
    set_instance(REC_XSCREENCONFIG, {{"name", "crt\"19"}, {"label", "19\" CRT"}, {"mark", "a\"b"}, {"gap", "a\tb"}});
    set_instance(REC_XINPUT, {{"name", "ps2"}, {"dev", "/dev/kdmouse"}});
    EXPECT_EQ(BuildString(CAT_MONITOR), "monitor=" + host() + ":crt19;__label__=\"19 CRT\";__mark__=ab;__gap__=\"a\tb\"");
    // The monitor comes first in the line, so a quote left open in it would swallow the pointer
    // description. The result still lists the pointer first, by slot order.
    std::string line = "c1 " + BuildString(CAT_MONITOR) + " " + BuildString(CAT_POINTER) + "\n";
    EXPECT_EQ(zel::_find_keywords(line, "c1"),
              (Strings{"pointer=" + host() + ":ps2;__dev__=/dev/kdmouse",
                       "monitor=" + host() + ":crt19;__label__=19 CRT;__mark__=ab;__gap__=a\tb"}));
}

// What BuildString writes, the readers give back.
TEST_F(BuildStringTest, ReadBackThroughTheDatabaseSyntax)
{
    // The space in the device path makes BuildString add quotes, which the reader has to take off
    // again.
    set_instance(REC_XINPUT, {{"name", "ps2"}, {"ptrfile", "ps2-3.ptr"}, {"dev", "/dev/kd mouse"}});
    std::string line = "c1 " + BuildString(CAT_POINTER) + "\n";
    Strings found = zel::_find_keywords(line, "c1");
    ASSERT_EQ(found.size(), 1u);
    // The instance is emptied so that the pairs compared below can only come from the text and the
    // module.
    attrMapping[REC_XINPUT] = ConfigInstance{strdup("XINPUT"), nullptr, 0};
    // Only the part after the first ':' is a node; the keyword and the host are cut off here as
    // ApplyClientDescriptions does.
    ASSERT_EQ(ParseNode(found[0].substr(found[0].find(':') + 1), CAT_POINTER), 1);
    EXPECT_EQ(pairs_of(attrMapping[REC_XINPUT]),
              (Pairs{{"name", "ps2"}, {"ptrfile", "ps2-3.ptr"}, {"dev", "/dev/kd mouse"},
                     {"MouseManufacturer", "ps2-3.ptr maker"}, {"MouseModel", "ps2-3.ptr model"}}));
}

TEST(Keywords, EachAcceptedOnceAndTheKeyboardUncounted)
{
    // The flags outlive a single test in the process, so they are cleared before and after.
    ResetKeywordFlags();
    int count = 0;
    EXPECT_EQ(ValidZELKeyword("display", count), 1);
    // A repeated keyword is refused and must leave the count at 1.
    EXPECT_EQ(ValidZELKeyword("display", count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(KeyboardKeywordFound());
    EXPECT_EQ(ValidZELKeyword("keyboard", count), 1);
    EXPECT_TRUE(KeyboardKeywordFound());
    // The keyboard is accepted but not counted, so the count is still 1.
    EXPECT_EQ(count, 1);
    // The match is exact: a capital letter, a trailing '=' or an empty word is refused.
    for (const char *other : {"timezone", "Display", "display=", ""})
        EXPECT_EQ(ValidZELKeyword(other, count), 0) << other;
    // Both are accepted, whichever call is evaluated first, and the count goes from 1 to 3.
    EXPECT_EQ(ValidZELKeyword("pointer", count) + ValidZELKeyword("monitor", count), 2);
    EXPECT_EQ(count, 3);
    ResetKeywordFlags();
}

class ApplyTest : public SilentTest {};

TEST_F(ApplyTest, FreshConfigurationFromTheClientsDescriptions)
{
    // This name must be gone afterwards, since the mapping is built anew and not updated.
    set_instance(REC_XINPUT, {{"name", "stale"}});
    ApplyClientDescriptions("c1 display=s:QVTXnvidia keyboard=s:IKBD;__kbdfile__=us.kbd "
                            "pointer=s:ps2;__ptrfile__=ps2-3.ptr\n",
                            "c1");
    EXPECT_EQ(attrMapping[REC_XSCREEN].count, 0) << "an instance name alone is not applied";
    EXPECT_EQ(pairs_of(attrMapping[REC_KEYBOARD]),
              (Pairs{{"name", "IKBD"}, {"kbdfile", "us.kbd"}, {"KbdManufacturer", "us.kbd maker"},
                     {"KbdModel", "us.kbd model"}}));
    // Every instance keeps its class name, whether a node was applied to it or not.
    for (int t = 0; t < NUM_RECORD_TYPES; ++t)
        EXPECT_STREQ(attrMapping[t].className, classDevNames[t]);
    // The pointer name comes from the node applied above. No monitor was described, so the screen
    // list falls back to "Unknown".
    EXPECT_EQ(pairs_of(attrMapping[REC_XDISPLAY]),
              (Pairs{{"name", "0"}, {"coreKeyboard", "IKBD"}, {"corePointer", "ps2"}, {"listOfScreens", "Unknown"}}));
}

TEST_F(ApplyTest, CategoriesResetToUnknown)
{
    set_instance(REC_XINPUT, {{"name", "ps2"}, {"ptrfile", "ps2-3.ptr"}});
    // A literal will do here, because the reset overwrites this pointer and does not free it.
    DevRec[CAT_POINTER].name = const_cast<char *>("ps2-3");
    ResetCategoryToUnknown(CAT_POINTER);
    // The database file is "Unknown" too, so no earlier file name is left in the record.
    EXPECT_EQ(pairs_of(AttrDevRec[CAT_POINTER]),
              (Pairs{{"Manufacturer", "Unknown"}, {"Model", "Unknown"}, {"ptrfile", "Unknown"}}));
    EXPECT_STREQ(DevRec[CAT_POINTER].manufacturer, "Unknown");
    EXPECT_STREQ(VLDevRec[CAT_POINTER].model, "Unknown");
    EXPECT_EQ(DevRec[CAT_POINTER].name, nullptr);
    // The emptied instance still has its class name, but no pairs, not even a "name"; that is the
    // difference from SetUnknownInstance.
    EXPECT_STREQ(attrMapping[REC_XINPUT].className, "XINPUT");
    EXPECT_EQ(attrMapping[REC_XINPUT].count, 0);
}

} // namespace
