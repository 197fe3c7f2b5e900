/*
 * Runs ReconcileConfiguration on a small file tree and checks what it leaves in the global working
 * sets. A test writes a stored configuration and a list of probe records under a ConfigRoot, sets
 * the mode flags, makes the call, then reads its return value, *result, ChkMask, the device
 * records and the mapping. The working sets are globals, so the loops over several cases call
 * ConfigRoot::reset() before preparing the next one. Standard error is captured where the messages
 * are part of the result.
 */
#include "reconcile.h"

#include "reconcile_fixture.h"
#include "sample_vlconfig.h"

#include <optional>

namespace {

using zelfixture::ConfigRoot;
using zelfixture::KeptUntilExit;

using zelsample::kNeverTested;
using zelsample::stored;

// The stored configuration without edits. Cases that need a variation call stored() with pairs of
// old and new text instead, so each row shows just its difference from this baseline.
std::string sample()
{
    return stored();
}

// Builds one probe line: category, name and "-", then name=value pairs, all separated by tabs. For
// example record(1, "ps2-3", "Generic", "M", "ps2-3.ptr", "us") ends in "ptrfile=ps2-3.ptr", a tab
// and "PtrChksum=us". The order of the pairs matters: the tests read the file as pair 2 and the
// checksum as pair 3.
std::string record(int category, const std::string &name, const std::string &manufacturer, const std::string &model,
                   const std::string &file, const std::string &checksum)
{
    // The category indexes both tables without a check, so it must be 0 to 3.
    static const char *const keys[] = {"board", "ptrfile", "kbdfile", "monitor"};
    // Monitors have no checksum name; a monitor record must be built with an empty checksum, or
    // its last pair would have no name.
    static const char *const sums[] = {"DisplayChksum", "PtrChksum", "KbdChksum", ""};
    std::string line = std::to_string(category) + "\t" + name + "\t-\tManufacturer=" + manufacturer +
                       "\tModel=" + model + "\t" + keys[category] + "=" + file;
    // An empty checksum drops the whole pair rather than writing an empty value, which leaves
    // three pairs and makes checksum_of return "".
    if (!checksum.empty())
        line += std::string("\t") + sums[category] + "=" + checksum;
    return line;
}

// The device name is the file up to its first dot: "nvidia/geforce2mx.xqa" gives
// "nvidia/geforce2mx". A file without a dot would serve whole as the name.
std::string display(const std::string &model, const std::string &file, const std::string &checksum,
                    const std::string &manufacturer = "NVIDIA")
{
    return record(0, file.substr(0, file.find('.')), manufacturer, model, file, checksum);
}

// These four records agree with the unedited stored configuration; the row "tested and unchanged"
// depends on that, and every other row measures its change against them.
const std::string kDisplay = display("GeForce2 MX (32MB)", "nvidia/geforce2mx.xqa", "10de0110");
const std::string kPointer = record(1, "ps2-3", "Generic", "PS/2 Mouse (3 buttons)", "ps2-3.ptr", "ps2-3");
const std::string kKeyboard = record(2, "pc104-us", "Generic", "US-English (PC 104)", "pc104-us.kbd", "us");
const std::string kMonitor = record(3, "generic/crt17", "Generic", "17-inch CRT (70 kHz)", "generic/crt17.vda", "");

// The standard four records with the display, the pointer or both replaced. Pass std::nullopt
// first to change the pointer alone. The keyboard and monitor stay fixed.
std::vector<std::string> probe_with(std::optional<std::string> display_record = std::nullopt,
                                    std::optional<std::string> pointer_record = std::nullopt)
{
    return {display_record.value_or(kDisplay), pointer_record.value_or(kPointer), kKeyboard, kMonitor};
}

// Reads the checksum by position, as the fourth pair, so the count is tested before the access. A
// record built without a checksum yields "".
std::string checksum_of(const DeviceRecord &record)
{
    return record.count > 3 ? record.attrs[3].value : "";
}

// One row of the decision table. Rows are filled by position, so a new field belongs at the end
// with a default, or every row has to be edited.
struct Case {
    const char *name;
    std::string stored;              // "" no file
    std::vector<std::string> probe;  // empty: not ready
    bool test_mode = false;
    bool no_arg = false;
    int tested_before = 0;           // wasTestedOK before the run (3: after a silent fallback)
    // Expected:
    bool ends;
    // Compared only when the run ends; rows that go on to the cycle put 0 here as a filler.
    int result;                      // when it ends
    // The display counts 1 and the pointer 2; 128 appears for a configuration never tested or made
    // for the first time, and 257 (256 + 1) for an unknown display device. When a run ends because
    // of the mask, the expected result is its negative, so 128 gives -128 and 257 gives -257. The
    // failed password check is the exception: mask 1, result -16.
    int chk_mask;
    const char *display_model, *pointer_model, *monitor_model;
    // Follows the probe even where the stored card is kept, and is "" when there was no probe or
    // it gave no checksum.
    const char *display_checksum;    // pair 3 of the display record, "" none
    const char *error = "";          // part of standard error
    bool first_reboot = false;       // "/etc/.UNCONFIGURED" exists
    bool at_startup = false;         // "/tmp/.zelboot" exists (the root has no account data)
};

TEST(Reconcile, DecidesFromProbeStoredFileAndDatabase)
{
    KeptUntilExit kept;
    const char *gf2 = "GeForce2 MX (32MB)", *ps2 = "PS/2 Mouse (3 buttons)", *crt = "17-inch CRT (70 kHz)";
    // Differs from kPointer in the checksum alone, so the expected mask 2 can come from nothing
    // else.
    const std::string changed_pointer = record(1, "ps2-3", "Generic", "PS/2 Mouse (3 buttons)", "ps2-3.ptr", "moved");
    // Several rows are meant to be read in pairs. A GeForce3 with checksum 10de0200 replaces the
    // stored card and gives mask 1, but with the stored checksum 10de0110 the GeForce2 stays and
    // the mask is 0: the checksum decides, not the model. The changed checksum 10de0111 ends an
    // ordinary run with -1, is passed over when the stored mark is "2" or wasTestedOK is 3, and
    // sends a boot check on to the cycle.
    const Case cases[] = {
        {"tested and unchanged", sample(), probe_with(), false, false, 0, true, 1, 0, gf2, ps2, crt, "10de0110"},
        {"never tested", stored({kNeverTested}), probe_with(), false, false, 0, true, -128, 128, gf2, ps2, crt,
         "10de0110"},
        {"display checksum changed", sample(), probe_with(display(gf2, "nvidia/geforce2mx.xqa", "10de0111")), false,
         false, 0, true, -1, 1, gf2, ps2, crt, "10de0111"},
        {"pointer checksum changed", sample(), probe_with(std::nullopt, changed_pointer), false, false, 0, true, -2, 2,
         gf2, ps2, crt, "10de0110"},
        {"another card of a known manufacturer", sample(),
         probe_with(display("GeForce3 (64MB)", "nvidia/geforce3.xqa", "10de0200")), false, false, 0, true, -1, 1,
         "GeForce3 (64MB)", ps2, crt, "10de0200"},
        {"a manufacturer the database lacks", sample(),
         probe_with(display("G400", "matrox/g400.xqa", "102b0525", "Matrox")), false, false, 0, true, -1, 1, "Unknown",
         ps2, crt, "102b0525"},
        {"an unknown model of the stored manufacturer", sample(),
         probe_with(display("Prototype", "nvidia/proto.xqa", "10de9999")), false, false, 0, true, -1, 1,
         "Prototype", ps2, crt, "10de9999"},
        {"other card, same checksum: the stored one stays", sample(),
         probe_with(display("GeForce3 (64MB)", "nvidia/geforce3.xqa", "10de0110")), false, false, 0, true, 1, 0, gf2,
         ps2, crt, "10de0110"},
        {"stored device not in the database",
         stored({{"AdapterModel = \"GeForce2 MX (32MB)\"", "AdapterModel = \"Imaginary\""}}), probe_with(), false,
         false, 0, false, 0, 257, "Imaginary", ps2, crt, "10de0110"},
        {"no probe", sample(), {}, false, false, 0, true, 1, 0, gf2, ps2, crt, ""},
        {"probe without checksums", sample(),
         {display(gf2, "nvidia/geforce2mx.xqa", ""),
          record(1, "ps2-3", "Generic", "PS/2 Mouse (3 buttons)", "ps2-3.ptr", ""), kKeyboard, kMonitor},
         false, false, 0, true, 1, 0, gf2, ps2, crt, ""},
        {"first configuration from the probe", "", probe_with(), false, false, 0, false, 0, 128, gf2, ps2, crt,
         "10de0110"},
        {"neither file nor probe", "", {}, false, false, 0, false, 0, 128, "Unknown", "Unknown", "Unknown", ""},
        {"suppressed warning counts as tested", stored({{"TestedByUser = \"1\"", "TestedByUser = \"2\""}}),
         probe_with(display(gf2, "nvidia/geforce2mx.xqa", "10de0111")), false, false, 0, true, 1, 0, gf2, ps2, crt,
         "10de0111"},
        {"silent fallback compares nothing", stored({kNeverTested}),
         probe_with(display(gf2, "nvidia/geforce2mx.xqa", "10de0111")), false, false, 3, true, 1, 0, gf2, ps2, crt,
         "10de0111"},
        {"started without options: the screens follow", sample(), probe_with(), false, true, 0, false, 0, 0, gf2, ps2,
         crt, "10de0110"},
        {"boot check, unchanged", sample(), probe_with(), true, false, 0, true, 0, 0, gf2, ps2, crt, "10de0110"},
        {"boot check, changed checksum", sample(), probe_with(display(gf2, "nvidia/geforce2mx.xqa", "10de0111")),
         true, false, 0, false, 0, 1, gf2, ps2, crt, "10de0111"},
        // Before the boot check loads the lists, only an "Unknown" device counts as undefined.
        {"boot check, stored device unknown",
         stored({{"AdapterModel = \"GeForce2 MX (32MB)\"", "AdapterModel = \"Unknown\""}}), probe_with(), true,
         false, 0, false, 0, 257, "Unknown", ps2, crt, "10de0110"},
        {"boot check, unknown device at the first reboot after unconfiguring",
         stored({{"AdapterModel = \"GeForce2 MX (32MB)\"", "AdapterModel = \"Unknown\""}}), probe_with(), true,
         false, 0, true, -257, 257, "Unknown", ps2, crt, "10de0110", "", true},
        {"boot check at start-up, unchanged: no password asked", sample(), probe_with(), true, false, 0, true, 0, 0,
         gf2, ps2, crt, "10de0110", "", false, true},
        {"boot check at start-up, changed, the password check fails", sample(),
         probe_with(display(gf2, "nvidia/geforce2mx.xqa", "10de0111")), true, false, 0, true, -16, 1, gf2, ps2, crt,
         "10de0111", "", false, true},
        {"boot check, another card selected once the lists are loaded", sample(),
         probe_with(display("GeForce3 (64MB)", "nvidia/geforce3.xqa", "10de0200")), true, false, 0, false, 0, 1,
         "GeForce3 (64MB)", ps2, crt, "10de0200"},
    };
    // One root serves all rows, so anything a row writes is still there for the next unless it is
    // replaced or removed.
    ConfigRoot root;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConfigRoot::reset();
        root.stored(c.stored);
        root.probe(c.probe);
        // The marker has to be removed as well as written, or a row after a start-up row would
        // also run as one. The same holds for /etc/.UNCONFIGURED below.
        if (c.at_startup)
            root.write("/tmp/.zelboot", "");
        else
            root.remove("/tmp/.zelboot");
        if (c.first_reboot)
            root.write("/etc/.UNCONFIGURED", "");
        else
            root.remove("/etc/.UNCONFIGURED");
        // Set after reset() and on every row, so no mode carries over from the row before.
        test_only_mode = c.test_mode;
        no_arg_mode = c.no_arg;
        wasTestedOK = c.tested_before;

        testing::internal::CaptureStderr();
        // A value that no row expects, so a run that ends without storing its result fails the
        // comparison.
        int result = 12345;
        bool ends = ReconcileConfiguration(&result);
        std::string error = testing::internal::GetCapturedStderr();

        EXPECT_EQ(ends, c.ends);
        if (c.ends)
            EXPECT_EQ(result, c.result);
        else
            EXPECT_EQ(attrMapCount, 5) << "the mapping to write is built before the cycle";
        EXPECT_EQ(ChkMask, c.chk_mask);
        EXPECT_STREQ(DevRec[CAT_DISPLAY].model, c.display_model);
        EXPECT_STREQ(DevRec[CAT_POINTER].model, c.pointer_model);
        EXPECT_STREQ(DevRec[CAT_MONITOR].model, c.monitor_model);
        EXPECT_EQ(checksum_of(AttrDevRec[CAT_DISPLAY]), c.display_checksum);
        // Holds for every row, including the one that enters with 3 and those whose stored file is
        // marked as tested.
        EXPECT_EQ(wasTestedOK, 0) << "a configuration written without a new test carries no test mark";
        // Other rows fill these counts, so the zeros also depend on the counts being cleared
        // before the row runs. Boot checks that go on to the cycle are left out, since they do
        // load the lists.
        if (c.test_mode && c.ends) {
            for (int category = 0; category < NUM_CATEGORIES; ++category)
                EXPECT_EQ(cntDevList[category], 0) << "the boot check ends before loading the device lists";
        }
        // A boot check that ends early is not required to print this line.
        if (c.ends && !c.test_mode && !c.no_arg) {
            EXPECT_NE(error.find("All devices are configured...\n"), std::string::npos) << error;
        }
        // An empty expected text is found in any output, so rows that name no error pass here.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// A stored file that is there but cannot be read is no first configuration:
// the run ends with 1 before any screen, and nothing is written over it.
TEST(Reconcile, StoredFileThatCannotBeReadEndsTheRun)
{
    KeptUntilExit kept;
    // Two ways for the stored file to be present but unusable. In the malformed text the quote
    // opened on the second line is never closed, hence the 2 in "VLconfig:2:".
    struct Unreadable {
        const char *name;
        std::string content; // "" a directory in the file's place
        const char *error;
    } cases[] = {
        {"malformed", "[XSCREEN \"a\"]\nAdapterModel = \"x\n", "VLconfig:2: value of AdapterModel"},
        {"a directory in its place", "", "VLconfig: not a regular file"},
    };
    ConfigRoot root;
    for (const Unreadable &c : cases) {
        SCOPED_TRACE(c.name);
        ConfigRoot::reset();
        // Clears the path first, because make_dir needs it free and the row before has left a file
        // there.
        root.remove(zelfixture::kStoredFile);
        if (c.content.empty())
            root.make_dir(zelfixture::kStoredFile);
        else
            root.stored(c.content);
        // A complete, matching probe, so the early end can be due to the stored file alone.
        root.probe(probe_with());
        testing::internal::CaptureStderr();
        int result = 12345;
        EXPECT_TRUE(ReconcileConfiguration(&result));
        std::string error = testing::internal::GetCapturedStderr();
        // An unchanged configuration also ends with 1, so the number does not prove the refusal;
        // the two messages checked below do.
        EXPECT_EQ(result, 1);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_NE(error.find("cannot be read as a configuration file; it was left as it is."), std::string::npos)
            << error;
        if (!c.content.empty()) {
            EXPECT_EQ(root.read(zelfixture::kStoredFile), c.content);
        }
    }
}

// The new checksum makes the run select the probed card, which must then show in two records of
// attrMapping: the board file in one and the model in the other. If only one were renewed, the
// mapping would describe two different cards.
TEST(Reconcile, SelectingAnotherCardRenewsItsMappingRecords)
{
    KeptUntilExit kept;
    ConfigRoot root;
    root.stored(sample());
    root.probe(probe_with(display("GeForce3 (64MB)", "nvidia/geforce3.xqa", "10de0200")));
    int result = 0;
    testing::internal::CaptureStderr();
    ReconcileConfiguration(&result);
    testing::internal::GetCapturedStderr();
    EXPECT_STREQ(GetAttributeValue(&attrMapping[REC_XSCREENCONFIG], 1, "board"), "nvidia/geforce3.xqa");
    EXPECT_STREQ(GetAttributeValue(&attrMapping[REC_XSCREEN], 1, "AdapterModel"), "GeForce3 (64MB)");
    // The pointer's record is the stored one, untouched.
    EXPECT_STREQ(GetAttributeValue(&attrMapping[REC_XINPUT], 1, "PtrChksum"), "ps2-3");
    // The mismatch screen still shows the stored card.
    ASSERT_NE(attrMappingVL, nullptr);
    EXPECT_STREQ(GetAttributeValue(&attrMappingVL[REC_XSCREEN], 1, "AdapterModel"), "GeForce2 MX (32MB)");
}

// The REC_ constants are fixed positions in attrMapping. If the tablet took a slot of its own,
// another class would no longer be found at its index, so the test looks at XDISPLAY as well as at
// the pointer.
TEST(Reconcile, AnInputOtherThanThePointerTakesNoMappingSlot)
{
    KeptUntilExit kept;
    ConfigRoot root;
    root.stored(sample() + "\n[XINPUT \"tablet\"]\ndev = \"/dev/tablet\"\n");
    root.probe(probe_with());
    // With nothing changed the run would end early; started without options it goes on and returns
    // false, so the complete mapping can be examined.
    no_arg_mode = 1;
    int result = 0;
    ASSERT_FALSE(ReconcileConfiguration(&result));
    EXPECT_STREQ(attrMapping[REC_XDISPLAY].className, "XDISPLAY");
    EXPECT_STREQ(GetAttributeValue(&attrMapping[REC_XDISPLAY], 1, "listOfScreens"), "geforce2mx");
    EXPECT_STREQ(GetAttributeValue(&attrMapping[REC_XINPUT], 1, "name"), "ps2mouse");
}

} // namespace

namespace {

// The stored instances already name their devices; the database's names
// must not be added a second time, or every rewrite would grow the file.
// The database's manufacturer and model names are not added a second time;
// an attribute the stored instance itself repeats keeps every copy.
TEST(Reconcile, EnrichmentAddsNoSecondCopyOfStoredNames)
{
    KeptUntilExit kept;
    ConfigRoot root;
    // Adds a Bus line to the stored adapter instance. It must survive as a repeat, which tells
    // "add no second copy" apart from "remove all duplicates".
    root.stored(stored({{"dcm = \"Adapter\"\n", "dcm = \"Adapter\"\nBus = \"PCI\"\n"}}));
    root.probe(probe_with());
    no_arg_mode = 1;
    int result = 0;
    ASSERT_FALSE(ReconcileConfiguration(&result));
    // Counts every attribute of that name, since a lookup returning a single value would not
    // reveal a second copy.
    auto copies = [](const ConfigInstance &instance, const char *name) {
        int n = 0;
        for (int i = 0; i < instance.count; ++i)
            n += std::string(instance.attrs[i].name) == name;
        return n;
    };
    EXPECT_EQ(copies(attrMapping[REC_XINPUT], "MouseModel"), 1);
    EXPECT_EQ(copies(attrMapping[REC_XINPUT], "MouseManufacturer"), 1);
    EXPECT_EQ(copies(attrMapping[REC_XSCREEN], "AdapterModel"), 1);
    EXPECT_EQ(copies(attrMapping[REC_XSCREENCONFIG], "MonitorModel"), 1);
    EXPECT_EQ(copies(attrMapping[REC_XSCREENCONFIG], "Bus"), 2) << "a stored repeat is no copy of the database's";
    EXPECT_STREQ(GetAttributeValue(&attrMapping[REC_XINPUT], 1, "MouseModel"), "PS/2 Mouse (3 buttons)");
}

// The board and the monitor's model live in the same XSCREENCONFIG record, so choosing another
// monitor touches the record that names the board. The board must survive that, whether the probe
// confirmed it or there was none.
TEST(Reconcile, StoredBoardStaysForTheNextMapping)
{
    KeptUntilExit kept;
    struct Case {
        const char *name;
        std::vector<std::string> probe;
    } cases[] = {{"no probe", {}}, {"probe agrees", probe_with()}};
    ConfigRoot root;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConfigRoot::reset();
        no_arg_mode = 1;
        root.stored(sample());
        root.probe(c.probe);
        int result = 0;
        ASSERT_FALSE(ReconcileConfiguration(&result));
        // Stops the test before attrs[2] is read from a shorter record.
        ASSERT_GE(AttrDevRec[CAT_DISPLAY].count, 3);
        EXPECT_STREQ(AttrDevRec[CAT_DISPLAY].attrs[2].value, "nvidia/geforce2mx.xqa");

        // Finds the first index that is not selected: 1 when monitor 0 is selected, otherwise 0.
        // With a single monitor in the list it runs to the end, and the assertion below stops the
        // test.
        int other = 0;
        while (other < cntDevList[CAT_MONITOR] && GetSelectedDevice(CAT_MONITOR) == other)
            ++other;
        ASSERT_LT(other, cntDevList[CAT_MONITOR]);
        SetSelectedDevice(CAT_MONITOR, other);
        ConfigInstance &screen = attrMapping[REC_XSCREENCONFIG];
        EXPECT_STREQ(GetAttributeValue(&screen, 1, "board"), "nvidia/geforce2mx.xqa");
        EXPECT_STREQ(GetAttributeValue(&screen, 1, "MonitorModel"), (*DevList[CAT_MONITOR])[other].model);
    }
}

} // namespace

namespace {

// A first configuration whose probe reports fewer than four devices: each
// category the probe left out still stands for itself (not for the display
// adapter), as the placeholders the user is then asked to fill.
TEST(Reconcile, ShortProbeLeavesTheOtherCategoriesTheirOwn)
{
    KeptUntilExit kept;
    ConfigRoot root;
    // Empty text stands for no stored file, so the records come from the probe alone, and it
    // reports only categories 0 and 1.
    root.stored("");
    root.probe({kDisplay, kPointer});
    no_arg_mode = 1;
    int result = 0;
    ASSERT_FALSE(ReconcileConfiguration(&result));
    // Category 0 is the display, so a record merely left zeroed would pass for a display adapter.
    // All three sets are checked for their own number.
    for (int c = 0; c < NUM_CATEGORIES; ++c) {
        SCOPED_TRACE(catnames[c]);
        EXPECT_EQ(AttrDevRec[c].category, c);
        EXPECT_EQ(DevRec[c].category, c);
        EXPECT_EQ(VLDevRec[c].category, c);
    }
    EXPECT_STREQ(DevRec[CAT_DISPLAY].model, "GeForce2 MX (32MB)");
    EXPECT_STREQ(DevRec[CAT_KEYBOARD].model, "Unknown");
    EXPECT_STREQ(DevRec[CAT_MONITOR].model, "Unknown");
    // The placeholder keeps the layout of a probed record, with the file as pair 2 under the
    // category's own key, so code that reads by position still works.
    ASSERT_GE(AttrDevRec[CAT_MONITOR].count, 3);
    EXPECT_STREQ(AttrDevRec[CAT_MONITOR].attrs[2].name, "monitor");
}

} // namespace
