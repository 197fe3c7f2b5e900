// Decoder of the 128-byte base block of a monitor's EDID (VESA E-EDID 1.x):
// maker, product, name, image size and the timings the monitor announces.
// Extension blocks after the base block are ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace devprober {

struct EdidTiming {
    int width = 0;
    int height = 0;     // frame height, both fields of an interlaced mode
    int hz = 0;         // vertical rate, rounded to whole Hz (field rate when interlaced)
    bool interlaced = false;
    bool operator==(const EdidTiming &) const = default;
};

struct Edid {
    std::string pnp_id;             // three-letter maker ID, "SAM"
    uint16_t product_code = 0;
    std::string monitor_name;       // the monitor name descriptor, empty without one
    int width_cm = 0;               // maximum image size; 0 when not given
    int height_cm = 0;
    std::vector<EdidTiming> detailed;   // detailed timing descriptors, preferred first
    std::vector<EdidTiming> listed;     // established and standard timings, no repeats
};

constexpr size_t kEdidBlockSize = 128;

// The decoded base block; nullopt unless the blob holds a whole base block
// with the fixed header and a zero checksum.
std::optional<Edid> decode_edid(std::span<const uint8_t> blob);

// Diagonal of the image size in whole inches, rounded; 0 when the size is unknown.
int diagonal_inches(const Edid &edid);

} // namespace devprober
