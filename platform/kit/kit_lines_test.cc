// The kit's lines and arcs: thin lines, arcs, wide and dashed lines,
// segments and rectangle outlines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "kit_host.h"
#include "kit_test_pixmap.h"

namespace {

// Draws lines, arcs, dashes, segments and rectangle outlines and checks which pixels come out. In
// the table-driven tests a case supplies the geometry and GC settings, the test draws it with one
// call, and the result is compared with the case's picture, in which # is the foreground, - the
// background and a dot an untouched pixel. Where a picture would be unwieldy, properties are
// checked instead: connectedness and symmetry of a curve, or equality of a copy and an xor drawing
// to show that no pixel is drawn twice. Dash lists belong to the case or test and are only
// borrowed by the GC, so they have to outlive the drawing call.
struct LineCase {
    const char *name;
    int x1, y1, x2, y2;
    Picture expected;
};

void PrintTo(const LineCase &c, std::ostream *os) { *os << c.name; }

class SolidLines : public testing::TestWithParam<LineCase> {};

TEST_P(SolidLines, IncludeBothEnds)
{
    const LineCase &c = GetParam();
    Pixmap target(5, 3, 8);
    // A null clip leaves the pixmap's own bounds as the limit: the diagonal that heads for (6, 4)
    // draws (2, 0), (3, 1) and (4, 2) and is then cut off.
    emulDrawSolidLine(&target.drawable, nullptr, GXcopy, 0xFF, 9, c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(target.picture(0), c.expected);
}

// In "steep" the line crosses the middle row at x = 0.5, halfway between two pixels, and the tie
// goes to column 0. Changing the rounding in the line walk shows up here first.
INSTANTIATE_TEST_SUITE_P(Lines, SolidLines, testing::Values(
    LineCase{"horizontal", 1, 1, 3, 1, {".....", ".###.", "....."}},
    LineCase{"backwards", 3, 1, 1, 1, {".....", ".###.", "....."}},
    LineCase{"steep", 0, 0, 1, 2, {"#....", "#....", ".#..."}},
    LineCase{"diagonal_off_the_edge", 2, 0, 6, 4, {"..#..", "...#.", "....#"}},
    LineCase{"point", 4, 2, 4, 2, {".....", ".....", "....#"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Lines, ClipAndPlaneMaskApply)
{
    Pixmap target(4, 1, 8, 0xF0);
    BoxRec inside{1, 0, 3, 1};
    RegionRec clip{inside, 0, nullptr};
    // The line covers columns 0 to 3 and the clip lets 1 and 2 through. There the mask replaces
    // the low four bits alone, so 0xF0 becomes 0xF9; column 3, the clip's exclusive edge, keeps
    // its value although the line ends on it.
    emulDrawSolidLine(&target.drawable, &clip, GXcopy, 0x0F, 0x09, 0, 0, 3, 0);
    EXPECT_EQ(target.at(0, 0), 0xF0u);
    EXPECT_EQ(target.at(1, 0), 0xF9u);
    EXPECT_EQ(target.at(3, 0), 0xF0u);
}

// ---- Arcs, wide lines and rectangle outlines ----

constexpr int kFilled = -1;
// Arc angles are 64ths of a degree in 16-bit fields. A full turn is 23040 and fits, but two turns
// would not: the limit of 32767 is just under 512 degrees.
constexpr int16_t kTurn = 360 * 64, kQuarter = 90 * 64;

// The line width also chooses the call: a negative one fills the arc in arcMode, any other strokes
// it, and arcMode then has no effect.
struct ArcCase {
    const char *name;
    xArc arc;
    int lineWidth; // kFilled: filled in arcMode
    int arcMode;
    Picture expected;
};

void PrintTo(const ArcCase &c, std::ostream *os) { *os << c.name; }

class Arcs : public testing::TestWithParam<ArcCase> {};

TEST_P(Arcs, DrawThePixelCentresInside)
{
    const ArcCase &c = GetParam();
    // The expected picture gives the pixmap its size, so a case with a differently sized picture
    // needs no other change.
    Pixmap target = pixmapFor(c.expected);
    GCRec gc = solidGC();
    gc.arcMode = static_cast<uint8_t>(c.arcMode);
    // The drawing calls take a pointer to non-const arcs, and the parameter is const, hence the
    // copy.
    xArc arc = c.arc;
    if (c.lineWidth < 0) {
        miPolyFillArc(&target.drawable, &gc, 1, &arc);
    } else {
        gc.lineWidth = c.lineWidth;
        miPolyArc(&target.drawable, &gc, 1, &arc);
    }
    EXPECT_EQ(drawn(target), c.expected);
}

// A circle of radius 3 centred on pixel (4, 4): on its edge, the pixels that
// have the inside to their right or below belong to it.
const Picture kCircle6{"........", "....#...", "..#####.", "..#####.", ".######.", "..#####.", "..#####.", "........"};

// "more_than_a_turn_backwards" is cut to a full turn, which ignores both the start angle and the
// chord mode. The two quarter pies share the radius along row 4, and the clockwise one gets that
// row. In "band" the radii are 4.5 and 2.5 round (3.5, 3.5): row 2 is 1.5 from the centre, where
// the hole reaches 2 to either side, from 1.5 to 5.5, and leaves columns 2 to 5 empty.
INSTANTIATE_TEST_SUITE_P(Shapes, Arcs, testing::Values(
    ArcCase{"circle", {1, 1, 6, 6, 0, kTurn}, kFilled, ArcPieSlice, kCircle6},
    ArcCase{"circle_centred_between_pixels", {0, 0, 7, 7, 0, kTurn}, kFilled, ArcPieSlice,
            {"........", "..####..", ".######.", ".######.", ".######.", ".######.", "..####..", "........"}},
    ArcCase{"more_than_a_turn_backwards", {1, 1, 6, 6, 45 * 64, -400 * 64}, kFilled, ArcChord, kCircle6},
    ArcCase{"quarter_pie", {1, 1, 6, 6, 0, kQuarter}, kFilled, ArcPieSlice,
            {"........", "....#...", "....###.", "....###.", "........", "........", "........", "........"}},
    ArcCase{"clockwise_quarter_pie", {1, 1, 6, 6, 0, -kQuarter}, kFilled, ArcPieSlice,
            {"........", "........", "........", "........", "....###.", "....###.", "....###.", "........"}},
    ArcCase{"three_quarter_pie", {1, 1, 6, 6, kQuarter, 3 * kQuarter}, kFilled, ArcPieSlice,
            {"........", "........", "..##....", "..##....", ".######.", "..#####.", "..#####.", "........"}},
    ArcCase{"quarter_chord", {0, 0, 7, 7, 0, kQuarter}, kFilled, ArcChord,
            {"........", ".....#..", "......#.", "........", "........", "........", "........", "........"}},
    // 45 degrees seen from the centre, not a parameter of the ellipse (that would leave out (5, 1)).
    ArcCase{"ellipse_cut_at_geometric_angles", {0, 0, 7, 4, 0, 45 * 64}, kFilled, ArcPieSlice,
            {"........", ".....##.", "........", "........"}},
    ArcCase{"no_extent", {1, 1, 6, 6, 0, 0}, kFilled, ArcPieSlice, Picture(8, "........")},
    ArcCase{"no_size", {3, 3, 0, 0, 0, kTurn}, kFilled, ArcPieSlice, Picture(8, "........")},
    ArcCase{"band", {0, 0, 7, 7, 0, kTurn}, 2, ArcPieSlice,
            {".######.", "########", "##....##", "##....##", "##....##", "##....##", "########", ".######."}},
    ArcCase{"upper_half_band", {0, 0, 7, 7, 0, 2 * kQuarter}, 2, ArcPieSlice,
            {".######.", "########", "##....##", "##....##", "........", "........", "........", "........"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Arcs, QuarterPiesTileTheirEllipse)
{
    Pixmap whole(8, 8, 8), quarters(8, 8, 8);
    GCRec gc = solidGC();
    gc.arcMode = ArcPieSlice;
    xArc circle{1, 1, 6, 6, 0, kTurn};
    miPolyFillArc(&whole.drawable, &gc, 1, &circle);
    xArc pies[4];
    // Starting at 30 degrees makes the cuts slant, so they use computed sines and cosines and not
    // the exact quarter directions. The last start, 300 degrees, is 19200 and still fits the
    // 16-bit field.
    for (int16_t i = 0; i < 4; ++i) pies[i] = {1, 1, 6, 6, static_cast<int16_t>(i * kQuarter + 30 * 64), kQuarter};
    gc.alu = GXxor; // a pixel drawn by two slices would be cleared again
    miPolyFillArc(&quarters.drawable, &gc, 4, pies);
    // The xor drawing starts from zero, so a pixel in two slices and a pixel in none both end as
    // 0. Equality with the whole circle therefore rules out overlaps and gaps at once.
    EXPECT_EQ(quarters.memory, whole.memory);
}

// A zero-width arc drawn alone, in a pixmap with room around it.
std::set<std::pair<int, int>> zeroArc(xArc arc, int lineWidth = 0)
{
    // The arcs used here have to fit with a margin, since a clipped curve would look broken: the
    // widest reaches column 37 and the tallest row 33.
    Pixmap target(40, 40, 8);
    GCRec gc = solidGC();
    // At width 0 miPolyArc hands over to the thin arc code; a positive width would draw a band.
    gc.lineWidth = lineWidth;
    miPolyArc(&target.drawable, &gc, 1, &arc);
    std::set<std::pair<int, int>> pixels;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (target.at(x, y)) pixels.insert({x, y});
    return pixels;
}

// Diagonal contact counts, as thin curves step diagonally. A pixel is no neighbour of itself,
// which the neighbour counts below rely on.
bool neighbours(std::pair<int, int> a, std::pair<int, int> b)
{
    return a != b && std::abs(a.first - b.first) <= 1 && std::abs(a.second - b.second) <= 1;
}

// Floods from one pixel through its neighbours and compares how many were reached with how many
// there are. An empty set counts as not connected, so an arc that draws nothing fails the test.
bool connected(const std::set<std::pair<int, int>> &pixels)
{
    if (pixels.empty()) return false;
    std::set<std::pair<int, int>> reached{*pixels.begin()};
    std::vector<std::pair<int, int>> next{*pixels.begin()};
    while (!next.empty()) {
        auto p = next.back();
        next.pop_back();
        // A pixel is queued only when it is new to the reached set, so the loop ends even though
        // the curve is closed.
        for (const auto &q : pixels)
            if (neighbours(p, q) && reached.insert(q).second) next.push_back(q);
    }
    return reached.size() == pixels.size();
}

class ZeroArcs : public testing::TestWithParam<xArc> {};

// A full zero-width ellipse is one closed, thin curve, symmetric about both
// axes and never further than a pixel from the ellipse.
TEST_P(ZeroArcs, FullEllipsesAreClosedThinAndSymmetric)
{
    const xArc arc = GetParam();
    const auto pixels = zeroArc(arc);
    // Twice the centre stays whole for odd sizes too. An ellipse 7 wide at x = 2 has its centre at
    // 5.5, twiceX is 11, and the mirror of column 2 is 11 - 2 = 9.
    const int twiceX = 2 * arc.x + arc.width, twiceY = 2 * arc.y + arc.height;
    const double a = arc.width / 2.0, b = arc.height / 2.0;
    EXPECT_TRUE(connected(pixels));
    for (const auto &[x, y] : pixels) {
        EXPECT_TRUE(pixels.count({twiceX - x, y}) && pixels.count({x, twiceY - y})) << x << "," << y;
        const auto around = std::count_if(pixels.begin(), pixels.end(), [&](auto q) { return neighbours({x, y}, q); });
        // On a closed curve a pixel has one neighbour before it and one after; fewer than two
        // means a gap.
        EXPECT_GE(around, 2) << "an end at " << x << "," << y;
        const bool roomy = arc.width > 4 && arc.height > 4; // else its two halves may run on neighbouring rows
        // Four pixels in a square would mean that the curve is two pixels thick there.
        EXPECT_FALSE(roomy && pixels.count({x + 1, y}) && pixels.count({x, y + 1}) && pixels.count({x + 1, y + 1}))
            << "a block at " << x << "," << y;
        const double u = x - twiceX / 2.0, v = y - twiceY / 2.0;
        // The pixel must lie between two ellipses, one a pixel larger and one a pixel smaller on
        // each half axis. The smaller one needs sizes other than 2, where a - 1 or b - 1 would be
        // zero and divide by it.
        EXPECT_LE(std::pow(u / (a + 1), 2) + std::pow(v / (b + 1), 2), 1.0) << x << "," << y;
        EXPECT_GE(std::pow(u / (a - 1), 2) + std::pow(v / (b - 1), 2), 1.0) << x << "," << y;
    }
}

// Even sizes put the centre on a pixel and odd ones between two, which changes how the quarters
// mirror. The flat and narrow ellipses exercise long runs along one axis; the one of height 3 is
// exempt from the thickness check.
INSTANTIATE_TEST_SUITE_P(Sizes, ZeroArcs, testing::Values(
    xArc{2, 2, 10, 10, 0, kTurn}, xArc{2, 2, 7, 7, 0, kTurn}, xArc{1, 3, 30, 30, 0, kTurn},
    xArc{2, 2, 16, 6, 0, kTurn}, xArc{2, 2, 5, 14, 0, kTurn}, xArc{1, 10, 36, 3, 0, kTurn}));

TEST(ZeroArcs, PartialArcsKeepToTheirAngles)
{
    const auto full = zeroArc({2, 2, 10, 10, 0, kTurn});
    const auto quarter = zeroArc({2, 2, 10, 10, 0, kQuarter});
    EXPECT_TRUE(connected(quarter));
    // The circle has radius 5 round (7, 7), so the angles 0 and 90 degrees fall exactly on (12, 7)
    // and (7, 2). The test for angles includes the edges, which keeps both.
    EXPECT_TRUE(quarter.count({12, 7}) && quarter.count({7, 2})) << "both ends are drawn";
    for (const auto &p : quarter) {
        EXPECT_TRUE(full.count(p)) << "on the full ellipse";
        EXPECT_TRUE(p.first >= 7 && p.second <= 7) << "in the upper right quadrant: " << p.first << "," << p.second;
    }
    auto rest = zeroArc({2, 2, 10, 10, kQuarter, 3 * kQuarter});
    EXPECT_TRUE(connected(rest));
    rest.insert(quarter.begin(), quarter.end());
    // Both arcs draw the two shared end pixels; as sets, the duplicates vanish. Cutting by angle
    // may thus neither lose nor add a pixel compared with the full curve.
    EXPECT_EQ(rest, full) << "with the other three quarters";
    // A negative extent is turned round: starting at 90 degrees and going back 90 is the same arc
    // as starting at 0 and going forward.
    EXPECT_EQ(zeroArc({2, 2, 10, 10, 0, kQuarter}, 0), zeroArc({2, 2, 10, 10, kQuarter, -kQuarter}));
    EXPECT_TRUE(zeroArc({2, 2, 10, 10, 0, 0}).empty());
    // Unlike a filled arc of no size, which has no area, a thin one still marks its single pixel.
    EXPECT_EQ(zeroArc({5, 5, 0, 0, 0, kTurn}), (std::set<std::pair<int, int>>{{5, 5}}));
    // With no width the ellipse collapses to a vertical line, both ends included: height 5 from
    // row 2 gives six pixels.
    EXPECT_EQ(zeroArc({2, 2, 0, 5, 0, kTurn}), (std::set<std::pair<int, int>>{{2, 2}, {2, 3}, {2, 4}, {2, 5}, {2, 6}, {2, 7}}));
}

// Mode 0 takes the points as given and mode 1 takes each as an offset from the one before, so {1,
// 2}, {4, 0} runs to (5, 2).
struct WideLineCase {
    const char *name;
    std::vector<DDXPointRec> points;
    int mode, width, cap, join;
    Picture expected;
};

void PrintTo(const WideLineCase &c, std::ostream *os) { *os << c.name; }

class WideLines : public testing::TestWithParam<WideLineCase> {};

TEST_P(WideLines, CoverTheLineCapsAndJoins)
{
    const WideLineCase &c = GetParam();
    Pixmap target = pixmapFor(c.expected);
    GCRec gc = solidGC();
    gc.lineWidth = c.width;
    gc.capStyle = static_cast<uint8_t>(c.cap);
    gc.joinStyle = static_cast<uint8_t>(c.join);
    std::vector<DDXPointRec> points = c.points;
    miWideLine(&target.drawable, &gc, c.mode, static_cast<int>(points.size()), points.data());
    EXPECT_EQ(drawn(target), c.expected);
}

// Width 3 from (1, 2) to (5, 2): the flat ends stop at the end points, and the
// right end's column has the inside to its left.
const Picture kFlat3{"........", ".####...", ".####...", ".####...", "........"};
const Picture kLong3{"........", "#######.", "#######.", "#######.", "........"};
// An L of width 5 turning at (6, 6); the joins differ in its lower right corner.
const std::vector<DDXPointRec> kL{{1, 6}, {6, 6}, {6, 1}};
// Only the last two rows differ between join styles, so a case gives just those. The rest of the L
// is common to the three joins.
Picture cornerOfL(const std::string &row7, const std::string &row8)
{
    return {"..........", "....#####.", "....#####.", "....#####.", ".########.", ".########.", ".########.", row7, row8,
            ".........."};
}

// The L's outer edges lie at 8.5, and the bevel cuts its corner along x + y = 14.5: row 7 ends at
// column 7 and row 8 at column 6. The round join reaches x = 7.5 on row 8, so it loses one pixel
// where the miter loses none. Edges on pixel centres follow the left and top rule: the vertical
// line of width 2 spans 1 to 3 and fills columns 1 and 2. A lone point has no direction and is
// drawn as a horizontal piece of no length, which is why a butt cap leaves nothing.
INSTANTIATE_TEST_SUITE_P(Shapes, WideLines, testing::Values(
    WideLineCase{"butt", {{1, 2}, {5, 2}}, 0, 3, CapButt, JoinMiter, kFlat3},
    WideLineCase{"not_last", {{1, 2}, {5, 2}}, 0, 3, CapNotLast, JoinMiter, kFlat3},
    WideLineCase{"backwards", {{5, 2}, {1, 2}}, 0, 3, CapButt, JoinMiter, kFlat3},
    WideLineCase{"previous_mode", {{1, 2}, {4, 0}}, 1, 3, CapButt, JoinMiter, kFlat3},
    WideLineCase{"projecting", {{1, 2}, {5, 2}}, 0, 3, CapProjecting, JoinMiter, kLong3},
    WideLineCase{"round", {{1, 2}, {5, 2}}, 0, 3, CapRound, JoinMiter, kLong3},
    WideLineCase{"projecting_width_5", {{2, 3}, {6, 3}}, 0, 5, CapProjecting, JoinMiter,
                 {"..........", "#########.", "#########.", "#########.", "#########.", "#########.", ".........."}},
    WideLineCase{"round_width_5", {{2, 3}, {6, 3}}, 0, 5, CapRound, JoinMiter,
                 {"..........", ".#######..", "#########.", "#########.", "#########.", ".#######..", ".........."}},
    WideLineCase{"vertical_width_2", {{2, 1}, {2, 5}}, 0, 2, CapButt, JoinMiter,
                 {".....", ".##..", ".##..", ".##..", ".##..", ".....", "....."}},
    WideLineCase{"miter", kL, 0, 5, CapButt, JoinMiter, cornerOfL(".########.", ".########.")},
    WideLineCase{"round_join", kL, 0, 5, CapButt, JoinRound, cornerOfL(".########.", ".#######..")},
    WideLineCase{"bevel", kL, 0, 5, CapButt, JoinBevel, cornerOfL(".#######..", ".######...")},
    // Closed: mitred at its first point, where round caps would leave (0, 0) out.
    WideLineCase{"closed_path", {{1, 1}, {5, 1}, {5, 5}, {1, 5}, {1, 1}}, 0, 2, CapRound, JoinMiter,
                 {"######.", "######.", "##..##.", "##..##.", "######.", "######.", "......."}},
    WideLineCase{"point_with_round_cap", {{3, 3}, {3, 3}}, 0, 3, CapRound, JoinMiter,
                 {".......", ".......", "..###..", "..###..", "..###..", ".......", "......."}},
    WideLineCase{"point_with_projecting_cap", std::vector<DDXPointRec>{{3, 3}}, 0, 4, CapProjecting, JoinMiter,
                 {".......", ".####..", ".####..", ".####..", ".####..", ".......", "......."}},
    WideLineCase{"point_with_butt_cap", std::vector<DDXPointRec>{{3, 3}}, 0, 4, CapButt, JoinMiter, Picture(7, ".......")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(WideLines, SharpMitersAreBevelled)
{
    // The path runs right to x = 20 and doubles back to x = 1, so endY alone sets the angle: 8
    // gives about 6 degrees, below the miter limit of 11, and 4 gives about 17.5, above it.
    auto join = [](int join, int16_t endY) {
        Pixmap target(40, 20, 8);
        GCRec gc = solidGC();
        gc.lineWidth = 3;
        gc.joinStyle = static_cast<uint8_t>(join);
        DDXPointRec path[] = {{1, 10}, {20, 10}, {1, endY}};
        miWideLine(&target.drawable, &gc, 0, 3, path);
        return target;
    };
    EXPECT_EQ(join(JoinMiter, 8).memory, join(JoinBevel, 8).memory) << "6 degrees: bevelled";
    // 17.5 degrees: the miter's point is 10 pixels out, at (29.7, 11.5) on the lower edge.
    const Pixmap miter = join(JoinMiter, 4), bevel = join(JoinBevel, 4);
    // Column 27 is past the bevel, which ends before x = 21, but within the miter; column 30 is
    // past the miter's tip as well.
    EXPECT_EQ(miter.at(27, 11), 9u);
    EXPECT_EQ(bevel.at(27, 11), 0u);
    EXPECT_EQ(miter.at(30, 11), 0u);
}

TEST(WideLines, XorDrawsEachPixelOnce)
{
    static const uint8_t dashes[] = {5, 3};
    for (int style : {LineSolid, LineDoubleDash}) { // double dashes: a join of one colour overlaps the other's piece
        // Both pixmaps start at zero, where xor and copy give the same value for a pixel drawn
        // once. A second foreground drawing would xor back to 0.
        Pixmap copied(16, 12, 8), xored(16, 12, 8);
        GCRec gc = solidGC();
        gc.lineWidth = 3;
        // The dashed entry point is used for both styles; with LineSolid it draws one unbroken
        // line and ignores the dash list.
        gc.lineStyle = static_cast<uint8_t>(style);
        gc.capStyle = CapRound;
        gc.joinStyle = JoinRound;
        gc.dashes = dashes;
        gc.numDashes = 2;
        DDXPointRec path[] = {{2, 2}, {12, 2}, {12, 8}, {6, 8}, {6, 0}}; // crosses its first segment
        miWideDash(&copied.drawable, &gc, 0, 5, path);
        // For double dashes, pixels covered by both colours must be taken out of the background
        // area before filling. Otherwise foreground 9 and background 4 would combine to 13 here.
        gc.alu = GXxor;
        miWideDash(&xored.drawable, &gc, 0, 5, path);
        EXPECT_EQ(xored.memory, copied.memory) << "line style " << style;
    }
}

// Offsets and dash lengths are measured along the path from its first point, not from the
// drawable's edge.
struct DashCase {
    const char *name;
    std::vector<DDXPointRec> points;
    int width, style, cap;
    std::vector<uint8_t> dashes;
    int offset;
    Picture expected;
};

void PrintTo(const DashCase &c, std::ostream *os) { *os << c.name; }

class WideDashes : public testing::TestWithParam<DashCase> {};

TEST_P(WideDashes, FollowTheDashListAlongThePath)
{
    const DashCase &c = GetParam();
    Pixmap target = pixmapFor(c.expected);
    GCRec gc = solidGC();
    gc.lineWidth = c.width;
    gc.lineStyle = static_cast<uint8_t>(c.style);
    gc.capStyle = static_cast<uint8_t>(c.cap);
    gc.joinStyle = JoinBevel;
    // The GC keeps a pointer into the case's vector, which lives as long as the parameter does.
    gc.dashes = c.dashes.data();
    gc.numDashes = static_cast<int>(c.dashes.size());
    gc.dashOffset = c.offset;
    std::vector<DDXPointRec> points = c.points;
    miWideDash(&target.drawable, &gc, 0, static_cast<int>(points.size()), points.data());
    EXPECT_EQ(drawn(target), c.expected);
}

// A width 3 line along row 2 (most from (0, 2) to (12, 2)): its rows 1 to 3 are `row`.
Picture band3(const std::string &row)
{
    const std::string empty(row.size(), '.');
    return {empty, row, row, row, empty};
}
// The path is 12 long and its flat end falls on column 12, which therefore stays empty unless a
// cap covers it.
const std::vector<DDXPointRec> kDashed{{0, 2}, {12, 2}};

// With dashes {3, 2} and offset 4 the line starts one unit before the end of a gap, so the first
// dash begins at column 3, not 2. Capped each, the dash from 6 to 8 grows by 1.5 both ways, from
// 4.5 to 9.5, and fills columns 5 to 9. Double dashes would overlap if capped like that, so they
// are extended at the path's two ends alone: the last off dash runs on to column 12.
INSTANTIATE_TEST_SUITE_P(Styles, WideDashes, testing::Values(
    DashCase{"on_off", kDashed, 3, LineOnOffDash, CapButt, {3, 2}, 0, band3("###..###..##.")},
    DashCase{"offset_into_a_gap", {{2, 2}, {14, 2}}, 3, LineOnOffDash, CapButt, {3, 2}, 4, band3("...###..###..#.")},
    DashCase{"odd_list_taken_twice", kDashed, 3, LineOnOffDash, CapButt, {2}, 0, band3("##..##..##...")},
    DashCase{"double_dash", kDashed, 3, LineDoubleDash, CapButt, {3, 2}, 0, band3("###--###--##.")},
    DashCase{"on_off_dashes_capped_each", kDashed, 3, LineOnOffDash, CapProjecting, {2, 4}, 0, band3("####.#####...")},
    DashCase{"double_dashes_capped_at_the_ends", kDashed, 3, LineDoubleDash, CapProjecting, {2, 4}, 0,
             band3("##----##-----")},
    // The first dash turns the bevelled corner at (5, 2) and ends 2 pixels down, capped only at its ends.
    DashCase{"dash_goes_round_a_corner", {{0, 2}, {5, 2}, {5, 8}}, 3, LineOnOffDash, CapProjecting, {7, 20}, 0,
             {".........", "######...", "#######..", "#######..", "....###..", "....###..", ".........", ".........",
              ".........", "........."}}),
    [](const auto &info) { return std::string(info.param.name); });

// The raster operation is part of the case because xor makes the overlap of two segments visible,
// which a plain copy would hide.
struct SegmentCase {
    const char *name;
    std::vector<xSegment> segments;
    int width, cap, style, alu;
    std::vector<uint8_t> dashes;
    Picture expected;
};

void PrintTo(const SegmentCase &c, std::ostream *os) { *os << c.name; }

class Segments : public testing::TestWithParam<SegmentCase> {};

TEST_P(Segments, AreLinesOfTheirOwn)
{
    const SegmentCase &c = GetParam();
    Pixmap target = pixmapFor(c.expected);
    GCRec gc = solidGC();
    gc.alu = static_cast<uint8_t>(c.alu);
    gc.lineWidth = c.width;
    gc.capStyle = static_cast<uint8_t>(c.cap);
    gc.lineStyle = static_cast<uint8_t>(c.style);
    gc.dashes = c.dashes.data();
    gc.numDashes = static_cast<int>(c.dashes.size());
    std::vector<xSegment> segments = c.segments;
    // The segments go in as one request, so any state carried from one to the next, such as a dash
    // position, would show in the picture.
    miPolySegment(&target.drawable, &gc, static_cast<int>(segments.size()), segments.data());
    EXPECT_EQ(drawn(target), c.expected);
}

// Two segments meeting at (6, 6).
const std::vector<xSegment> kCorner{{2, 6, 6, 6}, {6, 6, 6, 2}};
// A cross of two segments, drawn each on its own: xor clears where they overlap.
const std::vector<xSegment> kCross{{1, 3, 5, 3}, {3, 1, 3, 5}};
// Two lines along rows 1 and 3.
const std::vector<xSegment> kRows{{0, 1, 7, 1}, {0, 3, 7, 3}};

// Without a join, the flat ends at (6, 6) leave the outer corner open. Width 1 and width 0 differ
// in the cross: the wide lines stop before their right and bottom ends, the thin ones include
// them. For the dashes, a segment is 7 long and the pattern {3, 1} repeats every 4; carried on,
// the second row would start 3 into the pattern, in the gap, and not with a dash.
INSTANTIATE_TEST_SUITE_P(Shapes, Segments, testing::Values(
    SegmentCase{"not_joined", kCorner, 3, CapButt, LineSolid, GXcopy, {},
                {".........", ".........", ".....###.", ".....###.", ".....###.", "..######.", "..####...", "..####...",
                 "........."}},
    SegmentCase{"capped_at_both_ends", kCorner, 3, CapProjecting, LineSolid, GXcopy, {},
                {".........", ".....###.", ".....###.", ".....###.", ".....###.", ".#######.", ".#######.", ".#######.",
                 "........."}},
    SegmentCase{"overlaps_drawn_by_each", kCross, 1, CapButt, LineSolid, GXxor, {},
                {".......", "...#...", "...#...", ".##.#..", "...#...", ".......", "......."}},
    SegmentCase{"thin_overlaps_drawn_by_each", kCross, 0, CapButt, LineSolid, GXxor, {},
                {".......", "...#...", "...#...", ".##.##.", "...#...", "...#...", "......."}},
    SegmentCase{"dashes_start_afresh", kRows, 1, CapButt, LineOnOffDash, GXcopy, {3, 1},
                {"........", "###.###.", "........", "###.###.", "........"}},
    SegmentCase{"thin_dashes_start_afresh", kRows, 0, CapButt, LineOnOffDash, GXcopy, {2},
                {"........", "##..##..", "........", "##..##..", "........"}}),
    [](const auto &info) { return std::string(info.param.name); });

// The cap is part of the case to show that it has no effect on a solid outline: a closed path has
// joins where an open one would have ends.
struct RectangleCase {
    const char *name;
    xRectangle rectangle;
    int width, cap, join, style, offset;
    std::vector<uint8_t> dashes;
    Picture expected;
};

void PrintTo(const RectangleCase &c, std::ostream *os) { *os << c.name; }

class RectangleOutlines : public testing::TestWithParam<RectangleCase> {};

TEST_P(RectangleOutlines, AreClosedPaths)
{
    const RectangleCase &c = GetParam();
    Pixmap target = pixmapFor(c.expected);
    GCRec gc = solidGC();
    gc.lineWidth = c.width;
    gc.capStyle = static_cast<uint8_t>(c.cap);
    gc.joinStyle = static_cast<uint8_t>(c.join);
    gc.lineStyle = static_cast<uint8_t>(c.style);
    gc.dashes = c.dashes.data();
    gc.numDashes = static_cast<int>(c.dashes.size());
    gc.dashOffset = c.offset;
    xRectangle rectangle = c.rectangle;
    // The outline passes through x + width and y + height, so a rectangle of size 6 at 3 has its
    // far corner at (9, 9), one step beyond the last pixel a fill would cover.
    miPolyRectangle(&target.drawable, &gc, 1, &rectangle);
    EXPECT_EQ(drawn(target), c.expected);
}

// Width 5 round (3, 3) to (9, 9): rows 1 to 11 as `edge` but rows 1, 2, 10
// and 11, which are given, and the hole at (6, 6) on row 6.
Picture ring5(const std::string &row1, const std::string &row2)
{
    const std::string edge = ".###########.", empty(13, '.');
    // The outline is symmetric top to bottom, so the two given rows serve again in reverse order
    // at the bottom.
    return {empty, row1, row2, edge, edge, edge, ".#####.#####.", edge, edge, edge, row2, row1, empty};
}
constexpr xRectangle kRing5{3, 3, 6, 6};
// Width 3 round (2, 2) to (8, 8), dashed 4 on, 2 off from 2 into the first
// dash: each dash turns a corner, reaching 2 along the edges to either side;
// where a dash ends on a pixel centre, the pixel goes with the piece to its
// right or below.
constexpr xRectangle kRing3{2, 2, 6, 6};
// The pattern is 6 long, as is each side of the rectangle, so starting 2 into it puts the same
// part of a dash at each corner: 2 left after the corner, 2 off, then 2 before the next. After 24
// units the pattern meets its own start, and the first corner is joined like the others.
const std::vector<uint8_t> kCornerDashes{4, 2};

// The bevel cuts the first corner along x + y = 3.5, so row 1 starts at column 3 and row 2 at
// column 2; the round join reaches back to 1.5 on row 1 and starts at column 2. With dashes, the
// top side is on from 2 to 4 and again from 6 to 8, and the joins extend it to columns 1 and 9.
// Columns 4 and 5 are left untouched by on/off dashes and get the background from double ones.
INSTANTIATE_TEST_SUITE_P(Joins, RectangleOutlines, testing::Values(
    RectangleCase{"miter", kRing5, 5, CapButt, JoinMiter, LineSolid, 0, {}, ring5(".###########.", ".###########.")},
    RectangleCase{"round", kRing5, 5, CapButt, JoinRound, LineSolid, 0, {}, ring5("..#########..", ".###########.")},
    // Projecting caps at the first corner would square it off.
    RectangleCase{"bevel_and_no_caps", kRing5, 5, CapProjecting, JoinBevel, LineSolid, 0, {},
                  ring5("...#######...", "..#########..")},
    RectangleCase{"on_off_dashes", kRing3, 3, CapButt, JoinMiter, LineOnOffDash, 2, kCornerDashes,
                  {"...........", ".###..####.", ".###..####.", ".###..####.", "...........", "...........",
                   ".###...###.", ".###..####.", ".###..####.", ".###..####.", "..........."}},
    RectangleCase{"double_dashes", kRing3, 3, CapButt, JoinMiter, LineDoubleDash, 2, kCornerDashes,
                  {"...........", ".###--####.", ".###--####.", ".###--####.", ".---...---.", ".---...---.",
                   ".###...###.", ".###--####.", ".###--####.", ".###--####.", "..........."}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
