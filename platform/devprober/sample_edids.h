// Test helper: the monitors the tests use, as EDID builders.
#pragma once

#include "edid_builder.h"

namespace devprober::test {

// A 17-inch CRT: name descriptor, established, standard and one detailed timing.
inline EdidBuilder samsung_crt()
{
    return EdidBuilder()
        .maker("SAM")
        .product(0x4c2d)
        .size_cm(34, 27)
        .established(0x21, 0x08, 0x80) // 640x480@60, 800x600@60, 1024x768@60, 1152x870@75
        .standard(0, 1280, k5x4, 60)
        .standard(1, 1600, k4x3, 75)
        .detailed(0, kDmt1280x1024at60)
        .name(1, "SyncMaster");
}

// A 19-inch flat panel with an interlaced detailed timing and an interlaced
// established one.
inline EdidBuilder flat_panel()
{
    return EdidBuilder()
        .maker("DEL")
        .product(0xa0c4)
        .size_cm(41, 26)
        .established(0x21, 0x10) // 640x480@60, 800x600@60, 1024x768 interlaced
        .standard(0, 1280, k5x4, 60)
        .detailed(0, kCea1920x1080at60)
        .detailed(1, kCea1920x1080i)
        .name(2, "DELL P1917S");
}

// A wide monitor without a name: 16:10 and 16:9 standard timings, more of
// them in a standard timings descriptor, a serial number descriptor.
inline EdidBuilder unnamed_wide()
{
    return EdidBuilder()
        .maker("GSM")
        .product(0x5b7a)
        .size_cm(47, 30)
        .established(0x01, 0x03) // 800x600@60, 1024x768@75, 1280x1024@75
        .standard(0, 1680, k16x10, 60)
        .standard(1, 1920, k16x9, 60)
        .detailed(0, kDmt1024x768at75)
        .standard_descriptor(1, {{1152, 75}, {1600, 60}})
        .text(2, 0xff, "804NDCR12345");
}

} // namespace devprober::test
