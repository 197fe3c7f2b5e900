// The record operations: searching and changing instances, copies and what
// they own, moving device records with their checksum, and the selection of
// a device from its database list with the renewal of the mapping records.
#include "records.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The extra element keeps the request above zero bytes for an empty list. Array and strings come
// from malloc-compatible calls because FreeMappingRec and Devices release them with std::free.
AttrPair *heap_pairs(const Pairs &pairs)
{
    auto *array = static_cast<AttrPair *>(std::calloc(pairs.size() + 1, sizeof(AttrPair)));
    for (size_t i = 0; i < pairs.size(); ++i)
        array[i] = {strdup(pairs[i].first.c_str()), strdup(pairs[i].second.c_str())};
    return array;
}

ConfigInstance heap_instance(const char *className, const Pairs &pairs)
{
    return {strdup(className), heap_pairs(pairs), static_cast<int32_t>(pairs.size())};
}

Pairs pairs_of(const ConfigInstance &inst)
{
    Pairs out;
    for (int i = 0; i < inst.count; ++i)
        out.emplace_back(inst.attrs[i].name, inst.attrs[i].value);
    return out;
}

// Instances owned by the test, freed at its end.
struct Instances {
    std::vector<ConfigInstance> all;
    // Records that a test has already released through FreeMappingRec are empty by then, so
    // freeing them again does nothing.
    ~Instances()
    {
        for (ConfigInstance &inst : all)
            FreeMappingRec(&inst);
    }
    // The reference is valid only until the next add, which may move the vector's storage. The
    // strings and pair arrays stay where they are, since only the structs move.
    ConfigInstance &add(const char *className, const Pairs &pairs)
    {
        all.push_back(heap_instance(className, pairs));
        return all.back();
    }
};

// The two XINPUT cases differ in the "buttons" pair alone, which decides between a pointer and no
// type. "xscreen" shows that class names compare case-sensitively.
TEST(GetRecordType, ByClassNameAndButtons)
{
    struct Case {
        const char *className;
        Pairs pairs;
        int type;
    } cases[] = {
        {"XINPUT", {{"name", "mouse"}, {"buttons", "3"}}, REC_XINPUT},
        {"XINPUT", {{"name", "kbd"}, {"type", "keyboard"}}, REC_NONE},
        {"_keyboard", {{"name", "k"}}, REC_KEYBOARD},
        {"XSCREEN", {{"name", "s"}}, REC_XSCREEN},
        {"XSCREENCONFIG", {{"name", "c"}}, REC_XSCREENCONFIG},
        {"XDISPLAY", {{"name", "d"}}, REC_XDISPLAY},
        {"TESTEDOK", {{"name", "TestedOK"}}, REC_NONE},
        {"xscreen", {{"name", "s"}}, REC_NONE},
    };
    Instances owned;
    // The reference from add is used up within the statement, before the next add can move the
    // vector.
    for (const Case &c : cases)
        EXPECT_EQ(GetRecordType(&owned.add(c.className, c.pairs)), c.type) << c.className;
}

// Both instances hold "res", so the first instance decides, and within it the first of two pairs.
// "depth" stands only in the second, which shows the search moving on.
TEST(GetAttributeValue, FirstMatchInInstanceOrder)
{
    Instances owned;
    owned.add("XSCREEN", {{"name", "s"}, {"res", "640x480"}, {"res", "second"}});
    owned.add("XSCREENCONFIG", {{"name", "c"}, {"res", "1024x768"}, {"depth", "8"}});
    ConfigInstance *all = owned.all.data();
    EXPECT_STREQ(GetAttributeValue(all, 2, "res"), "640x480");
    EXPECT_STREQ(GetAttributeValue(all, 2, "depth"), "8");
    EXPECT_EQ(GetAttributeValue(all, 2, "Res"), nullptr) << "names compare case-sensitively";
    // With n = 0 no instance is looked at, so the pair that exists is not found.
    EXPECT_EQ(GetAttributeValue(all, 0, "res"), nullptr);
    EXPECT_EQ(GetAttributeValue(all, 2, "missing"), nullptr);
    EXPECT_EQ(GetAttributeValue(all, 2, "res"), all[0].attrs[1].value) << "the value itself, not a copy";
}

TEST(SetAttributeValue, ReplacesTheFirstPairOrAppendsOne)
{
    Instances owned;
    owned.add("XSCREEN", {{"name", "s"}, {"res", "640x480"}, {"res", "keep"}});
    owned.add("XSCREENCONFIG", {{"name", "c"}});
    // One call takes both branches: instance 0 has "res" at index 1 and keeps its second copy
    // untouched, while instance 1 has none and its array grows from one pair to two.
    SetAttributeValue(owned.all.data(), 2, "res", "800x600");
    EXPECT_EQ(pairs_of(owned.all[0]), (Pairs{{"name", "s"}, {"res", "800x600"}, {"res", "keep"}}));
    EXPECT_EQ(pairs_of(owned.all[1]), (Pairs{{"name", "c"}, {"res", "800x600"}}));

    // The new value may be the old one itself.
    SetAttributeValue(owned.all.data(), 1, "res", owned.all[0].attrs[1].value);
    // This holds only because the value is duplicated before the old string is freed; in the other
    // order the copy would read released memory.
    EXPECT_EQ(pairs_of(owned.all[0]), (Pairs{{"name", "s"}, {"res", "800x600"}, {"res", "keep"}}));
}

TEST(RemoveAttribute, FreesTheFirstPairAndClosesTheGap)
{
    Instances owned;
    owned.add("XINPUT", {{"name", "m"}, {"buttons", "3"}, {"dev", "/dev/tty00"}, {"buttons", "2"}});
    owned.add("XDISPLAY", {{"name", "d"}, {"last", "x"}});
    // Instance 0 loses index 1 and its last two pairs move down, so the second "buttons" survives
    // at index 2. Instance 1 has no such pair and must come through unchanged.
    RemoveAttribute(owned.all.data(), 2, "buttons");
    EXPECT_EQ(pairs_of(owned.all[0]), (Pairs{{"name", "m"}, {"dev", "/dev/tty00"}, {"buttons", "2"}}));
    EXPECT_EQ(pairs_of(owned.all[1]), (Pairs{{"name", "d"}, {"last", "x"}}));

    RemoveAttribute(owned.all.data(), 2, "absent");
    EXPECT_EQ(owned.all[0].count, 3);
    // Removing the final pair moves zero pairs and only lowers the count.
    RemoveAttribute(&owned.all[1], 1, "last");
    EXPECT_EQ(pairs_of(owned.all[1]), (Pairs{{"name", "d"}}));
}

// devcatalog appends manufacturer and model pairs after the stored ones
// (`stored` of them): only a name it appended keeps one pair, the stored one
// or its own. A name the stored instance repeats by itself keeps every copy.
TEST(DropRepeatedAttributes, OnlyTheAppendedNamesKeepOnePair)
{
    struct Case {
        const char *what;
        Pairs pairs;
        // Pairs at this index and beyond play the part of the appended ones.
        int stored;
        Pairs first, last; // kept with KEEP_FIRST_PAIR, KEEP_LAST_PAIR
    } cases[] = {
        {"appended name already stored",
         {{"name", "m"}, {"MouseModel", "stored"}, {"ptrfile", "ps2-3.ptr"}, {"MouseManufacturer", "Generic"},
          {"MouseModel", "newest"}},
         3,
         {{"name", "m"}, {"MouseModel", "stored"}, {"ptrfile", "ps2-3.ptr"}, {"MouseManufacturer", "Generic"}},
         {{"name", "m"}, {"ptrfile", "ps2-3.ptr"}, {"MouseManufacturer", "Generic"}, {"MouseModel", "newest"}}},
        {"stored attribute repeated",
         {{"name", "s"}, {"res", "640x480"}, {"res", "800x600"}, {"board", "b.xqa"}, {"MonitorModel", "m"}},
         4,
         {{"name", "s"}, {"res", "640x480"}, {"res", "800x600"}, {"board", "b.xqa"}, {"MonitorModel", "m"}},
         {{"name", "s"}, {"res", "640x480"}, {"res", "800x600"}, {"board", "b.xqa"}, {"MonitorModel", "m"}}},
        {"stored repeat of an appended name",
         {{"name", "m"}, {"MouseModel", "a"}, {"MouseModel", "b"}, {"MouseModel", "db"}},
         3,
         {{"name", "m"}, {"MouseModel", "a"}, {"MouseModel", "b"}},
         {{"name", "m"}, {"MouseModel", "db"}}},
        {"appended twice for a repeated file attribute",
         {{"name", "m"}, {"ptrfile", "p"}, {"ptrfile", "p"}, {"MouseModel", "x"}, {"MouseModel", "x"}},
         3,
         {{"name", "m"}, {"ptrfile", "p"}, {"ptrfile", "p"}, {"MouseModel", "x"}},
         {{"name", "m"}, {"ptrfile", "p"}, {"ptrfile", "p"}, {"MouseModel", "x"}}},
        {"nothing appended", {{"name", "m"}, {"dev", "a"}, {"dev", "b"}}, 3,
         {{"name", "m"}, {"dev", "a"}, {"dev", "b"}}, {{"name", "m"}, {"dev", "a"}, {"dev", "b"}}},
    };
    for (const Case &c : cases) {
        // The case "stored repeat of an appended name" shows why the border has to move. Keeping
        // the last, "a" at index 1 goes because "db" stands at 3, and stored falls from 3 to 2;
        // now "b" is at index 1, the search starts at 2, finds "db" there and drops "b" as well.
        // With the border left at 3 that search would be empty and "b" would stay. Keeping the
        // first, only "db" goes.
        for (RepeatedKept kept : {KEEP_FIRST_PAIR, KEEP_LAST_PAIR}) {
            SCOPED_TRACE(std::string(c.what) + (kept == KEEP_FIRST_PAIR ? ", first kept" : ", last kept"));
            // A new instance for each mode, because the call edits its pairs in place.
            Instances owned;
            ConfigInstance &inst = owned.add("XINPUT", c.pairs);
            DropRepeatedAttributes(&inst, c.stored, kept); // the leak checker sees the dropped pairs freed
            EXPECT_EQ(pairs_of(inst), kept == KEEP_FIRST_PAIR ? c.first : c.last);
        }
    }
}

TEST(CopyMappingRec, DeepCopiesThatFreeMappingRecReleases)
{
    Instances owned;
    ConfigInstance &src = owned.add("XSCREEN", {{"name", "s"}, {"res", "640x480"}});
    ConfigInstance copy{};
    CopyMappingRec(&copy, &src);
    EXPECT_STREQ(copy.className, "XSCREEN");
    // Equal text at different addresses is the proof of a deep copy: class name, array and strings
    // are each separate, so both records can be freed.
    EXPECT_NE(copy.className, src.className);
    EXPECT_NE(copy.attrs, src.attrs);
    EXPECT_NE(copy.attrs[1].value, src.attrs[1].value);
    EXPECT_EQ(pairs_of(copy), pairs_of(src));
    FreeMappingRec(&copy); // the leak checker sees whether everything was released
    EXPECT_EQ(copy.attrs, nullptr);
    EXPECT_EQ(copy.count, 0);
}

// Missing names go behind the existing pairs, manufacturer before model. That is why a screen with
// only AdapterModel ends with AdapterManufacturer last. The last three cases have no device
// category, either by type or for lack of "buttons", and must come out as plain copies.
TEST(CopyMappingRecExMan, AddsTheMissingManufacturerAndModel)
{
    struct Case {
        const char *className;
        Pairs pairs;
        Pairs expected;
    } cases[] = {
        {"XSCREEN", {{"name", "s"}},
         {{"name", "s"}, {"AdapterManufacturer", "Unknown"}, {"AdapterModel", "Unknown"}}},
        {"XSCREEN", {{"name", "s"}, {"AdapterModel", "TNT2"}},
         {{"name", "s"}, {"AdapterModel", "TNT2"}, {"AdapterManufacturer", "Unknown"}}},
        {"XINPUT", {{"name", "m"}, {"buttons", "3"}, {"MouseManufacturer", "Logi"}},
         {{"name", "m"}, {"buttons", "3"}, {"MouseManufacturer", "Logi"}, {"MouseModel", "Unknown"}}},
        {"_keyboard", {{"name", "k"}, {"KbdManufacturer", "A"}, {"KbdModel", "B"}},
         {{"name", "k"}, {"KbdManufacturer", "A"}, {"KbdModel", "B"}}},
        {"XSCREENCONFIG", {{"name", "c"}},
         {{"name", "c"}, {"MonitorManufacturer", "Unknown"}, {"MonitorModel", "Unknown"}}},
        {"XDISPLAY", {{"name", "d"}, {"x", "1"}}, {{"name", "d"}, {"x", "1"}}},
        {"XINPUT", {{"name", "k"}}, {{"name", "k"}}},
        {"TESTEDOK", {{"name", "t"}}, {{"name", "t"}}},
    };
    Instances owned;
    for (const Case &c : cases) {
        ConfigInstance src = heap_instance(c.className, c.pairs);
        ConfigInstance copy{};
        CopyMappingRecExMan(&copy, &src);
        // These pushes copy only the structs and hand the memory to owned. The locals still point
        // at the same strings and can be read below, but must not be freed.
        owned.all.push_back(src);
        owned.all.push_back(copy);
        EXPECT_STREQ(copy.className, c.className);
        EXPECT_EQ(pairs_of(copy), c.expected) << c.className;
    }
}

// The match is exact: a capital letter fails, and so does "mouse", since the keyword of that
// category is "pointer".
TEST(GetDevTypeByName, KnowsTheFourKeywordsOnly)
{
    EXPECT_EQ(GetDevTypeByName("display"), CAT_DISPLAY);
    EXPECT_EQ(GetDevTypeByName("pointer"), CAT_POINTER);
    EXPECT_EQ(GetDevTypeByName("keyboard"), CAT_KEYBOARD);
    EXPECT_EQ(GetDevTypeByName("monitor"), CAT_MONITOR);
    EXPECT_EQ(GetDevTypeByName("Display"), -1);
    EXPECT_EQ(GetDevTypeByName("mouse"), -1);
}

// Device records with malloc'd pairs, freed by the test.
struct Devices {
    // Arrays are remembered apart from their records, because the operations under test point a
    // record at a new array and leave the old one allocated.
    std::vector<std::pair<AttrPair *, int32_t>> arrays;
    ~Devices()
    {
        for (auto [array, count] : arrays) {
            for (int32_t i = 0; i < count; ++i) {
                std::free(array[i].name);
                std::free(array[i].value);
            }
            std::free(array);
        }
    }
    // The array is registered at once, so a record from here must not be adopted again unless it
    // has received a new array. name and device stay null; tests may set them to literals, since
    // the destructor frees only pair arrays.
    DeviceRecord make(int32_t category, const Pairs &pairs)
    {
        DeviceRecord rec{category, nullptr, nullptr, heap_pairs(pairs), static_cast<int32_t>(pairs.size())};
        adopt(rec);
        return rec;
    }
    // For arrays allocated by the code under test. Each may be adopted once only; a second entry
    // would free it twice.
    void adopt(const DeviceRecord &rec) { arrays.emplace_back(rec.attrs, rec.count); }
};

Pairs pairs_of(const DeviceRecord &rec)
{
    Pairs out;
    for (int i = 0; i < rec.count; ++i)
        out.emplace_back(rec.attrs[i].name, rec.attrs[i].value);
    return out;
}

// Three pairs here and four in kProbed: exactly the counts that make MoveAttributeChkSum keep the
// destination's checksum.
const Pairs kListed = {{"Manufacturer", "NVIDIA"}, {"Model", "TNT2"}, {"board", "nvidia/tnt2.xqa"}};
const Pairs kProbed = {
    {"Manufacturer", "ATI"}, {"Model", "Rage"}, {"board", "ati/rage.xqa"}, {"DisplayChksum", "abc123"}};

TEST(MoveAttributeChkSum, KeepsTheProbedChecksumOfTheCategory)
{
    Devices owned;
    DeviceRecord listed = owned.make(CAT_DISPLAY, kListed);
    listed.name = const_cast<char *>("nvidia/tnt2");
    DeviceRecord current = owned.make(CAT_DISPLAY, kProbed);
    MoveAttributeChkSum(&current, &listed);
    EXPECT_EQ(current.name, listed.name);
    EXPECT_NE(current.attrs, listed.attrs) << "the pairs are duplicated into a new array";
    Pairs expected = kListed;
    expected.emplace_back("DisplayChksum", "abc123");
    EXPECT_EQ(pairs_of(current), expected);
    // The merged array is new and needs its own entry. The array that current had before was
    // registered by make and is freed from there.
    owned.adopt(current);

    DeviceRecord plain = owned.make(CAT_DISPLAY, {{"Manufacturer", "x"}, {"Model", "y"}, {"board", "z"}});
    // Both records have three pairs, so the branch without a checksum runs and plain shares
    // listed's array. It is not adopted, because listed already registered it.
    MoveAttributeChkSum(&plain, &listed);
    EXPECT_EQ(plain.attrs, listed.attrs) << "without a checksum to keep, the source's array is taken over";
    EXPECT_EQ(plain.count, 3);
}

TEST(MoveAttribute, CopiesTheFiveWords)
{
    Devices owned;
    DeviceRecord src = owned.make(CAT_POINTER, {{"Manufacturer", "Logi"}});
    src.device = const_cast<char *>("/dev/tty00");
    DeviceRecord dst{};
    MoveAttribute(&dst, &src);
    // Every field is equal, pointers included, so dst shares src's array and only src's entry
    // frees it.
    EXPECT_EQ(std::memcmp(&dst, &src, sizeof dst), 0);
}

// The second case passes null for all three names, which become "Unknown", yet still gets four
// pairs because a checksum is given. In the first case the null checksum suppresses the fourth
// pair although its name is passed.
TEST(SetDevicePairs, ThreePairsOrFourWithTheChecksum)
{
    struct Case {
        const char *manufacturer, *model, *file, *checksum;
        Pairs expected;
    } cases[] = {
        {"NVIDIA", "TNT2", "nvidia/tnt2.xqa", nullptr,
         {{"Manufacturer", "NVIDIA"}, {"Model", "TNT2"}, {"board", "nvidia/tnt2.xqa"}}},
        {nullptr, nullptr, nullptr, "abc123",
         {{"Manufacturer", "Unknown"}, {"Model", "Unknown"}, {"board", "Unknown"}, {"DisplayChksum", "abc123"}}},
    };
    for (const Case &c : cases) {
        Devices owned;
        DeviceRecord record = owned.make(CAT_DISPLAY, kProbed);
        // Kept because SetDevicePairs replaces the record's pointer, and the last check reads the
        // old array again.
        AttrPair *before = record.attrs;
        SetDevicePairs(&record, c.manufacturer, c.model, "board", c.file, "DisplayChksum", c.checksum);
        owned.adopt(record);
        EXPECT_NE(record.attrs, before) << "a new array; the old one stays for whoever points into it";
        EXPECT_EQ(pairs_of(record), c.expected);
        // A temporary record gives pairs_of a view of the old array. The count 4 is that of
        // kProbed, as record.count may now be 3.
        EXPECT_EQ(pairs_of(DeviceRecord{0, nullptr, nullptr, before, 4}), kProbed);
    }
}

// The stored screen has 2 pairs and devcatalog's copy 4, with AdapterModel twice. Keeping the
// first drops the appended "TNT2" and keeping the last drops "stored"; either way 3 pairs remain,
// and the display model tells which one survived.
TEST(AdoptManufModel, RenewsTheCategoriesWhoseRecordsGainedNames)
{
    const Pairs screen = {{"name", "s"}, {"AdapterModel", "stored"}};
    const Pairs screen_config = {{"name", "c"}, {"board", "nvidia/tnt2.xqa"}, {"monitor", "m.vda"}};
    const Pairs gained = {{"AdapterManufacturer", "NVIDIA"}, {"AdapterModel", "TNT2"}};
    struct Case {
        RepeatedKept kept;
        const char *display_model;
    } cases[] = {{KEEP_FIRST_PAIR, "stored"}, {KEEP_LAST_PAIR, "TNT2"}};
    for (const Case &c : cases) {
        ResetWorkingSets();
        Instances mapping, copies;
        mapping.all.reserve(NUM_RECORD_TYPES);
        for (int t = 0; t < NUM_RECORD_TYPES; ++t) {
            Pairs pairs = t == REC_XSCREEN ? screen : t == REC_XSCREENCONFIG ? screen_config : Pairs{{"name", "i"}};
            mapping.add(classDevNames[t], pairs);
            // Only the copies get the added pairs, and only for the screen. The other types have
            // equal counts on both sides, which AdoptManufModel takes as unchanged.
            if (t == REC_XSCREEN)
                pairs.insert(pairs.end(), gained.begin(), gained.end());
            copies.add(classDevNames[t], pairs);
        }
        // attrMapping refers to the test's own vector storage. AdoptManufModel replaces the
        // contents of a slot in place, so the deep copy it makes is freed by mapping.
        attrMapping = mapping.all.data();
        attrMapCount = NUM_RECORD_TYPES;
        DeviceRecord untouched{CAT_POINTER, nullptr, nullptr, nullptr, 0};
        AttrDevRec[CAT_POINTER] = untouched;

        AdoptManufModel(copies.all.data(), c.kept);
        Devices owned;
        // SetDevicePairs allocated this array inside AdoptManufModel, so the test has to take it
        // over.
        owned.adopt(AttrDevRec[CAT_DISPLAY]);

        EXPECT_EQ(attrMapping[REC_XSCREEN].count, 3) << "one pair of each name";
        // The screen has no "board", so the value comes from the second lookup over all mapping
        // records, which finds it in the screen configuration.
        EXPECT_EQ(pairs_of(AttrDevRec[CAT_DISPLAY]),
                  (Pairs{{"Manufacturer", "NVIDIA"}, {"Model", c.display_model}, {"board", "nvidia/tnt2.xqa"}}))
            << "the board comes from the screen configuration";
        EXPECT_EQ(AttrDevRec[CAT_DISPLAY].category, CAT_DISPLAY);
        EXPECT_STREQ(DevRec[CAT_DISPLAY].model, c.display_model);
        EXPECT_EQ(DevRec[CAT_DISPLAY].model, VLDevRec[CAT_DISPLAY].model) << "both share the record's string";
        EXPECT_EQ(DevRec[CAT_DISPLAY].manufacturer, AttrDevRec[CAT_DISPLAY].attrs[0].value);
        EXPECT_EQ(std::memcmp(&AttrDevRec[CAT_POINTER], &untouched, sizeof untouched), 0)
            << "a record that gained nothing leaves its category alone";
        // The monitor's record holds a board and a monitor file but gained no pairs, so its
        // selection stays as ResetWorkingSets left it.
        EXPECT_EQ(DevRec[CAT_MONITOR].model, nullptr);
        // Comes before mapping, copies and owned go out of scope, so that no global keeps pointing
        // at freed memory.
        ResetWorkingSets();
    }
}

// A database list of one category and a devcatalog mapping stand-in that
// records what it was given; reset between tests.
class Selection : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetWorkingSets();
        // The counter is static and would otherwise carry over from the test before.
        mapping_calls = 0;
    }
    void TearDown() override
    {
        // Must come before ResetWorkingSets, which drops the pointer and the count without
        // freeing. In tests that built no mapping the count is 0 and nothing happens.
        for (int t = 0; t < attrMapCount; ++t)
            FreeMappingRec(&attrMapping[t]);
        ResetWorkingSets();
        ConfigModule[CM_GET_MAPPING] = nullptr;
    }

    // Makes `entries` (manufacturer, model) the category's database list.
    void set_list(int category, const std::vector<std::pair<const char *, const char *>> &entries)
    {
        records[category].clear();
        list[category].clear();
        for (const auto &[manufacturer, model] : entries) {
            // The pair arrays belong to devices, not to this vector, so calling set_list again for
            // a category leaks nothing.
            records[category].push_back(devices.make(
                category, {{"Manufacturer", manufacturer}, {"Model", model}, {extraAttrDev[category], "f"}}));
            // The entries point at the caller's literals and own nothing.
            list[category].push_back({category, nullptr, nullptr, const_cast<char *>(manufacturer),
                                      const_cast<char *>(model)});
        }
        // Taken only after both vectors are complete, since push_back may move their storage. The
        // globals hold the address of a cell that holds the array, hence the extra level.
        record_cells[category] = records[category].data();
        list_cells[category] = list[category].data();
        AttrDevList[category] = &record_cells[category];
        DevList[category] = &list_cells[category];
        cntDevList[category] = static_cast<int32_t>(entries.size());
    }

    // The "origin" value marks a record's source: a slot that was renewed reads "fresh"
    // afterwards, an untouched one still has the value given here.
    void build_mapping(const char *value)
    {
        attrMapping = mapping;
        attrMapCount = NUM_RECORD_TYPES;
        for (int t = 0; t < NUM_RECORD_TYPES; ++t)
            attrMapping[t] = heap_instance(classDevNames[t], {{"name", "i"}, {"origin", value}});
    }

    // Stands in for devcatalog: a fresh mapping whose "origin" says which call made it.
    static int32_t fake_mapping(DeviceRecord *devices, int32_t count, ConfigInstance **out)
    {
        ++mapping_calls;
        mapped_count = count;
        // Captured during the call, which proves that AttrDevRec already describes the new device
        // when the mapping is requested. The guard covers tests that leave the display record
        // empty.
        mapped_display_model = devices[CAT_DISPLAY].count > 1 ? devices[CAT_DISPLAY].attrs[1].value : "";
        // Allocated with calloc because SetSelectedDevice releases the records and then the array
        // with std::free.
        auto *fresh = static_cast<ConfigInstance *>(std::calloc(NUM_RECORD_TYPES, sizeof(ConfigInstance)));
        for (int t = 0; t < NUM_RECORD_TYPES; ++t)
            fresh[t] = heap_instance(classDevNames[t], {{"name", "i"}, {"origin", "fresh"}});
        *out = fresh;
        return NUM_RECORD_TYPES;
    }

    // Each record must have an "origin" pair: a null result would be an invalid argument for
    // std::string. build_mapping and fake_mapping both provide it.
    std::vector<std::string> origins() const
    {
        std::vector<std::string> out;
        for (int t = 0; t < attrMapCount; ++t)
            out.push_back(GetAttributeValue(&attrMapping[t], 1, "origin"));
        return out;
    }

    Devices devices;
    std::vector<DeviceRecord> records[NUM_CATEGORIES];
    std::vector<DeviceListEntry> list[NUM_CATEGORIES];
    DeviceRecord *record_cells[NUM_CATEGORIES] = {};
    DeviceListEntry *list_cells[NUM_CATEGORIES] = {};
    ConfigInstance mapping[NUM_RECORD_TYPES] = {};
    // Static, as fake_mapping has to be a static function to fit into the table and so has no
    // fixture object to write to.
    static inline int mapping_calls = 0;
    static inline int32_t mapped_count = 0;
    static inline std::string mapped_display_model;
};

// Sets the current selection alone; VLDevRec and AttrDevRec stay as they are. The casts only
// satisfy the field types, and the literals are neither written nor freed.
void select_current(int category, const char *manufacturer, const char *model)
{
    DevRec[category].manufacturer = const_cast<char *>(manufacturer);
    DevRec[category].model = const_cast<char *>(model);
}

TEST_F(Selection, GetSelectedDeviceCodes)
{
    // NVIDIA stands at 1 and 2, so an unknown NVIDIA model must report the first of them, -3, and
    // not be overwritten by the second. The "Unknown" entry would match by text at index 3, but
    // the check for a determined manufacturer comes before the search.
    set_list(CAT_DISPLAY, {{"ATI", "Rage"}, {"NVIDIA", "GeForce"}, {"NVIDIA", "TNT2"}, {"Unknown", "Unknown"}});
    struct Case {
        const char *manufacturer;
        const char *model;
        int expected;
    } cases[] = {
        {"NVIDIA", "TNT2", 2},
        {"ATI", "Rage", 0},
        {"NVIDIA", "Quadro", -(1 + 2)}, // manufacturer only: its first entry
        {"Matrox", "G400", -1},
        {"Unknown", "Unknown", -1},     // undetermined, even with an "Unknown" entry
        {nullptr, nullptr, -1},
    };
    for (const Case &c : cases) {
        select_current(CAT_DISPLAY, c.manufacturer, c.model);
        // The message replaces a null model by a word, since a null char pointer must not be
        // streamed as text.
        EXPECT_EQ(GetSelectedDevice(CAT_DISPLAY), c.expected) << (c.model ? c.model : "null");
    }
    // The manufacturer has to be set here: an undetermined one returns -1 before the empty list is
    // considered.
    select_current(CAT_POINTER, "Logi", "Mouse");
    EXPECT_EQ(GetSelectedDevice(CAT_POINTER), 0) << "an empty list gives 0";
}

TEST_F(Selection, GetSelectedDeviceOfTheStoredSelection)
{
    // The current model is at index 0 and the stored one at 1, so the result shows which selection
    // was searched for.
    set_list(CAT_KEYBOARD, {{"Acme", "101"}, {"Acme", "102"}});
    select_current(CAT_KEYBOARD, "Acme", "101");
    VLDevRec[CAT_KEYBOARD].manufacturer = const_cast<char *>("Acme");
    VLDevRec[CAT_KEYBOARD].model = const_cast<char *>("102");
    // This pointer alone switches GetSelectedDevice from DevRec to VLDevRec.
    genMapIdx = owcMapIdx;
    EXPECT_EQ(GetSelectedDevice(CAT_KEYBOARD), 1);
    VLDevRec[CAT_KEYBOARD].model = nullptr; // taken as "Unknown"
    // "Unknown" matches no model, but the manufacturer matches at index 0, which gives -(0 + 2).
    EXPECT_EQ(GetSelectedDevice(CAT_KEYBOARD), -2);
    genMapIdx = curMapIdx;
    EXPECT_EQ(GetSelectedDevice(CAT_KEYBOARD), 0);
}

// Two lookups with a changed selection between them: a result remembered from the first would give
// 1 again.
TEST_F(Selection, TheMonitorIsLookedUpAsCurrentlySelected)
{
    set_list(CAT_MONITOR, {{"Sony", "100"}, {"Eizo", "200"}});
    select_current(CAT_MONITOR, "Eizo", "200");
    EXPECT_EQ(GetSelectedDevice(CAT_MONITOR), 1);
    select_current(CAT_MONITOR, "Sony", "100");
    EXPECT_EQ(GetSelectedDevice(CAT_MONITOR), 0) << "a monitor picked later is the one looked for";
}

TEST_F(Selection, SetSelectedDeviceRenewsOnlyTheAffectedMappingRecords)
{
    set_list(CAT_DISPLAY, {{"ATI", "Rage"}, {"NVIDIA", "TNT2"}});
    Pairs probed = kProbed;
    // Four pairs with a checksum against the three of the list entry, so selecting a device has to
    // build a merged array.
    AttrDevRec[CAT_DISPLAY] = devices.make(CAT_DISPLAY, probed);
    select_current(CAT_DISPLAY, "ATI", "Rage");
    build_mapping("old");
    // The table stores untyped pointers; module_entry casts this one back to the function type
    // before the call.
    ConfigModule[CM_GET_MAPPING] = reinterpret_cast<void *>(&fake_mapping);

    SetSelectedDevice(CAT_DISPLAY, 1);
    EXPECT_STREQ(DevRec[CAT_DISPLAY].model, "TNT2");
    EXPECT_STREQ(DevRec[CAT_DISPLAY].manufacturer, "NVIDIA");
    EXPECT_EQ(mapping_calls, 1);
    // The count handed over is NUM_CATEGORIES: the call gets the records of all categories, not
    // just the one that changed.
    EXPECT_EQ(mapped_count, 4);
    EXPECT_EQ(mapped_display_model, "TNT2");
    // XINPUT and _keyboard keep their records; XSCREEN, XSCREENCONFIG, XDISPLAY are renewed.
    EXPECT_EQ(origins(), (std::vector<std::string>{"old", "old", "fresh", "fresh", "fresh"}));
    // Stops the test here on a wrong count, since the next line reads index 3.
    ASSERT_EQ(AttrDevRec[CAT_DISPLAY].count, 4);
    EXPECT_STREQ(AttrDevRec[CAT_DISPLAY].attrs[3].value, "abc123") << "the probed checksum stays";
    // The merged array was allocated by MoveAttributeChkSum. The probed array it replaced is
    // already registered.
    devices.adopt(AttrDevRec[CAT_DISPLAY]);
}

TEST_F(Selection, SetSelectedDeviceIgnoresTheSameDeviceAndIndicesOutsideTheList)
{
    set_list(CAT_POINTER, {{"Logi", "Mouse"}});
    select_current(CAT_POINTER, "Logi", "Mouse");
    build_mapping("old");
    ConfigModule[CM_GET_MAPPING] = reinterpret_cast<void *>(&fake_mapping);
    // The three calls stop at different checks: index 0 is the device already selected, 1 equals
    // the list length, and -1 is negative.
    SetSelectedDevice(CAT_POINTER, 0);
    SetSelectedDevice(CAT_POINTER, 1);
    SetSelectedDevice(CAT_POINTER, -1);
    EXPECT_EQ(mapping_calls, 0);
    EXPECT_EQ(origins(), (std::vector<std::string>(5, "old")));

    // The same index now names a different device and goes through, which shows that the calls
    // above were stopped by their checks. A pointer change renews XINPUT and XDISPLAY, slots 0 and
    // 4. AttrDevRec was empty, so it takes over the list's array and there is nothing to adopt.
    select_current(CAT_POINTER, "Logi", "Other");
    SetSelectedDevice(CAT_POINTER, 0);
    EXPECT_EQ(origins(), (std::vector<std::string>{"fresh", "old", "old", "old", "fresh"}));
}

} // namespace
