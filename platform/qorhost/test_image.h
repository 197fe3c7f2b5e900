// The trial's test image: colour bars, a grey ramp, boxes in every drawing
// function, overlapping copies, a caption in a terminal font, a line in a
// proportional font, and the pointer. qorhost draws it once through the
// driver's operations on the screen and once through the kit's software into
// a pixmap of the same layout; the two pictures must agree.
#pragma once

#include <string>
#include <vector>

#include "ddxkit.h"
#include "kit_host.h"

namespace qorhost {

struct TestImageFonts {
    FontPtr terminal;
    FontPtr proportional;
};

// The pixel value of a colour (8-bit components) at a screen's bits per
// pixel: at 8 bits the index of the 3:3:2 colour cube the palette holds.
uint32_t pixel_of(uint32_t rgb, int bitsPerPixel);
// The colour the 8-bit palette holds at `index`, as 8-bit components.
uint32_t palette_colour(int index);

// The kit's software drawing operations, for GCs on pixmaps.
GCOps *software_ops();

// Draws the image on `target` (a window on the screen, or a pixmap of its
// layout) with `gc`'s operations. `caption` is the text of the caption line.
void draw_test_image(DrawablePtr target, kithost::GC &gc, const TestImageFonts &fonts, const std::string &caption);

// The pointer shape of the test image: a 32 x 32 arrow, hot spot at its tip.
class TestCursor {
public:
    TestCursor();
    TestCursor(const TestCursor &) = delete;
    TestCursor &operator=(const TestCursor &) = delete;
    CursorPtr get() { return &cursor_; }

private:
    std::vector<uint8_t> source_, mask_;
    CursorRec cursor_{};
};
// Where the image puts the pointer on a screen of that size.
DDXPointRec pointer_position(int width, int height);

} // namespace qorhost
