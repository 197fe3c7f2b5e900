// What one trial screen is made of, read from VLconfig through libvlconfig:
// the "XDISPLAY" instance's first screen ("listOfScreens") names the
// "XSCREENCONFIG" instance, whose "device" names the "XSCREEN" instance that
// holds the driver's file and entry names. Used by qorhost's main.
#pragma once

#include <optional>
#include <string>

#include "dmt_modes.h"

namespace qorhost {

struct TrialSetup {
    std::string screen;     // the XSCREENCONFIG instance
    std::string handler;    // "ddxHandler", the driver module's file name
    std::string entry;      // "ddxInitFunc"
    std::string board;      // "board", the board's file below the boards directory
    int width = 0, height = 0;
    int depth = 0;          // "defdepth"
    int bitsPerPixel = 0;   // how the kit lays out a pixel of that depth
    Refresh refresh;        // "hz"
};

// The setup of the first screen of the file at `path`; nullopt and a
// one-line `error` that names the file, instance or attribute at fault.
std::optional<TrialSetup> read_trial_setup(const std::string &path, std::string &error);

} // namespace qorhost
