// The toolkit's pure functions: bit numbers, menu paging and type-ahead
// search, and list titles from labels.
#include "tty_form.h"
#include "tty_menu.h"
#include "tty_utils.h"

#include <gtest/gtest.h>

namespace {

// Calls the toolkit functions directly with fixed inputs, so no screen has to be started, and sets
// edge inputs such as an empty mask, an empty list and a null label beside ordinary ones.
TEST(Index, BitNumberOfOneBitMasks)
{
    EXPECT_EQ(index_(0), 0);
    EXPECT_EQ(index_(FK_OK), 0);
    EXPECT_EQ(index_(FK_HELP), 25);
    EXPECT_EQ(index_(FK_EXIT_HELP), 31);
    EXPECT_EQ(index_(3), 32) << "not a single bit";
    EXPECT_EQ(index_(FK_HELP | FK_CONTINUE), 32);
}

struct PageCase {
    int nitems, page, item, first;
};

TEST(FindFirst, PagesCountBackFromTheEnd)
{
    // Pages of 8 over 20 items start at 12, 4 and 0, so the cases sit on both sides of each
    // boundary: 3 and 4, 11 and 12. Sixteen items fill two pages exactly, parted between 7 and 8.
    const PageCase cases[] = {
        {20, 8, 0, 0},   {20, 8, 3, 0},  {20, 8, 4, 4},  {20, 8, 5, 4},
        {20, 8, 11, 4},  {20, 8, 12, 12}, {20, 8, 19, 12}, {5, 8, 4, 0},
        {16, 8, 8, 8},   {16, 8, 7, 0},
    };
    for (const PageCase &c : cases)
        EXPECT_EQ(find_first(c.nitems, c.page, c.item), c.first)
            << c.nitems << " items, page " << c.page << ", item " << c.item;
}

TEST(FindItem, SearchesFromStartIgnoringCaseAndWraps)
{
    const char *items[] = {"Logitech", "Microsoft Mouse", "Mouse Systems", "monitor", "PS/2"};
    // Item 1 has "Mo" only in its second word, so the search passes over it and stops at item 2.
    EXPECT_EQ(find_item(items, 5, 0, "mo"), 2);
    EXPECT_EQ(find_item(items, 5, 2, "mo"), 2) << "the current item stays while it matches";
    EXPECT_EQ(find_item(items, 5, 3, "mo"), 3);
    EXPECT_EQ(find_item(items, 5, 4, "mo"), 2) << "continues from item 0";
    EXPECT_EQ(find_item(items, 5, 0, "MICRO"), 1);
    EXPECT_EQ(find_item(items, 5, 0, "mox"), -1);
    EXPECT_EQ(find_item(items, 0, 0, "m"), -1);
}

TEST(MenuTitle, CutsAtTheLastColon)
{
    EXPECT_STREQ(menu_title("Video Devices"), "Video Devices");
    EXPECT_STREQ(menu_title("Monitor Type:"), "Monitor Type");
    EXPECT_STREQ(menu_title("a:b:c"), "a:b");
    EXPECT_EQ(menu_title(nullptr), nullptr);
    // With no colon to cut at, the length limit alone shortens the title.
    std::string longer(400, 'x');
    EXPECT_EQ(std::string(menu_title(longer.c_str())).size(), 255u);
}

} // namespace
