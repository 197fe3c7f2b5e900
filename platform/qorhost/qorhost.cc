// qorhost: the driver kit's host program. It does what the X server does
// with a configured screen, on a simulated board: reads the stored
// configuration, puts the board the configuration names on the simulated
// PCI bus, loads the configured driver and calls its entry for screen 0 in
// the configured mode, draws the trial's test image through the driver, and
// holds the board's scan-out against the same image drawn by the kit's
// software. The trial's X server stand-in runs it before it starts.
//
//   qorhost [-f VLCONFIG] [-o SCAN.png] [-r REFERENCE.png]
//
// Prints "WxH D-bit on CHIP: N pixels differ from the software picture".
// Exit status: 0 the driver took the screen and the pictures agree; 1 they
// differ; 2 the configuration or the database cannot give a screen; 3 the
// driver cannot be loaded; 4 the driver declined the board or the mode, or
// misused the board; 5 a picture cannot be written. Each failure prints one
// line naming its cause.
#include "board_lookup.h"
#include "driver_module.h"
#include "font_file.h"
#include "pictures.h"
#include "test_image.h"
#include "trial_setup.h"
#include "xqor_screen.h"

#include "kit_host.h"
#include "png_write.h"
#include "zel_root.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace qorhost;

enum Status { kSame = 0, kDiffer = 1, kUnconfigured = 2, kNoDriver = 3, kDeclined = 4, kNotWritten = 5 };

constexpr const char *kTerminalFont = "/usr/velora/lib/fonts/10x20.pcf.gz";
constexpr const char *kProportionalFont = "/usr/velora/lib/fonts/DejaVuSans.ttf";
constexpr int kProportionalSize = 18;

struct Options {
    std::string vlconfig, scan, reference;
};

int fail(int status, const std::string &cause)
{
    std::fprintf(stderr, "qorhost: %s\n", cause.c_str());
    return status;
}

bool parse_options(int argc, char **argv, Options &options)
{
    options.vlconfig = zel::root_path(xqor::kVLconfigFile);
    int c;
    while ((c = getopt(argc, argv, "f:o:r:")) != -1) {
        switch (c) {
        case 'f': options.vlconfig = optarg; break;
        case 'o': options.scan = optarg; break;
        case 'r': options.reference = optarg; break;
        default: return false;
        }
    }
    return optind == argc;
}

// The last message the driver printed, or what stands for none.
std::string driver_message()
{
    const auto &log = kithost::errorLog();
    if (log.empty())
        return "(no message)";
    std::string text = log.back();
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

std::string mode_text(const TrialSetup &setup)
{
    return std::to_string(setup.width) + "x" + std::to_string(setup.height) + " " + std::to_string(setup.depth) +
           "-bit";
}

// A fresh server whose bus holds one board of the configured chip and memory,
// and whose screen 0 is configured in the chosen mode.
simhw::Board &plug_configured_board(const TrialSetup &setup, const BoardFacts &facts, const ddxModeRec &mode)
{
    kithost::reset();
    noBanner = 1;
    simhw::BoardConfig board;
    board.deviceId = facts.deviceId;
    board.vramBytes = facts.videoRamKB * 1024;
    kithost::ScreenConfig screen;
    screen.width = setup.width;
    screen.height = setup.height;
    screen.bitsPerPixel = setup.bitsPerPixel;
    screen.videoRamKB = static_cast<int>(facts.videoRamKB);
    screen.mode = mode;
    kithost::configureScreen(0, screen);
    return kithost::plugBoard(1, board);
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    if (!parse_options(argc, argv, options)) {
        std::fprintf(stderr, "usage: qorhost [-f VLCONFIG] [-o SCAN.png] [-r REFERENCE.png]\n");
        return kUnconfigured;
    }
    std::string error;
    auto setup = read_trial_setup(options.vlconfig, error);
    if (!setup)
        return fail(kUnconfigured, error);
    auto facts = look_up_board(setup->board, error);
    if (!facts)
        return fail(kUnconfigured, error);
    auto mode = dmt_mode(setup->width, setup->height, setup->refresh);
    if (!mode)
        return fail(kUnconfigured, "no standard timing for " + std::to_string(setup->width) + "x" +
                                       std::to_string(setup->height) + " at " + describe(setup->refresh));
    auto terminal = FontFile::load(zel::root_path(kTerminalFont), 0, error);
    auto proportional = terminal ? FontFile::load(zel::root_path(kProportionalFont), kProportionalSize, error) : nullptr;
    if (!proportional)
        return fail(kUnconfigured, error);
    ddxScreenInitProc entry = load_driver_entry(setup->handler, setup->entry, error);
    if (!entry)
        return fail(kNoDriver, error);

    simhw::Board &board = plug_configured_board(*setup, *facts, *mode);
    ScreenPtr screen = kithost::screen(0);
    const Bool taken = entry(0, screen, 0, nullptr);
    ddxScreenInfoPtr info = ddxInfo[0];
    if (!info->hwRec)
        return fail(kDeclined, "the driver declined the board of " + setup->board + ": " + driver_message());
    if (!taken || !kithost::errorLog().empty())
        return fail(kDeclined, "the driver declined " + mode_text(*setup) + " at " + describe(setup->refresh) +
                                   ": " + driver_message());

    const std::string caption = mode_text(*setup) + " on " + (info->chipName ? info->chipName : "an unnamed chip");
    Pictures pictures = draw_pictures(board, screen, {terminal->font(), proportional->font()}, caption);
    for (const auto &[picture, path] : {std::pair{&pictures.scan, options.scan}, {&pictures.reference, options.reference}})
        if (!path.empty() && !kitimage::writePng(*picture, path, &error))
            return fail(kNotWritten, "cannot write " + error);
    if (!board.misuse().empty())
        return fail(kDeclined, "the driver misused the board: " + board.misuse().front());
    const long differing = kitimage::differingPixels(pictures.scan, pictures.reference);
    std::printf("%s: %ld pixels differ from the software picture\n", caption.c_str(), differing);
    return differing == 0 ? kSame : kDiffer;
}
