// The two pictures of a trial: what the simulated board scans out after the
// driver drew the test image, and the same image drawn by the kit's software
// into a pixmap of the screen's layout, with the pointer laid over it as the
// board's cursor shows it. Used by qorhost's main.
#pragma once

#include <string>

#include "rgb_image.h"
#include "sim_board.h"
#include "test_image.h"

namespace qorhost {

struct Pictures {
    kitimage::RgbImage scan, reference;
};

// Loads the 8-bit palette, draws the test image through the screen's
// operations and through the kit's software, shows the pointer, and takes
// both pictures. The screen is the one the driver set up on `board`.
Pictures draw_pictures(simhw::Board &board, ScreenPtr screen, const TestImageFonts &fonts, const std::string &caption);

} // namespace qorhost
