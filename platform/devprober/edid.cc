#include "edid.h"

#include <algorithm>
#include <numeric>

namespace devprober {
namespace {

constexpr uint8_t kHeader[8] = {0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00};

constexpr size_t kEstablishedOffset = 35;
constexpr size_t kStandardOffset = 38;
constexpr int kStandardCount = 8;
constexpr size_t kDescriptorOffset = 54;
constexpr size_t kDescriptorSize = 18;
constexpr int kDescriptorCount = 4;

constexpr uint8_t kTagMonitorName = 0xfc;
constexpr uint8_t kTagStandardTimings = 0xfa;

// The fixed VESA modes behind the bits of the established timings bytes
// (35, 36) and the one defined bit of the manufacturer's byte (37).
struct EstablishedBit {
    size_t byte;
    int bit;
    EdidTiming timing;
};
constexpr EstablishedBit kEstablished[] = {
    {35, 7, {720, 400, 70}},   {35, 6, {720, 400, 88}},   {35, 5, {640, 480, 60}},
    {35, 4, {640, 480, 67}},   {35, 3, {640, 480, 72}},   {35, 2, {640, 480, 75}},
    {35, 1, {800, 600, 56}},   {35, 0, {800, 600, 60}},   {36, 7, {800, 600, 72}},
    {36, 6, {800, 600, 75}},   {36, 5, {832, 624, 75}},   {36, 4, {1024, 768, 87, true}},
    {36, 3, {1024, 768, 60}},  {36, 2, {1024, 768, 70}},  {36, 1, {1024, 768, 75}},
    {36, 0, {1280, 1024, 75}}, {37, 7, {1152, 870, 75}},
};

std::string decode_pnp_id(uint8_t high, uint8_t low)
{
    unsigned word = (high << 8) | low;
    std::string id;
    for (int shift : {10, 5, 0}) {
        unsigned letter = (word >> shift) & 0x1f;
        id += (letter >= 1 && letter <= 26) ? char('A' + letter - 1) : '?';
    }
    return id;
}

// A two-byte standard timing; nullopt for an unused slot.
std::optional<EdidTiming> decode_standard_timing(uint8_t first, uint8_t second, bool before_1_3)
{
    if (first == 0x00 || (first == 0x01 && second == 0x01))
        return std::nullopt;
    int width = (first + 31) * 8;
    int height = 0;
    switch (second >> 6) {
    case 0: height = before_1_3 ? width : width * 10 / 16; break;
    case 1: height = width * 3 / 4; break;
    case 2: height = width * 4 / 5; break;
    case 3: height = width * 9 / 16; break;
    }
    return EdidTiming{width, height, (second & 0x3f) + 60};
}

// a / b to the nearest whole number, halves up (a >= 0, b > 0).
int64_t nearest(int64_t a, int64_t b) { return (2 * a + b) / (2 * b); }

EdidTiming decode_detailed_timing(const uint8_t *d)
{
    int64_t clock_hz = (d[0] | (d[1] << 8)) * int64_t(10000);
    int h_active = d[2] | ((d[4] & 0xf0) << 4);
    int h_blank = d[3] | ((d[4] & 0x0f) << 8);
    int v_active = d[5] | ((d[7] & 0xf0) << 4);
    int v_blank = d[6] | ((d[7] & 0x0f) << 8);
    bool interlaced = d[17] & 0x80;
    // Half lines, since each field of an interlaced mode carries half a line more.
    int64_t half_lines = 2 * (v_active + v_blank) + (interlaced ? 1 : 0);
    int64_t h_total = h_active + h_blank;
    int hz = h_total > 0 && half_lines > 0 ? int(nearest(2 * clock_hz, h_total * half_lines)) : 0;
    return EdidTiming{h_active, interlaced ? v_active * 2 : v_active, hz, interlaced};
}

// Text of a display descriptor (bytes 5..17): up to the line feed, printable
// characters only, trailing blanks dropped.
std::string descriptor_text(const uint8_t *d)
{
    std::string text;
    for (size_t i = 5; i < kDescriptorSize && d[i] != 0x0a; ++i)
        if (d[i] >= 0x20 && d[i] < 0x7f)
            text += char(d[i]);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

void add_listed(std::vector<EdidTiming> &list, const EdidTiming &timing)
{
    if (std::find(list.begin(), list.end(), timing) == list.end())
        list.push_back(timing);
}

} // namespace

std::optional<Edid> decode_edid(std::span<const uint8_t> blob)
{
    if (blob.size() < kEdidBlockSize)
        return std::nullopt;
    const uint8_t *b = blob.data();
    if (!std::equal(std::begin(kHeader), std::end(kHeader), b))
        return std::nullopt;
    if (std::accumulate(b, b + kEdidBlockSize, 0u) % 256 != 0)
        return std::nullopt;

    Edid edid;
    edid.pnp_id = decode_pnp_id(b[8], b[9]);
    edid.product_code = uint16_t(b[10] | (b[11] << 8));
    edid.width_cm = b[21];
    edid.height_cm = b[22];
    bool before_1_3 = b[18] == 1 && b[19] < 3;

    for (const EstablishedBit &e : kEstablished)
        if (b[e.byte] & (1 << e.bit))
            add_listed(edid.listed, e.timing);
    for (int i = 0; i < kStandardCount; ++i) {
        size_t at = kStandardOffset + 2 * i;
        if (auto timing = decode_standard_timing(b[at], b[at + 1], before_1_3))
            add_listed(edid.listed, *timing);
    }

    for (int i = 0; i < kDescriptorCount; ++i) {
        const uint8_t *d = b + kDescriptorOffset + i * kDescriptorSize;
        if (d[0] != 0 || d[1] != 0) {
            edid.detailed.push_back(decode_detailed_timing(d));
        } else if (d[3] == kTagMonitorName) {
            edid.monitor_name = descriptor_text(d);
        } else if (d[3] == kTagStandardTimings) {
            for (size_t at = 5; at + 1 < 17; at += 2)
                if (auto timing = decode_standard_timing(d[at], d[at + 1], before_1_3))
                    add_listed(edid.listed, *timing);
        }
    }
    return edid;
}

int diagonal_inches(const Edid &edid)
{
    if (edid.width_cm == 0 || edid.height_cm == 0)
        return 0;
    // The nearest n to sqrt(w² + h²) / 2.54 is the first n with
    // (n + 1/2) x 2.54 above the diagonal, squared here in whole numbers:
    // (2n + 1)² x 127² > 4 x 2500 x (w² + h²).
    int64_t squared = 4 * 2500 * (int64_t(edid.width_cm) * edid.width_cm + int64_t(edid.height_cm) * edid.height_cm);
    int inches = 0;
    while ((2 * inches + 1) * (2 * inches + 1) * int64_t(127 * 127) <= squared)
        inches++;
    return inches;
}

} // namespace devprober
