// Reading a trial's screen from VLconfig: the chain from the display's first
// screen to the driver's names, and one line naming what is missing.
#include "trial_setup.h"

#include "test_dir.h"

#include <gtest/gtest.h>

namespace {

// Together these three sections make a complete configuration. The tests put them in different
// orders and change one piece at a time.
const std::string kDisplay = "[XDISPLAY \"0\"]\ncoreKeyboard = \"IKBD\"\nlistOfScreens = \"geforce2mx\"\n\n";
const std::string kAdapter = "[XSCREEN \"QVTXnvidia\"]\nddxHandler = \"ddxQVTXnvidia.so.1\"\n"
                             "ddxInitFunc = \"QVTXnvidiaInit\"\n\n";
const std::string kScreen = "[XSCREENCONFIG \"geforce2mx\"]\ndevice = \"QVTXnvidia\"\nres = \"1024x768\"\n"
                            "defdepth = \"16\"\nboard = \"nvidia/geforce2mx.xqa\"\nhz = \"85\"\n\n";

// Replaces the first occurrence only, which is why the callers include the quotes when they mean a
// value: "16" in quotes can only be the depth. A text that is not found fails the test and leaves
// the input as it was, so a case cannot run on an unaltered file without notice.
std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(TrialSetup, FollowsTheDisplaysFirstScreenToItsDriver)
{
    TestDir dir;
    // The display comes last here, which shows that instances are found by class and name and not
    // by their position. The second screen, "other", has no instance, and reading still succeeds
    // because only the first name is followed.
    dir.write("VLconfig", kAdapter + replaced(kScreen, "\"85\"", "\"Interlaced\"") +
                              replaced(kDisplay, "\"geforce2mx\"", "\"geforce2mx other\""));
    std::string error;
    auto setup = qorhost::read_trial_setup(dir / "VLconfig", error);
    ASSERT_TRUE(setup) << error;
    EXPECT_EQ(setup->screen, "geforce2mx");
    EXPECT_EQ(setup->handler, "ddxQVTXnvidia.so.1");
    EXPECT_EQ(setup->entry, "QVTXnvidiaInit");
    EXPECT_EQ(setup->board, "nvidia/geforce2mx.xqa");
    EXPECT_EQ(setup->width, 1024);
    EXPECT_EQ(setup->height, 768);
    EXPECT_EQ(setup->depth, 16);
    // Depth 16 is laid out in 16 bits; of the accepted depths only 24 differs from its pixel size.
    EXPECT_EQ(setup->bitsPerPixel, 16);
    EXPECT_TRUE(setup->refresh.interlaced);
}

TEST(TrialSetup, NamesWhatIsMissing)
{
    // A configuration with one defect and a part of the message it must produce. Most cases rename
    // an attribute instead of deleting it, which leaves the rest of the section intact.
    struct Case {
        const char *name;
        std::string file; // "" writes no file
        // A fragment without the path, since the directory is different for each case. For depth 4
        // it quotes only the value, so it does not fix which check refuses it; for 15 it asks for
        // the message about the kit's layout.
        std::string cause;
    } cases[] = {
        {"no file", "", "cannot read "},
        {"malformed file", "[XDISPLAY\n", "cannot read "},
        {"no display", kAdapter + kScreen, "no XDISPLAY instance"},
        {"no screen list", replaced(kDisplay, "listOfScreens", "screens") + kAdapter + kScreen,
         "XDISPLAY \"0\" has no listOfScreens"},
        {"screen not there", replaced(kDisplay, "\"geforce2mx\"", "\"tnt2\"") + kAdapter + kScreen,
         "XSCREENCONFIG \"tnt2\", the screen XDISPLAY \"0\" lists, is not there"},
        {"no device", kDisplay + kAdapter + replaced(kScreen, "device", "adapter"),
         "XSCREENCONFIG \"geforce2mx\" has no device"},
        {"no board", kDisplay + kAdapter + replaced(kScreen, "board", "card"),
         "XSCREENCONFIG \"geforce2mx\" has no board"},
        {"no rate", kDisplay + kAdapter + replaced(kScreen, "hz", "pmifile"),
         "XSCREENCONFIG \"geforce2mx\" has no hz"},
        {"a rate that is none", kDisplay + kAdapter + replaced(kScreen, "\"85\"", "\"fast\""),
         "hz \"fast\" is neither a rate in Hz nor \"Interlaced\""},
        {"16 colours", kDisplay + kAdapter + replaced(kScreen, "\"16\"", "\"4\""), "defdepth \"4\""},
        {"15-bit", kDisplay + kAdapter + replaced(kScreen, "\"16\"", "\"15\""),
         "defdepth \"15\" is not a depth the kit lays out"},
        {"no adapter", kDisplay + kScreen, "XSCREEN \"QVTXnvidia\", the device of XSCREENCONFIG \"geforce2mx\""},
        {"no handler", kDisplay + replaced(kAdapter, "ddxHandler", "handler") + kScreen,
         "XSCREEN \"QVTXnvidia\" has no ddxHandler"},
        {"no entry", kDisplay + replaced(kAdapter, "ddxInitFunc", "init") + kScreen,
         "XSCREEN \"QVTXnvidia\" has no ddxInitFunc"},
        {"a handler outside the module directory",
         kDisplay + replaced(kAdapter, "\"ddxQVTXnvidia.so.1\"", "\"../../tmp/evil.so\"") + kScreen,
         "ddxHandler \"../../tmp/evil.so\" is not a file name"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh directory per case: the case without a file would otherwise find the VLconfig of
        // an earlier one.
        TestDir dir;
        if (!c.file.empty())
            dir.write("VLconfig", c.file);
        std::string error;
        // EXPECT rather than ASSERT lets the loop go on, so one run reports all the cases that
        // fail.
        EXPECT_FALSE(qorhost::read_trial_setup(dir / "VLconfig", error));
        EXPECT_NE(error.find(c.cause), std::string::npos) << error;
        // Whoever prints the error can rely on it being a single line, even where it includes the
        // library's own text, as for the malformed file.
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    }
}

} // namespace
