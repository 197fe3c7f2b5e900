/*
 * Checks decode_edid and diagonal_inches on EDID blocks made in memory. A chain of EdidBuilder
 * calls sets the fields a case is about, bytes() adds the checksum, and the decoded result is
 * compared with values written out in the test. Damage is done to the finished bytes, after the
 * checksum, so a case controls whether the sum still holds.
 */
#include "edid.h"
#include "sample_edids.h"

#include <gtest/gtest.h>

namespace devprober {
namespace {

using test::EdidBuilder;
using test::samsung_crt;

// The caller's vector, even a temporary from bytes(), lives until this call returns, and the Edid
// owns its strings and vectors, so nothing refers to the blob afterwards.
std::optional<Edid> decode(const std::vector<uint8_t> &blob)
{
    return decode_edid(blob);
}

TEST(EdidDecode, ReadsMakerProductNameSizeAndTimings)
{
    auto edid = decode(samsung_crt().bytes());
    ASSERT_TRUE(edid);
    EXPECT_EQ(edid->pnp_id, "SAM");
    EXPECT_EQ(edid->product_code, 0x4c2d);
    EXPECT_EQ(edid->monitor_name, "SyncMaster");
    EXPECT_EQ(diagonal_inches(*edid), 17);
    EXPECT_EQ(edid->detailed, (std::vector<EdidTiming>{{1280, 1024, 60}}));
    // 1280x1024 at 60 Hz is expected here as well as in the detailed list: repeats are dropped
    // within this list, not across the two.
    EXPECT_EQ(edid->listed, (std::vector<EdidTiming>{
                                {640, 480, 60}, {800, 600, 60}, {1024, 768, 60}, {1152, 870, 75},
                                {1280, 1024, 60}, {1600, 1200, 75}}));
}

TEST(EdidDecode, RejectsWhatIsNotAWholeValidBaseBlock)
{
    std::vector<uint8_t> good = samsung_crt().bytes();
    std::vector<uint8_t> bad_checksum = good;
    // Flipping the lowest bit moves the byte sum by one, so it is no longer zero modulo 256.
    bad_checksum[127] ^= 0x01;
    std::vector<uint8_t> bad_header = samsung_crt().bytes();
    bad_header[0] = 0x01;
    bad_header[127] -= 0x01; // checksum still right: only the header is wrong
    std::vector<uint8_t> short_blob(good.begin(), good.end() - 1);

    EXPECT_FALSE(decode(bad_checksum));
    EXPECT_FALSE(decode(bad_header));
    EXPECT_FALSE(decode(short_blob));
    EXPECT_FALSE(decode({}));
    // bytes(1) counts one extension in byte 126, covers that count with the checksum and appends
    // 128 zero bytes.
    EXPECT_TRUE(decode(samsung_crt().bytes(1))) << "an extension block after the base block is ignored";
}

TEST(EdidDecode, StandardTimingAspectsFollowTheVersion)
{
    // The block stores a width and an aspect code, and the height follows from them: 1680 * 10 /
    // 16 = 1050, 1920 * 9 / 16 = 1080. Code 0 means 16:10 from revision 3 on but 1:1 before, so
    // the first two cases use the same code.
    struct Case {
        const char *what;
        int revision;
        test::Aspect aspect;
        int width, height;
    } cases[] = {
        {"16:10 in 1.3", 3, test::k16x10, 1680, 1050},
        {"1:1 before 1.3", 2, test::k16x10, 1024, 1024},
        {"4:3", 3, test::k4x3, 1024, 768},
        {"5:4", 3, test::k5x4, 1280, 1024},
        {"16:9", 3, test::k16x9, 1920, 1080},
    };
    for (const Case &c : cases) {
        auto edid = decode(EdidBuilder().version(1, c.revision).standard(0, c.width, c.aspect, 75).bytes());
        ASSERT_TRUE(edid) << c.what;
        EXPECT_EQ(edid->listed, (std::vector<EdidTiming>{{c.width, c.height, 75}})) << c.what;
    }
}

TEST(EdidDecode, DescriptorsGiveTimingsNameAndMoreStandardTimings)
{
    // The interlaced descriptor stores one field of 540 lines, which decodes to a frame of 1080.
    // Its rate is 74.25 MHz / (2200 * 562.5) = 60 Hz.
    auto edid = decode(EdidBuilder()
                           .detailed(0, test::kCea1920x1080at60)
                           .detailed(1, test::kCea1920x1080i)
                           .standard_descriptor(2, {{1024, 85}, {1280, 75}})
                           .text(3, 0xff, "SERIAL123")
                           .established(0, 0x10) // 1024x768 interlaced at 87 Hz
                           .bytes());
    ASSERT_TRUE(edid);
    EXPECT_EQ(edid->detailed, (std::vector<EdidTiming>{{1920, 1080, 60}, {1920, 1080, 60, true}}));
    // Established timings come before those of the descriptor. Both 1024x768 entries stay because
    // they differ in rate and interlacing.
    EXPECT_EQ(edid->listed, (std::vector<EdidTiming>{{1024, 768, 87, true}, {1024, 768, 85}, {1280, 960, 75}}));
    EXPECT_EQ(edid->monitor_name, "") << "a serial number is not a name";
}

TEST(EdidDecode, NameIsTrimmedAndCleaned)
{
    // These 14 characters overrun the 13 text bytes, so the builder stores no closing line feed
    // and only one of the two trailing blanks. The decoder must cope with a full descriptor as
    // well as drop the control byte.
    auto edid = decode(EdidBuilder().name(0, "DELL\x01 P1917S  ").bytes());
    ASSERT_TRUE(edid);
    EXPECT_EQ(edid->monitor_name, "DELL P1917S");
}

TEST(EdidDecode, DetailedRateIsTheNearestWholeHertz)
{
    // The rate is the pixel clock over the total pixels, blanking included: 25.175 MHz / (800 *
    // 525) = 59.94, so 60.
    struct Case {
        const char *what;
        test::DetailedTiming timing;
        EdidTiming decoded;
    } cases[] = {
        {"DMT 640x480 at 59.94 Hz", {25175, 640, 16, 96, 160, 480, 10, 2, 45}, {640, 480, 60}},
        {"DMT 1024x768 at 75.03 Hz", test::kDmt1024x768at75, {1024, 768, 75}},
        {"DMT 1024x768 interlaced, fields at 86.96 Hz", {44900, 1024, 8, 176, 240, 384, 0, 4, 24, true},
         {1024, 768, 87, true}},
        // 30.27 MHz over 1000 x 500.5 lines is 60.48 Hz; without the field's
        // half line it would be 60.54.
        {"interlaced, the half line decides", {30270, 800, 8, 32, 200, 240, 2, 3, 260, true}, {800, 480, 60, true}},
    };
    for (const Case &c : cases) {
        auto edid = decode(EdidBuilder().detailed(0, c.timing).bytes());
        ASSERT_TRUE(edid) << c.what;
        EXPECT_EQ(edid->detailed, std::vector<EdidTiming>{c.decoded}) << c.what;
    }
}

TEST(EdidDecode, DiagonalNeedsBothSizes)
{
    // For 53 x 30 cm the diagonal is 60.9 cm or 23.98 inches; the expected 24 shows rounding,
    // where truncation would give 23.
    struct Case {
        int width, height, inches;
    } cases[] = {{34, 27, 17}, {41, 31, 20}, {53, 30, 24}, {0, 27, 0}, {34, 0, 0}};
    for (const Case &c : cases) {
        auto edid = decode(EdidBuilder().size_cm(c.width, c.height).bytes());
        ASSERT_TRUE(edid);
        EXPECT_EQ(diagonal_inches(*edid), c.inches) << c.width << "x" << c.height;
    }
}

} // namespace
} // namespace devprober
