// The engine's copies and solid fills held against the kit's software
// rendering of the same requests.
#include "nv_test_support.h"

namespace {

using namespace nvtest;

// Each request is drawn twice, by the driver into window and by the kit's software into pixmap,
// and the two results are then compared. The board's log of register writes shows which path drew:
// one size word for each box or blit from the engine, no FIFO writes at all when the software took
// over. start must come first in every test, since it sets up the screen at the given depth. The
// driver's remembered state in nvModule outlives a single call, so several tests clear the log or
// reset that state between steps.
enum class Path { Engine, Software, Nothing };

struct FunctionCase {
    const char *name;
    int alu;
    Path withSomePlanes; // with all planes every function but noop is drawn by the engine
};

// With some planes kept, the engine can serve only functions whose operand can be made neutral in
// the kept planes: ones for and, zeros for or and xor. An or of 0x12 through mask 0x0F becomes an
// or of 0x02 on all planes. Copy, nor and the other software entries have no such operand.
const FunctionCase kFunctions[] = {
    {"clear", GXclear, Path::Engine},          {"and", GXand, Path::Engine},
    {"andReverse", GXandReverse, Path::Software}, {"copy", GXcopy, Path::Software},
    {"andInverted", GXandInverted, Path::Engine}, {"noop", GXnoop, Path::Nothing},
    {"xor", GXxor, Path::Engine},              {"or", GXor, Path::Engine},
    {"nor", GXnor, Path::Software},            {"equiv", GXequiv, Path::Engine},
    {"invert", GXinvert, Path::Engine},        {"orReverse", GXorReverse, Path::Software},
    {"copyInverted", GXcopyInverted, Path::Software}, {"orInverted", GXorInverted, Path::Engine},
    {"nand", GXnand, Path::Software},          {"set", GXset, Path::Engine},
};

void PrintTo(const FunctionCase &c, std::ostream *os) { *os << c.name; }

// Three boxes to draw and two the engine must skip (no width, no height).
BoxRec kBoxes[] = {{3, 2, 20, 9}, {10, 10, 10, 30}, {15, 5, 40, 4}, {900, 40, 1024, 64}, {18, 0, 25, 20}};
// Must follow kBoxes: {10, 10, 10, 30} is 0 wide and {15, 5, 40, 4} is -1 high, which leaves
// three.
constexpr long kDrawnBoxes = 3;

using FillParam = std::tuple<FunctionCase, int /*bits per pixel*/, bool /*all planes*/>;

class SolidFills : public AcceleratedScreen, public testing::WithParamInterface<FillParam> {};

TEST_P(SolidFills, MatchTheSoftwareFillThroughAnyPlaneMask)
{
    const auto &[function, bpp, allPlanes] = GetParam();
    start(bpp);
    // The partial masks have to leave out some planes and keep others at each depth. 0x3C does so
    // within 8 bits, and the low half of the other mask, 0xF00F, does so within 16.
    const uint32_t planemask = allPlanes ? 0xFFFFFFFF : bpp == 8 ? 0x3C : 0x00F0F00F;
    // Wider than the shallow depths on purpose: at 8 bits per pixel only 0xA5 lies inside the
    // pixel.
    const uint32_t pixel = 0x5A3C96A5;
    nvDrawSolidBox(&window, std::size(kBoxes), kBoxes, function.alu, planemask, pixel);
    dfbDrawSolidBox(&pixmap, std::size(kBoxes), kBoxes, function.alu, planemask, pixel);
    expectScreenIsReference();
    // Noop is tested first because it draws nothing even with all planes.
    const Path path = function.alu == GXnoop ? Path::Nothing : allPlanes ? Path::Engine : function.withSomePlanes;
    // The size word is the last one of each rectangle, so counting it counts rectangles, while the
    // colour is sent once for the whole list.
    EXPECT_EQ(countWrites(*board, kBitmapObj + 0x404), path == Path::Engine ? kDrawnBoxes : 0);
    if (path != Path::Engine) {
        // Not even the raster operation or the colour may go out, because the driver decides on
        // the path before it touches the engine.
        EXPECT_EQ(fifoWrites(*board), 0);
    }
    expectNoMisuse();
}

INSTANTIATE_TEST_SUITE_P(Functions, SolidFills,
                         testing::Combine(testing::ValuesIn(kFunctions), testing::Values(8, 16, 32), testing::Bool()),
                         [](const auto &info) {
                             // Gives names such as clear_8_some_planes; the test library accepts
                             // only letters, digits and underscores here, and each name must be
                             // unique.
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::to_string(std::get<1>(info.param)) +
                                    (std::get<2>(info.param) ? "_all_planes" : "_some_planes");
                         });

class FillProtocol : public AcceleratedScreen {};

TEST_F(FillProtocol, ReducedFunctionsReachTheEngine)
{
    start(8);
    BoxRec box{0, 0, 4, 4};
    const struct { int alu; uint32_t planemask, pixel; uint32_t rop3, colour; } cases[] = {
        {GXinvert, 0xFF, 0x12, 0x66, 0xFF},   // xor with the plane mask
        {GXclear, 0xFF, 0x12, 0xCC, 0x00},    // copy of 0
        {GXclear, 0x0F, 0x12, 0x88, 0xFFFFFFF0}, // and with ~planemask, all planes
        {GXset, 0xFF, 0x12, 0xCC, 0xFFFFFFFF},
        {GXnand, 0xFF, 0x12, 0xDD, 0xFFFFFFED}, // orReverse of ~pixel
    };
    for (const auto &c : cases) {
        board->clearWrites();
        // -1 matches no function and lies below the pattern range, so each case loads its
        // operation without a pattern reset. Otherwise a case that reduces to its predecessor's
        // function would write no operation after the log was cleared.
        nvModule.currentRop = -1;
        nvDrawSolidBox(&window, 1, &box, c.alu, c.planemask, c.pixel);
        EXPECT_EQ(lastWrite(*board, Space::Mmio, kRopObj + 0x300), c.rop3) << c.alu;
        EXPECT_EQ(lastWrite(*board, Space::Mmio, kBitmapObj + 0x3FC), c.colour) << c.alu;
    }
}

TEST_F(FillProtocol, RopIsLoadedOnceAndPatternsAreMadeSolidFirst)
{
    start(8);
    BoxRec box{1, 1, 5, 5};
    nvDrawSolidBox(&window, 1, &box, GXxor, 0xFF, 3);
    nvDrawSolidBox(&window, 1, &box, GXxor, 0xFF, 3);
    EXPECT_EQ(countWrites(*board, kRopObj + 0x300), 1);
    // Leaves 16 + 3 = 19 as the current operation. The copy that follows is function 3, so it
    // counts as a change, and 19 being in the pattern range brings the reset.
    RivaSetRopPattern(screen, GXcopy);
    board->clearWrites();
    nvDrawSolidBox(&window, 1, &box, GXcopy, 0xFF, 3);
    const long pattern = positionOf(*board, mmio(kPattObj + 0x318, 0xFFFFFFFF));
    // Must stop the test: with a negative position for a missing write, the order check below
    // could pass without any reset.
    ASSERT_GE(pattern, 0) << "the pattern is reset to all ones";
    EXPECT_GT(positionOf(*board, mmio(kRopObj + 0x300, 0xCC)), pattern);
}

// A pattern function draws the engine's 8 x 8 pattern through the function
// onto the screen, as the kit's software draws an opaque 8 x 8 stipple.
TEST_F(FillProtocol, PatternFunctionsCombineThePatternWithTheScreen)
{
    start(8);
    const uint32_t bits[2] = {0x8142A55A, 0x3CC30FF0}, colours[2] = {0x3C, 0xA6};
    uint8_t rows[8];
    // Row 0 is the lowest byte of the first word: 0x8142A55A gives rows 0x5A, 0xA5, 0x42, 0x81,
    // and the second word gives rows 4 to 7 in the same way.
    for (int row = 0; row < 8; ++row) rows[row] = static_cast<uint8_t>(bits[row / 4] >> (8 * (row % 4)));
    ddxBitmapRec stipple{rows, 8, 8, 1};
    for (int alu = 0; alu < 16; ++alu) {
        SCOPED_TRACE(alu);
        // Boxes start 60 apart and are 21 wide, so they never overlap. Their left edges fall
        // alternately on 4 and 0 modulo 8, and neither side is a multiple of 8, so the pattern's
        // alignment to the screen is tested too.
        BoxRec box{static_cast<int16_t>(4 + alu * 60), 3, static_cast<int16_t>(4 + alu * 60 + 21), 40};
        RivaSetPattern(screen, colours[0], colours[1], bits[0], bits[1]);
        RivaSetRopPattern(screen, alu);
        // The pattern operations combine only pattern and destination, so the colour 0x55 must not
        // show in the result.
        nvColourRect(hw, 0x55, box.x1, box.y1, box.x2 - box.x1, box.y2 - box.y1);
        // nvColourRect only queues its words; unlike the box fills it does not wait for the engine
        // itself.
        nvWaitIdle(hw);
        // The colours go in the opposite order to RivaSetPattern, colour 1 before colour 0.
        emulDrawStippledBox(&pixmap, 1, &box, alu, 0xFF, colours[1], colours[0], 1, &stipple, 0, 0);
    }
    expectScreenIsReference();
}

// A mode set resets the engine, its raster operation with it: the second xor
// must load its operation again.
TEST_F(FillProtocol, ModeSetBetweenTwoXorFills)
{
    start(8);
    BoxRec box{10, 5, 300, 50};
    for (int pass = 0; pass < 2; ++pass) {
        if (pass) nvSetGraphics(screen, &info->mode);
        nvDrawSolidBox(&window, 1, &box, GXxor, 0xFF, 0x5A);
        dfbDrawSolidBox(&pixmap, 1, &box, GXxor, 0xFF, 0x5A);
    }
    // Two xors with 0x5A cancel out in the reference, so a second pass drawn with any other
    // operation would show.
    expectScreenIsReference();
    EXPECT_EQ(countWrites(*board, kRopObj + 0x300), 2);
}

TEST_F(FillProtocol, NothingIsDrawnWithoutPlanes)
{
    start(32);
    BoxRec box{0, 0, 8, 8};
    nvDrawSolidBox(&window, 1, &box, GXcopy, 0, 0x123456);
    // The return for an empty mask comes before the function is reduced, so neither the engine nor
    // the software fill is asked to draw.
    EXPECT_TRUE(board->writes().empty());
    expectScreenIsReference();
}

TEST_F(FillProtocol, EveryOperationWaitsForTheEngine)
{
    start(8);
    BoxRec box{0, 0, 8, 8};
    DDXPointRec from{20, 20};
    board->scriptEngineBusy(3);
    nvDrawSolidBox(&window, 1, &box, GXcopy, 0xFF, 1);
    // Zero means that the fill polled through all three busy answers before it returned.
    EXPECT_EQ(board->busyReadsLeft(), 0);
    board->scriptEngineBusy(3);
    // The null GC is acceptable because a full plane mask keeps the copy on the engine; only the
    // software path passes the GC on.
    nvCopyArea(&window, &window, nullptr, 1, &from, &box, GXcopy, 0xFF);
    EXPECT_EQ(board->busyReadsLeft(), 0);
}

// An engine that never reports idle, or a FIFO that never has room: every
// wait gives up after a bounded number of polls, the first time with a message,
// and later waits do not poll again until a mode set has reset the engine.
TEST_F(FillProtocol, WaitsForAStalledEngineAreBounded)
{
    const std::string stalled = "NVidia: the graphics engine does not answer; drawing goes on without waiting for it\n";
    for (bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "FIFO never has room" : "engine never idle");
        start(8);
        BoxRec box{0, 0, 8, 8};
        constexpr int kForever = 1 << 30;
        if (fifo) {
            // Without this the remembered free count could cover the words, and the free-space
            // register would not be read.
            hw->fifoFree = 0;
            // 1 << 21 answers outlast the limit of 1 << 18 polls, so the wait ends by its own
            // limit and not because the script ran dry.
            board->scriptFifoFree(std::vector<uint16_t>(1 << 21, 0));
        } else {
            board->scriptEngineBusy(kForever);
        }
        nvDrawSolidBox(&window, 1, &box, GXcopy, 0xFF, 1);
        // One message although a fill waits several times: the first wait to run out marks the
        // engine stalled, and the later ones give up before reading anything.
        EXPECT_EQ(kithost::errorLog(), std::vector<std::string>{stalled});
        const size_t reads = board->fifoFreeReads().size();
        const int busyLeft = board->busyReadsLeft();
        nvDrawSolidBox(&window, 1, &box, GXcopy, 0xFF, 2);
        EXPECT_EQ(kithost::errorLog().size(), 1u) << "reported once";
        EXPECT_EQ(board->fifoFreeReads().size(), reads) << "no polling once stalled";
        // The stall is checked before the status is read, so not one busy answer may be used up.
        EXPECT_EQ(board->busyReadsLeft(), busyLeft);

        board->scriptFifoFree({});
        board->scriptEngineBusy(0);
        nvSetGraphics(screen, &info->mode);
        board->takeMisuse(); // the stalled FIFO's overruns
        board->scriptEngineBusy(3);
        nvDrawSolidBox(&window, 1, &box, GXcopy, 0xFF, 3);
        EXPECT_EQ(board->busyReadsLeft(), 0) << "after a mode set the engine is waited for again";
    }
}

TEST_F(FillProtocol, FillsReturnWithTheBoardsDecodingOff)
{
    start(8);
    BoxRec box{0, 0, 8, 8};
    // Offset 4 of PCI configuration space is the command register; writing 0 turns off the board's
    // memory and I/O decoding.
    PCIWriteConfig(info->pciHandle, 4, 0);
    nvDrawSolidBox(&window, 1, &box, GXxor, 0xFF, 1);
    EXPECT_EQ(kithost::errorLog().size(), 1u);
    // The fill still sends its words to a board that does not decode them, so here misuse is
    // expected.
    EXPECT_FALSE(board->takeMisuse().empty());
}

// from[i] is the source corner of to[i], so both lists need the same length; the size comes from
// the destination box alone.
struct CopyCase {
    const char *name;
    int bpp, alu;
    uint32_t planemask;
    std::vector<DDXPointRec> from;
    std::vector<BoxRec> to;
    bool engine;
};

void PrintTo(const CopyCase &c, std::ostream *os) { *os << c.name; }

class Copies : public AcceleratedScreen, public testing::WithParamInterface<CopyCase> {};

TEST_P(Copies, MatchTheSoftwareCopy)
{
    // A copy, because the copy functions take pointers to non-const points and boxes while the
    // parameter is const.
    CopyCase c = GetParam();
    start(c.bpp);
    nvCopyArea(&window, &window, nullptr, static_cast<int>(c.to.size()), c.from.data(), c.to.data(), c.alu, c.planemask);
    emulCopyArea(&pixmap, &pixmap, nullptr, static_cast<int>(c.to.size()), c.from.data(), c.to.data(), c.alu,
                 c.planemask);
    expectScreenIsReference();
    long drawn = 0;
    // Uses the driver's own rule that both sides must be positive: in empty_boxes_skipped one box
    // is 0 wide, another is -5 high, and one remains.
    for (const BoxRec &b : c.to) drawn += b.x2 > b.x1 && b.y2 > b.y1;
    EXPECT_EQ(countWrites(*board, kBltObj + 0x308), c.engine ? drawn : 0);
    if (!c.engine) {
        EXPECT_EQ(fifoWrites(*board), 0);
    }
    expectNoMisuse();
}

// Source and destination share one surface, so down_right, up_left and same_row_right overlap in
// different directions and would smear if copied in the wrong order. The mask 0xFFFFFF counts as
// all planes at 32 bits per pixel, while 0xFFFEFF lacks plane 8 and goes to the software.
INSTANTIATE_TEST_SUITE_P(Cases, Copies, testing::Values(
    CopyCase{"apart_8", 8, GXcopy, 0xFF, {{0, 0}}, {{300, 30, 340, 58}}, true},
    CopyCase{"apart_32", 32, GXcopy, 0xFFFFFFFF, {{0, 0}}, {{300, 30, 340, 58}}, true},
    CopyCase{"down_right", 8, GXcopy, 0xFF, {{4, 4}}, {{6, 7, 300, 50}}, true},
    CopyCase{"up_left", 32, GXcopy, 0xFFFFFF, {{6, 7}}, {{4, 4, 200, 40}}, true},
    CopyCase{"same_row_right", 8, GXcopy, 0xFF, {{2, 3}}, {{5, 3, 400, 9}}, true},
    CopyCase{"two_boxes", 8, GXcopy, 0xFF, {{0, 0}, {100, 10}}, {{500, 0, 520, 10}, {600, 20, 650, 30}}, true},
    CopyCase{"xor", 32, GXxor, 0xFFFFFFFF, {{10, 10}}, {{40, 20, 90, 60}}, true},
    CopyCase{"empty_boxes_skipped", 8, GXcopy, 0xFF, {{0, 0}, {0, 0}, {1, 1}}, {{10, 10, 10, 20}, {10, 10, 20, 5}, {30, 30, 35, 35}}, true},
    CopyCase{"one_plane_kept_8", 8, GXcopy, 0x7F, {{0, 0}}, {{30, 30, 60, 50}}, false},
    CopyCase{"one_plane_kept_32", 32, GXcopy, 0xFFFEFF, {{0, 0}}, {{30, 30, 60, 50}}, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FillProtocol, BlitsSendSourceDestinationAndSize)
{
    start(8);
    DDXPointRec from{7, 3};
    BoxRec to{20, 30, 25, 32};
    nvCopyArea(&window, &window, nullptr, 1, &from, &to, GXcopy, 0xFF);
    // Blits carry y and height in the upper half, the reverse of the rectangle words. The size is
    // 25 - 20 = 5 by 32 - 30 = 2.
    const std::vector<RegWrite> blit = {mmio(kBltObj + 0x300, 3u << 16 | 7), mmio(kBltObj + 0x304, 30u << 16 | 20),
                                        mmio(kBltObj + 0x308, 2u << 16 | 5)};
    const auto &log = board->writes();
    // Only the tail is compared, since the raster operation may be loaded before the blit; the
    // closing wait only reads, so the blit's words stay last.
    EXPECT_EQ(std::vector<RegWrite>(log.end() - 3, log.end()), blit);
}

// The GC's reduced fill, as the kit's per-GC record holds it.
TEST_F(FillProtocol, GCFillsMatchTheKitsHooks)
{
    start(32);
    kithost::GC gc(&window);
    gc->alu = GXxor;
    gc->fgPixel = 0x00FF8040;
    // Must follow the changes to alu and fgPixel: the fills read the reduced function and pixel
    // from the GC's private record, not these fields.
    gc.validate(GCFunction | GCForeground);
    BoxRec boxes[] = {{2, 2, 30, 12}, {5, 5, 5, 9}, {40, 20, 50, 40}};
    DDXPointRec spans[] = {{3, 40}, {100, 41}, {7, 42}};
    int widths[] = {20, 0, 300};
    nvSolidFillBox(&window, gc.get(), 3, boxes);
    nvSolidFillSpan(&window, gc.get(), 3, spans, widths);
    EXPECT_EQ(countWrites(*board, kBitmapObj + 0x404), 2 + 3) << "empty boxes are skipped, spans never";
    emulFillBox(&pixmap, gc.get(), 3, boxes);
    emulFillSpan(&pixmap, gc.get(), 3, spans, widths);
    expectScreenIsReference();
    expectNoMisuse();
}

} // namespace
