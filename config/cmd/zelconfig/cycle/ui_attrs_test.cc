// The pure parts of the screens: the resolution text, the option in force,
// the menu items, the attribute lines of the confirmation screen, the undo of
// a pass and the exit check without its screen.
#include "ui.h"
#include "vlconfig_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Builds a record whose class name, pairs and array are all separate heap copies, so that
// FreeMappingRec can release it and a test can change its attributes freely.
ConfigInstance instance(const char *className, const Pairs &pairs)
{
    // The extra zeroed slot keeps the request above zero bytes when there are no pairs, where
    // calloc may return null. It is not included in the count.
    auto *attrs = static_cast<AttrPair *>(std::calloc(pairs.size() + 1, sizeof(AttrPair)));
    for (size_t i = 0; i < pairs.size(); ++i)
        attrs[i] = {strdup(pairs[i].first.c_str()), strdup(pairs[i].second.c_str())};
    return {strdup(className), attrs, static_cast<int32_t>(pairs.size())};
}

// Copies the pairs into strings of its own, so a snapshot taken before a pass still holds the old
// values after the record is changed or freed. Order counts when two snapshots are compared.
Pairs pairs_of(const ConfigInstance &inst)
{
    Pairs out;
    for (int i = 0; i < inst.count; ++i)
        out.emplace_back(inst.attrs[i].name, inst.attrs[i].value);
    return out;
}

// Takes ownership of a returned text: it is copied, then freed. Null becomes "(null)", because a
// std::string cannot be built from a null pointer and a test can then expect it like any other
// text.
std::string take(char *text)
{
    std::string out = text ? text : "(null)";
    std::free(text);
    return out;
}

// A run's working sets for one test: the five mapping records and the
// current index set; everything is reset afterwards.
class Screens : public ::testing::Test {
protected:
    std::vector<ConfigInstance> mapping;
    std::vector<ConfigInstance> options;

    // The functions under test work on global sets, so each test starts by resetting them and then
    // installs its own records.
    void SetUp() override
    {
        ResetWorkingSets();
        // Each definition is mapped to its own record type, so the index found in genMapIdx can be
        // used directly as a position in the mapping below.
        for (int i = 0; i < numAttrDef; ++i)
            curMapIdx[i] = attrDefinition[i].recordType;
        // The current index set is put in force. Device lines depend on this pointer too:
        // comparing it with curMapIdx decides between the current and the stored device.
        genMapIdx = curMapIdx;
        VLconfigDesktop = nullptr;
        // The order must follow the record type numbers, since the index set and the REC_
        // constants are used as positions here. The desktop equals the resolution on purpose, so
        // it starts without a confirmation line.
        mapping = {instance("XINPUT", {{"name", "mouse"}, {"buttons", "3"}, {"dev", "/dev/tty01"}}),
                   instance("_keyboard", {{"name", "kbd"}, {"KbdModel", "pc104"}}),
                   instance("XSCREEN", {{"name", "QVTXnvidia"}}),
                   instance("XSCREENCONFIG", {{"name", "0"}, {"size", "17"}, {"res", "1024x768"},
                                              {"defdepth", "24"}, {"hz", "75"}, {"desktop", "1024x768"}}),
                   instance("XDISPLAY", {{"name", "0"}})};
        // attrMapping only borrows the vector's storage, so a test may edit the records but must
        // not add to or reassign the mapping vector.
        attrMapping = mapping.data();
        attrMapCount = 5;
    }
    // The two vectors own the records, and whatever a test left in them is freed here.
    // VLconfigDesktop is only cleared, because a test points it at a string literal.
    void TearDown() override
    {
        for (ConfigInstance &inst : mapping)
            FreeMappingRec(&inst);
        for (ConfigInstance &inst : options)
            FreeMappingRec(&inst);
        ResetWorkingSets();
        VLconfigDesktop = nullptr;
    }
    // The screen record that most of the display attributes are read from. It is a reference into
    // the mapping, so changes made through it are what the functions under test see.
    ConfigInstance &screen() { return mapping[REC_XSCREENCONFIG]; }
};

TEST_F(Screens, ResolutionTextShowsColoursAndRefresh)
{
    // The count is two to the power of the depth: 24 gives 16777216, and 32 gives 4294967296,
    // which needs the 64-bit shift. A record without "res" yields null, even though it has a
    // refresh rate and a valid depth.
    struct Case {
        Pairs pairs;
        const char *depth;
        const char *text;
    } cases[] = {
        {{{"res", "1024x768"}, {"hz", "75"}}, "8", "1024x768 - 256 colors @ 75Hz"},
        {{{"res", "1280x1024"}}, "24", "1280x1024 - 16777216 colors"},
        {{{"res", "640x480"}, {"hz", "Interlaced"}}, "4", "640x480 - 16 colors Interlaced"},
        {{{"res", "800x600"}}, "32", "800x600 - 4294967296 colors"},
        {{{"hz", "60"}}, "8", "(null)"},
    };
    // Each record goes into options so that TearDown frees it. The pointer to the last element is
    // used at once, because the next push_back may move the elements.
    for (const Case &c : cases) {
        options.push_back(instance("XSCREENCONFIG", c.pairs));
        EXPECT_EQ(take(mkrescolhzstr(&options.back(), c.depth)), c.text);
    }
}

TEST_F(Screens, OptionInForceMatchesValueAndResolution)
{
    // The screen has 1024x768 at depth 24. Option 0 shares only the depth, option 1 only the
    // resolution and option 2 both, so a search by depth alone would wrongly stop at 0. The last
    // option lacks most attributes, which must count as no match.
    options = {instance("XSCREENCONFIG", {{"res", "800x600"}, {"defdepth", "24"}, {"desktop", "800x600"}}),
               instance("XSCREENCONFIG", {{"res", "1024x768"}, {"defdepth", "8"}, {"desktop", "1024x768"}}),
               instance("XSCREENCONFIG", {{"res", "1024x768"}, {"defdepth", "24"}, {"desktop", "1280x1024"}}),
               instance("XSCREENCONFIG", {{"size", "17"}})};
    ConfigInstance *list = options.data();
    EXPECT_EQ(GetSelectedAttribute(&screen(), "defdepth", list, 4), 2) << "the depth of the same resolution";
    EXPECT_EQ(GetSelectedAttribute(&screen(), "size", list, 4), 3);
    // With VLconfigDesktop null the search text becomes the screen's "res", 1024x768, and option 1
    // is the one with that desktop.
    EXPECT_EQ(GetSelectedAttribute(&screen(), "desktop", list, 4), 1) << "no stored virtual screen: the resolution";
    VLconfigDesktop = const_cast<char *>("1280x1024");
    EXPECT_EQ(GetSelectedAttribute(&screen(), "desktop", list, 4), 2) << "the stored virtual screen";
    // The missing attribute ends the search before an option is looked at, so the result is -1
    // whatever the list holds.
    EXPECT_EQ(GetSelectedAttribute(&screen(), "dev", list, 4), -1) << "the instance has no such value";
    // The depth 24 is still there and options 0 and 2 have it, but without a resolution the second
    // comparison fails for both.
    RemoveAttribute(&screen(), 1, "res");
    EXPECT_EQ(GetSelectedAttribute(&screen(), "defdepth", list, 4), -1) << "no resolution never matches";
}

TEST_F(Screens, MenuItemsDescribeEachOption)
{
    // The second option has no "hz", so its text must end after the colour count.
    options = {instance("XSCREENCONFIG", {{"res", "800x600"}, {"defdepth", "8"}, {"hz", "85"}}),
               instance("XSCREENCONFIG", {{"res", "1024x768"}, {"defdepth", "24"}})};
    char **items = nullptr;
    ASSERT_EQ(SetAttributeMenu(options.data(), 2, &attrDefinition[2], &items), 2);
    EXPECT_EQ(take(items[0]), "800x600 - 256 colors @ 85Hz");
    EXPECT_EQ(take(items[1]), "1024x768 - 16777216 colors");
    // The item strings were already freed by take, which leaves only the array.
    std::free(items);
    EXPECT_EQ(SetAttributeMenu(options.data(), 2, &attrDefinition[0], &items), 0) << "no description function";
    // The pointer still held the freed array before the last call. Null shows that the function
    // clears it even when it builds no menu.
    EXPECT_EQ(items, nullptr);
}

TEST_F(Screens, ConfirmationLinesOfEachCategory)
{
    struct Line {
        std::string label, text;
    };
    // Follows the order the confirmation screen uses: count first, then fetch exactly that many
    // lines. The descriptions belong to the caller and are freed through take, while the labels
    // are borrowed and only their array is freed.
    auto lines = [&](int category) {
        int n = GetAttrNum(attrMapping, numAttrDef, category);
        char **labels = nullptr;
        char **texts = GetAttrNameList(attrMapping, numAttrDef, category, n, &labels);
        std::vector<Line> out;
        for (int i = 0; i < n; ++i)
            out.push_back({labels[i], take(texts[i])});
        std::free(texts);
        std::free(labels);
        return out;
    };
    std::vector<Line> display = lines(CAT_DISPLAY);
    ASSERT_EQ(display.size(), 2u) << "a desktop equal to the resolution gives no line";
    EXPECT_EQ(display[0].label, "Screen Size:");
    EXPECT_EQ(display[0].text, "17");
    EXPECT_EQ(display[1].label, "Resolution/Colors:");
    EXPECT_EQ(display[1].text, "1024x768 - 16777216 colors @ 75Hz");

    // The desktop now differs from the resolution, so its line appears. Without "defdepth" the
    // depth line stays and is built with 8, which gives 256 colours.
    SetAttributeValue(&screen(), 1, "desktop", "1600x1200");
    RemoveAttribute(&screen(), 1, "defdepth");
    display = lines(CAT_DISPLAY);
    ASSERT_EQ(display.size(), 3u);
    EXPECT_EQ(display[1].text, "1024x768 - 256 colors @ 75Hz") << "a missing depth counts as 8";
    EXPECT_EQ(display[2].label, "Virtual Screen Resolution:");
    EXPECT_EQ(display[2].text, "1600x1200");

    std::vector<Line> pointer = lines(CAT_POINTER);
    ASSERT_EQ(pointer.size(), 1u);
    EXPECT_EQ(pointer[0].label, "Serial Port:");
    EXPECT_EQ(pointer[0].text, "/dev/tty01 (COM2 port)");
    // The record still has a "dev" value. The line goes away because its describe function returns
    // null, and such definitions are left out.
    SetAttributeValue(&mapping[REC_XINPUT], 1, "dev", "/dev/mouse");
    EXPECT_EQ(GetAttrNum(attrMapping, numAttrDef, CAT_POINTER), 0) << "a bus mouse has no serial port line";
    EXPECT_EQ(GetAttrNum(attrMapping, numAttrDef, CAT_KEYBOARD), 0);

    // A negative index means that the definition has no record in this set. It must be skipped
    // before the index is used, or it would address memory in front of the mapping.
    owcMapIdx[1] = owcMapIdx[2] = owcMapIdx[4] = -1;
    genMapIdx = owcMapIdx;
    EXPECT_EQ(GetAttrNum(attrMapping, numAttrDef, CAT_DISPLAY), 0) << "no stored instance, no line";
}

// Without a database list the line names the device as it stands; on the
// mismatch screen (the stored index set) as it was stored.
TEST_F(Screens, DeviceLineWithoutDatabaseList)
{
    // These arrays must outlive the device records, which hold plain pointers to them.
    char acme[] = "Acme", now[] = "Now", before[] = "Before";
    // The two records differ only in the model, so the text shows which of them was read.
    DevRec[CAT_KEYBOARD] = {CAT_KEYBOARD, nullptr, nullptr, acme, now};
    VLDevRec[CAT_KEYBOARD] = {CAT_KEYBOARD, nullptr, nullptr, acme, before};
    struct Case {
        int *indexSet;
        const char *text;
    } cases[] = {{curMapIdx, "Acme Now"}, {owcMapIdx, "Acme Before"}};
    for (const Case &c : cases) {
        genMapIdx = c.indexSet;
        // The function returns the next free slot. The keyboard has no attribute lines, so only
        // the first field is written and the result is the second.
        FormField fields[2] = {};
        EXPECT_EQ(AddConfirmDevice(attrMapping, numAttrDef, CAT_KEYBOARD, fields), &fields[1]);
        EXPECT_STREQ(fields[0].label, "Keyboard Type:");
        EXPECT_EQ(take(fields[0].value.text), c.text);
    }
}

TEST_F(Screens, PopRestoresExactlyWhatThePassChanged)
{
    char manufacturer[] = "Nvidia", model[] = "GeForce2 MX", monMan[] = "Samsung", monModel[] = "SyncMaster";
    DevRec[CAT_DISPLAY] = {CAT_DISPLAY, nullptr, nullptr, manufacturer, model};
    DevRec[CAT_MONITOR] = {CAT_MONITOR, nullptr, nullptr, monMan, monModel};
    // Only the array's address and count are compared later, so empty pairs are enough.
    AttrPair pairs[3] = {};
    AttrDevRec[CAT_DISPLAY] = {CAT_DISPLAY, nullptr, nullptr, pairs, 3};
    const Pairs screenBefore = pairs_of(screen());
    const Pairs inputBefore = pairs_of(mapping[REC_XINPUT]);

    // Everything up to the pop counts as the pass. The copies are taken here, so the snapshots
    // above describe the state to return to.
    PushConfiguration(CAT_DISPLAY);
    SetAttributeValue(&screen(), 1, "res", "1280x1024");
    // A new attribute, not just a changed one: it disappears only because the whole record is
    // replaced by its copy.
    SetAttributeValue(&screen(), 1, "monitor", "other.vda");
    SetAttributeValue(&mapping[REC_XINPUT], 1, "dev", "/dev/tty00"); // not the display pass's to undo
    char otherMan[] = "Matrox", otherModel[] = "G400";
    DevRec[CAT_DISPLAY] = {CAT_DISPLAY, nullptr, nullptr, otherMan, otherModel};
    // A display pass also saves the monitor's device, so this must be undone although the category
    // passed is the display.
    DevRec[CAT_MONITOR].model = otherModel;
    AttrDevRec[CAT_DISPLAY] = {CAT_DISPLAY, nullptr, nullptr, nullptr, 0};
    PopConfiguration(CAT_DISPLAY);

    EXPECT_EQ(pairs_of(screen()), screenBefore);
    EXPECT_EQ(pairs_of(mapping[REC_XINPUT]), (Pairs{{"name", "mouse"}, {"buttons", "3"}, {"dev", "/dev/tty00"}}));
    EXPECT_NE(pairs_of(mapping[REC_XINPUT]), inputBefore);
    EXPECT_STREQ(DevRec[CAT_DISPLAY].model, "GeForce2 MX");
    EXPECT_STREQ(DevRec[CAT_MONITOR].model, "SyncMaster");
    EXPECT_EQ(AttrDevRec[CAT_DISPLAY].attrs, pairs);
    EXPECT_EQ(AttrDevRec[CAT_DISPLAY].count, 3);

    // The pointer pass affects the input record. Putting tty01 back makes it equal to the first
    // snapshot, and dropping the saved copies instead of popping them must leave that value in
    // place.
    PushConfiguration(CAT_POINTER);
    SetAttributeValue(&mapping[REC_XINPUT], 1, "dev", "/dev/tty01");
    FreeConfiguration(CAT_POINTER);
    EXPECT_EQ(pairs_of(mapping[REC_XINPUT]), inputBefore) << "a pass that ends forwards keeps its changes";
}

TEST_F(Screens, ExitCheckFindsUnknownDevicesButNeverTheKeyboard)
{
    char nv[] = "Nvidia", mx[] = "GeForce2 MX", tnt[] = "RIVA TNT2", sam[] = "Samsung", sync[] = "SyncMaster",
         logi[] = "Logitech", wheel[] = "Wheel Mouse", unknown[] = "Unknown";
    DeviceListEntry displays[] = {{CAT_DISPLAY, nullptr, nullptr, nv, mx}};
    DeviceListEntry monitors[] = {{CAT_MONITOR, nullptr, nullptr, sam, sync}};
    DeviceListEntry pointers[] = {{CAT_POINTER, nullptr, nullptr, logi, wheel}};
    // Indexed by category, with null for the keyboard. DevList holds the address of a list
    // pointer, hence the extra level.
    DeviceListEntry *cells[] = {displays, pointers, nullptr, monitors};
    for (int c : {CAT_DISPLAY, CAT_POINTER, CAT_MONITOR}) {
        DevList[c] = &cells[c];
        cntDevList[c] = 1;
    }
    // One known device per category in category order, used for both the current and the stored
    // configuration. The keyboard alone is unknown.
    DeviceListEntry known[] = {displays[0], pointers[0], {CAT_KEYBOARD, nullptr, nullptr, unknown, unknown},
                               monitors[0]};
    for (int c = 0; c < NUM_CATEGORIES; ++c)
        DevRec[c] = VLDevRec[c] = known[c];

    // A start value with all bits set shows that the function clears the mask itself.
    int mask = -1;
    EXPECT_EQ(CheckUnknownsOnExit(1, 0, &mask), 0);
    EXPECT_EQ(mask, 0) << "an unknown keyboard does not count";
    EXPECT_EQ(CheckUnknownsOnExit(0, 0, &mask), 0);

    DevRec[CAT_DISPLAY].model = tnt; // manufacturer in the list, model not
    EXPECT_EQ(CheckUnknownsOnExit(1, 0, &mask), 1);
    EXPECT_EQ(mask, 1);
    EXPECT_EQ(CheckUnknownsOnExit(0, 0, &mask), 0) << "the stored display is still known";

    // A null model is treated as unknown, and the monitor's manufacturer matches no entry. The
    // stored display is still known, yet the mask has the display's bit 1, so that bit alone does
    // not prove an unknown display.
    VLDevRec[CAT_POINTER].model = nullptr;
    VLDevRec[CAT_MONITOR].manufacturer = unknown;
    EXPECT_EQ(CheckUnknownsOnExit(0, 0, &mask), 1);
    EXPECT_EQ(mask, 3);

    cntDevList[CAT_POINTER] = 0; // no list: judged by the names alone
    DevRec[CAT_POINTER].manufacturer = unknown;
    // The current display is still the unlisted model and adds 1. The pointer, now judged without
    // a list, adds the 2.
    EXPECT_EQ(CheckUnknownsOnExit(1, 0, &mask), 1);
    EXPECT_EQ(mask, 3);
}

} // namespace
