// Test helper: EDID base blocks laid out as VESA E-EDID 1.3 describes them,
// with the checksum filled in, so tests state only what they care about.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace devprober::test {

// One detailed timing as its descriptor stores it.
struct DetailedTiming {
    int pixel_clock_khz;
    int h_active, h_front, h_sync, h_blank;
    int v_active, v_front, v_sync, v_blank;
    bool interlaced = false;
};

// VESA DMT 1280x1024 at 60 Hz; CEA 1920x1080 at 60 Hz, progressive and interlaced.
inline constexpr DetailedTiming kDmt1280x1024at60{108000, 1280, 48, 112, 408, 1024, 1, 3, 42};
inline constexpr DetailedTiming kCea1920x1080at60{148500, 1920, 88, 44, 280, 1080, 4, 5, 45};
inline constexpr DetailedTiming kCea1920x1080i{74250, 1920, 88, 44, 280, 540, 2, 5, 22, true};
inline constexpr DetailedTiming kDmt1024x768at75{78750, 1024, 16, 96, 288, 768, 1, 3, 32};

// Aspect codes of a standard timing in EDID 1.3.
enum Aspect { k16x10 = 0, k4x3 = 1, k5x4 = 2, k16x9 = 3 };

class EdidBuilder {
public:
    EdidBuilder()
    {
        constexpr uint8_t header[8] = {0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00};
        std::copy(std::begin(header), std::end(header), b_.begin());
        b_[18] = 1;
        b_[19] = 3;
        b_[20] = 0x0e; // analog input
        b_[24] = 0x0a; // RGB colour, preferred timing first
        for (int i = 0; i < 8; ++i)
            b_[38 + 2 * i] = b_[39 + 2 * i] = 0x01; // unused
        for (int slot = 0; slot < 4; ++slot)
            b_[54 + slot * 18 + 3] = 0x10; // dummy descriptor
    }

    EdidBuilder &maker(const char id[3])
    {
        unsigned word = ((id[0] - 'A' + 1) << 10) | ((id[1] - 'A' + 1) << 5) | (id[2] - 'A' + 1);
        b_[8] = uint8_t(word >> 8);
        b_[9] = uint8_t(word);
        return *this;
    }
    EdidBuilder &product(uint16_t code)
    {
        b_[10] = uint8_t(code);
        b_[11] = uint8_t(code >> 8);
        return *this;
    }
    EdidBuilder &year(int year)
    {
        b_[17] = uint8_t(year - 1990);
        return *this;
    }
    EdidBuilder &version(int version, int revision)
    {
        b_[18] = uint8_t(version);
        b_[19] = uint8_t(revision);
        return *this;
    }
    EdidBuilder &size_cm(int width, int height)
    {
        b_[21] = uint8_t(width);
        b_[22] = uint8_t(height);
        return *this;
    }
    EdidBuilder &established(uint8_t timings1, uint8_t timings2, uint8_t manufacturer = 0)
    {
        b_[35] = timings1;
        b_[36] = timings2;
        b_[37] = manufacturer;
        return *this;
    }
    EdidBuilder &standard(int slot, int width, Aspect aspect, int hz)
    {
        set_standard(38 + 2 * slot, width, aspect, hz);
        return *this;
    }
    EdidBuilder &detailed(int slot, const DetailedTiming &t)
    {
        uint8_t *d = descriptor(slot);
        int clock = t.pixel_clock_khz / 10;
        d[0] = uint8_t(clock);
        d[1] = uint8_t(clock >> 8);
        d[2] = uint8_t(t.h_active);
        d[3] = uint8_t(t.h_blank);
        d[4] = uint8_t(((t.h_active >> 8) << 4) | (t.h_blank >> 8));
        d[5] = uint8_t(t.v_active);
        d[6] = uint8_t(t.v_blank);
        d[7] = uint8_t(((t.v_active >> 8) << 4) | (t.v_blank >> 8));
        d[8] = uint8_t(t.h_front);
        d[9] = uint8_t(t.h_sync);
        d[10] = uint8_t(((t.v_front & 0x0f) << 4) | (t.v_sync & 0x0f));
        d[11] = 0;
        d[17] = uint8_t(0x18 | (t.interlaced ? 0x80 : 0)); // digital separate sync
        return *this;
    }
    // A display descriptor with a text (monitor name 0xfc, serial 0xff, text 0xfe).
    EdidBuilder &text(int slot, uint8_t tag, const std::string &text)
    {
        uint8_t *d = descriptor(slot);
        d[3] = tag;
        for (size_t i = 0; i < 13; ++i)
            d[5 + i] = i < text.size() ? uint8_t(text[i]) : i == text.size() ? 0x0a : 0x20;
        return *this;
    }
    EdidBuilder &name(int slot, const std::string &name) { return text(slot, 0xfc, name); }
    // A descriptor of six more standard timings (pairs of width and rate, 4:3).
    EdidBuilder &standard_descriptor(int slot, const std::vector<std::pair<int, int>> &timings)
    {
        uint8_t *d = descriptor(slot);
        d[3] = 0xfa;
        for (int i = 0; i < 6; ++i) {
            d[5 + 2 * i] = d[6 + 2 * i] = 0x01;
            if (size_t(i) < timings.size())
                set_standard(size_t(d - b_.data()) + 5 + 2 * i, timings[i].first, k4x3, timings[i].second);
        }
        d[17] = 0x0a;
        return *this;
    }
    // Raw access for damage the builder does not name.
    uint8_t &at(size_t offset) { return b_[offset]; }

    // The block with its checksum, followed by `extensions` empty blocks.
    std::vector<uint8_t> bytes(int extensions = 0) const
    {
        std::array<uint8_t, 128> block = b_;
        block[126] = uint8_t(extensions);
        unsigned sum = 0;
        for (int i = 0; i < 127; ++i)
            sum += block[i];
        block[127] = uint8_t(-sum);
        std::vector<uint8_t> out(block.begin(), block.end());
        out.resize(128 * (1 + extensions), 0);
        return out;
    }

private:
    uint8_t *descriptor(int slot)
    {
        uint8_t *d = b_.data() + 54 + slot * 18;
        std::fill(d, d + 18, 0);
        return d;
    }
    void set_standard(size_t at, int width, Aspect aspect, int hz)
    {
        b_[at] = uint8_t(width / 8 - 31);
        b_[at + 1] = uint8_t((aspect << 6) | (hz - 60));
    }

    std::array<uint8_t, 128> b_{};
};

} // namespace devprober::test
