// Decodes the test monitors' EDIDs with Debian's edid-decode and checks that
// our decoder finds the same maker, product, size and timings.
#include "edid.h"
#include "program_output.h"
#include "sample_edids.h"
#include "temp_root.h"

#include <gtest/gtest.h>

#include <sstream>

#include <cmath>
#include <regex>
#include <unistd.h>

namespace devprober {
namespace {

// parse_report fills this from the tool's report. The product stays text, so the test turns our
// number into decimal to compare it; whatever the report lacks keeps its empty or zero default.
struct Decoded {
    std::string manufacturer;
    std::string product;
    std::string name;
    int width_cm = 0, height_cm = 0;
    std::vector<EdidTiming> detailed, listed;
};

// Interlaced rates are compared as "no rate": the two tools count them differently.
EdidTiming comparable(EdidTiming t)
{
    // Only the rate is dropped; the size and the interlaced flag still have to match.
    if (t.interlaced)
        t.hz = 0;
    return t;
}

Decoded parse_report(const std::string &report)
{
    // The quotes lie outside the captured group, so a name printed as 'SyncMaster' is stored as
    // SyncMaster.
    static const std::regex field(R"(^\s*(Manufacturer|Model|Display Product Name): '?([^']*?)'?$)");
    static const std::regex size(R"(Maximum image size: (\d+) cm x (\d+) cm)");
    static const std::regex timing(R"((\d+)x(\d+)(i?)\s+([0-9.]+) Hz)");
    Decoded d;
    std::istringstream lines(report);
    std::string line;
    std::smatch m;
    while (std::getline(lines, line)) {
        if (std::regex_search(line, m, field)) {
            (m[1] == "Manufacturer" ? d.manufacturer : m[1] == "Model" ? d.product : d.name) = m[2];
        } else if (std::regex_search(line, m, size)) {
            d.width_cm = std::stoi(m[1]);
            d.height_cm = std::stoi(m[2]);
        } else if (std::regex_search(line, m, timing)) {
            // Our decoder gives whole hertz, so a printed 59.94 has to become 60 here. Lines that
            // contain "DTD" go to the detailed list, other timings to the listed one.
            EdidTiming t{std::stoi(m[1]), std::stoi(m[2]), int(std::lround(std::stod(m[4]))), m[3] == "i"};
            (line.find("DTD") != std::string::npos ? d.detailed : d.listed).push_back(comparable(t));
        }
    }
    return d;
}

TEST(EdidCrossCheck, EdidDecodeAgreesWithOurDecoding)
{
    // Without the tool the test fails instead of passing with nothing compared.
    ASSERT_EQ(access(EDID_DECODE, X_OK), 0) << "edid-decode is missing (scripts/install-deps installs it)";
    struct Case {
        const char *what;
        test::EdidBuilder edid;
    } cases[] = {
        {"CRT", test::samsung_crt()},
        {"flat panel with interlaced timings", test::flat_panel()},
        {"unnamed wide monitor", test::unnamed_wide()},
    };
    test::TempRoot dir;
    for (Case &c : cases) {
        // Both decoders get these same bytes, one through the file and the other from memory.
        std::vector<uint8_t> blob = c.edid.bytes();
        dir.write_file("/edid.bin", test::as_text(blob));
        Decoded theirs = parse_report(test::program_output({EDID_DECODE, dir.path("/edid.bin")}));
        auto ours = decode_edid(blob);
        ASSERT_TRUE(ours) << c.what;

        EXPECT_EQ(theirs.manufacturer, ours->pnp_id) << c.what;
        EXPECT_EQ(theirs.product, std::to_string(ours->product_code)) << c.what;
        EXPECT_EQ(theirs.name, ours->monitor_name) << c.what;
        EXPECT_EQ(theirs.width_cm, ours->width_cm) << c.what;
        EXPECT_EQ(theirs.height_cm, ours->height_cm) << c.what;
        // parse_report has already put the tool's timings through comparable, so ours need it too,
        // or interlaced modes would differ by their rate. Comparing the vectors also checks the
        // order of the timings.
        std::vector<EdidTiming> detailed, listed;
        for (const EdidTiming &t : ours->detailed)
            detailed.push_back(comparable(t));
        for (const EdidTiming &t : ours->listed)
            listed.push_back(comparable(t));
        EXPECT_EQ(theirs.detailed, detailed) << c.what;
        EXPECT_EQ(theirs.listed, listed) << c.what;
    }
}

} // namespace
} // namespace devprober

// Prints "WxH@R[i]" in failure messages.
namespace devprober {
// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of EdidTiming. An interlaced timing that went through comparable prints as 1920x1080@0i.
void PrintTo(const EdidTiming &t, std::ostream *out)
{
    *out << t.width << "x" << t.height << "@" << t.hz << (t.interlaced ? "i" : "");
}
} // namespace devprober
