// The kit's GC operations: drawable-relative requests turned into clipped
// software drawing in screen coordinates.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

#include "kit_host.h"
#include "kit_surface.h"

using namespace kitdraw;

namespace {

constexpr int CoordModeOrigin = 0, CoordModePrevious = 1;
constexpr int XYBitmap = 0, XYPixmap = 1, ZPixmap = 2;

// All a box can hold: the clip of a GC without one.
constexpr BoxRec kEverywhere{INT16_MIN, INT16_MIN, INT16_MAX, INT16_MAX};

struct Origin {
    int x, y;
};
Origin originOf(DrawablePtr d) { return {d->x, d->y}; }

bool intersect(const BoxRec &a, const BoxRec &b, BoxRec *out)
{
    *out = {std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
    return out->x1 < out->x2 && out->y1 < out->y2;
}

// A coordinate held to what a box can hold.
int16_t coordinate(int v) { return static_cast<int16_t>(std::clamp<int>(v, INT16_MIN, INT16_MAX)); }

BoxRec boxAt(int x, int y, int w, int h)
{
    return {coordinate(x), coordinate(y), coordinate(x + w), coordinate(y + h)};
}

// The drawable's box at its origin: drawing never goes outside it, whatever
// the GC's clip (or want of one), so that no request writes beyond the window
// or pixmap it names.
BoxRec boundsOf(DrawablePtr d) { return boxAt(d->x, d->y, d->width, d->height); }

// The clip boxes of the GC (its extents when the region has no list) within
// the drawable.
std::vector<BoxRec> clipBoxes(DrawablePtr dst, GCPtr gc)
{
    const RegionRec *r = gc->pCompositeClip;
    const std::vector<BoxRec> clip = !r         ? std::vector<BoxRec>{kEverywhere}
                                     : r->rects ? std::vector<BoxRec>(r->rects, r->rects + r->numRects)
                                                : std::vector<BoxRec>{r->extents};
    const BoxRec bounds = boundsOf(dst);
    std::vector<BoxRec> inside;
    for (const BoxRec &box : clip) {
        BoxRec piece;
        if (intersect(box, bounds, &piece)) inside.push_back(piece);
    }
    return inside;
}

// The box all of a request's drawing falls in: the extents of the GC's clip
// within the drawable; empty when nothing can be drawn.
BoxRec limitsOf(DrawablePtr dst, GCPtr gc)
{
    BoxRec limits;
    return intersect(gc->pCompositeClip ? gc->pCompositeClip->extents : kEverywhere, boundsOf(dst), &limits)
               ? limits
               : BoxRec{0, 0, 0, 0};
}

// Screen boxes in one pixel, through the GC's function and clip and within the
// drawable, drawn by the drawable's solid box operation.
void fillClipped(DrawablePtr dst, GCPtr gc, const std::vector<BoxRec> &boxes, uint32_t pixel)
{
    const std::vector<BoxRec> clips = clipBoxes(dst, gc);
    std::vector<BoxRec> pieces;
    for (const BoxRec &box : boxes)
        for (const BoxRec &clip : clips) {
            BoxRec piece;
            if (intersect(box, clip, &piece)) pieces.push_back(piece);
        }
    if (!pieces.empty())
        drawOpsOf(dst).DrawSolidBox(dst, static_cast<int>(pieces.size()), pieces.data(), gc->alu, gc->planemask,
                                    pixel);
}

// Drawable-relative points made absolute, following the previous point in CoordModePrevious.
std::vector<DDXPointRec> absolutePoints(DrawablePtr dst, int mode, int n, const DDXPointRec *points)
{
    std::vector<DDXPointRec> out(static_cast<size_t>(std::max(n, 0)));
    Origin o = originOf(dst);
    for (int i = 0; i < n; ++i) {
        int x = points[i].x, y = points[i].y;
        if (mode == CoordModePrevious && i > 0) { x += out[i - 1].x - o.x; y += out[i - 1].y - o.y; }
        out[i] = {static_cast<int16_t>(x + o.x), static_cast<int16_t>(y + o.y)};
    }
    return out;
}

// A zero-width line in the GC's style; dashes continue from `step`, which is advanced.
void strokeLine(DrawablePtr dst, GCPtr gc, int x1, int y1, int x2, int y2, bool dashed, int *step)
{
    if (!dashed || !gc->dashes || gc->numDashes <= 0) {
        emulDrawSolidLine(dst, gc->pCompositeClip, gc->alu, gc->planemask, gc->fgPixel, x1, y1, x2, y2);
    } else {
        emulDrawDashedLine(dst, gc->pCompositeClip, gc->alu, gc->planemask, gc->fgPixel, gc->bgPixel,
                           gc->lineStyle == LineDoubleDash, gc->dashes, gc->numDashes, gc->dashOffset + *step, x1, y1,
                           x2, y2);
    }
    *step += std::max(std::abs(x2 - x1), std::abs(y2 - y1));
}

void polyline(DrawablePtr dst, GCPtr gc, int mode, int n, DDXPointPtr points, bool dashed)
{
    std::vector<DDXPointRec> p = absolutePoints(dst, mode, n, points);
    int step = 0;
    for (size_t i = 1; i < p.size(); ++i) strokeLine(dst, gc, p[i - 1].x, p[i - 1].y, p[i].x, p[i].y, dashed, &step);
}

void segments(DrawablePtr dst, GCPtr gc, int n, const xSegment *segs, bool dashed)
{
    Origin o = originOf(dst);
    for (int i = 0; i < n; ++i) {
        int step = 0;
        strokeLine(dst, gc, segs[i].x1 + o.x, segs[i].y1 + o.y, segs[i].x2 + o.x, segs[i].y2 + o.y, dashed, &step);
    }
}

CharInfoPtr glyphOf(FontPtr font, uint32_t code)
{
    if (!font || !font->glyphs || code < font->firstCode || code - font->firstCode >= font->numCodes) return nullptr;
    return font->glyphs[code - font->firstCode];
}

// The font's glyphs for the codes; codes without a glyph are left out.
template <typename Code>
std::vector<CharInfoPtr> glyphsOf(FontPtr font, int n, const Code *codes)
{
    std::vector<CharInfoPtr> glyphs;
    for (int i = 0; i < n; ++i) {
        uint32_t code = sizeof(Code) == 1 ? static_cast<uint8_t>(codes[i]) : static_cast<uint32_t>(codes[i]);
        if (CharInfoPtr glyph = glyphOf(font, code)) glyphs.push_back(glyph);
    }
    return glyphs;
}

using GlyphBlt = void (*)(DrawablePtr, GCPtr, int, int, unsigned int, CharInfoPtr *, void *);

// Draws the codes' glyphs through the GC's glyph operation (or the kit's);
// returns the x after the last glyph.
template <typename Code>
int drawText(DrawablePtr dst, GCPtr gc, int x, int y, int n, const Code *codes, bool image)
{
    std::vector<CharInfoPtr> glyphs = glyphsOf(gc->font, n, codes);
    GlyphBlt own = gc->ops ? (image ? gc->ops->ImageGlyphBlt : gc->ops->PolyGlyphBlt) : nullptr;
    GlyphBlt draw = own ? own : image ? miImageGlyphBlt : miPolyGlyphBlt;
    draw(dst, gc, x, y, static_cast<unsigned>(glyphs.size()), glyphs.data(), nullptr);
    for (CharInfoPtr glyph : glyphs) x += glyph->metrics.characterWidth;
    return x;
}

uint32_t glyphWidth(const CharInfoRec &glyph)
{
    int width = glyph.metrics.rightSideBearing - glyph.metrics.leftSideBearing;
    return width > 0 ? static_cast<uint32_t>(width) : 0;
}

bool glyphBit(const CharInfoRec &glyph, int row, int column)
{
    uint32_t wordsPerRow = (glyphWidth(glyph) + 31) / 32;
    return (glyph.bits[row * wordsPerRow + column / 32] >> (column % 32)) & 1;
}

// Draws the set bits of each glyph at a running x from (x0, y0) in screen coordinates.
void drawGlyphs(DrawablePtr dst, GCPtr gc, int x0, int y0, unsigned int n, CharInfoPtr *glyphs, int alu)
{
    Surface s = surfaceOf(dst);
    for (unsigned int i = 0; i < n; ++i) {
        const CharInfoRec &glyph = *glyphs[i];
        const xCharInfo &m = glyph.metrics;
        for (int row = 0; glyph.bits && row < m.ascent + m.descent; ++row)
            for (int column = 0; column < static_cast<int>(glyphWidth(glyph)); ++column) {
                int x = x0 + m.leftSideBearing + column, y = y0 - m.ascent + row;
                if (glyphBit(glyph, row, column) && clipContains(gc->pCompositeClip, x, y))
                    drawPixel(s, x, y, alu, gc->planemask, gc->fgPixel);
            }
        x0 += m.characterWidth;
    }
}

// Rows of an image are padded to 32 bits.
int paddedBytes(int pixels, int bitsPerPixel) { return (pixels * bitsPerPixel + 31) / 32 * 4; }

// ---- Shapes ----
//
// Coordinates name pixel centres, and a shape draws the pixels whose centres
// lie inside it. A centre on the boundary belongs to the shape when the inside
// lies immediately to its right or, where the boundary runs horizontally,
// immediately below: shapes that share an edge then share no pixel and leave
// none out between them. The pixels of a shape's pieces are gathered by
// scanline before any is drawn, so each is drawn once.

// Exact on the half pixels that arcs and lines of screen size work in.
using Real = long double;

struct Point {
    Real x, y;
};
Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point operator*(Point a, Real k) { return {a.x * k, a.y * k}; }

int toInt(Real v)
{
    constexpr Real limit = std::numeric_limits<int>::max() / 2;
    return static_cast<int>(std::clamp(v, -limit, limit));
}

int nearest(Real v) { return toInt(std::floor(v + 0.5L)); }

// The pixels [x1, x2) of one scanline.
struct Span {
    int x1, x2;
};
using Spans = std::vector<Span>; // in order, neither overlapping nor touching

// The union of spans in any order.
Spans unite(Spans spans, const Spans &more = {})
{
    spans.insert(spans.end(), more.begin(), more.end());
    std::sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.x1 < b.x1; });
    Spans out;
    for (const Span &s : spans) {
        if (s.x1 >= s.x2) continue;
        if (!out.empty() && s.x1 <= out.back().x2) out.back().x2 = std::max(out.back().x2, s.x2);
        else out.push_back(s);
    }
    return out;
}

Spans subtract(const Spans &from, const Spans &cut)
{
    Spans out;
    for (const Span &s : from) {
        int x = s.x1;
        for (const Span &c : cut) {
            if (c.x2 <= x) continue;
            if (c.x1 >= s.x2) break;
            if (c.x1 > x) out.push_back({x, c.x1});
            x = std::max(x, c.x2);
        }
        if (x < s.x2) out.push_back({x, s.x2});
    }
    return out;
}

// Whether a pixel centre belongs to the shape f < 0 where f, rising along
// (fx, fy), has the value `f`.
bool belongs(Real f, Real fx, Real fy) { return f < 0 || (f == 0 && (fx < 0 || (fx == 0 && fy < 0))); }

// The integers of [lo, hi) for which `holds` is true, when they make one run.
template <typename Holds>
Spans run(int lo, int hi, Holds holds)
{
    while (lo < hi && !holds(lo)) ++lo;
    while (hi > lo && !holds(hi - 1)) --hi;
    return lo < hi ? Spans{{lo, hi}} : Spans{};
}

// The pixels of a request's shapes by scanline, on the rows its drawing can reach.
class Area {
public:
    Area(DrawablePtr dst, GCPtr gc) : limits_(limitsOf(dst, gc)) {}

    // Adds row(y) on each row y with top <= y < bottom.
    template <typename Row>
    void scan(Real top, Real bottom, Row row)
    {
        for (int y = std::max<int>(limits_.y1, toInt(std::ceil(top))); y < limits_.y2 && y < bottom; ++y) {
            Spans spans = row(y);
            if (!spans.empty()) rows_[y] = unite(std::move(rows_[y]), spans);
        }
    }
    void remove(const Area &other)
    {
        for (const auto &[y, spans] : other.rows_)
            if (auto row = rows_.find(y); row != rows_.end()) row->second = subtract(row->second, spans);
    }
    void fill(DrawablePtr dst, GCPtr gc, uint32_t pixel) const
    {
        std::vector<BoxRec> boxes;
        for (const auto &[y, spans] : rows_)
            for (const Span &s : spans) boxes.push_back(boxAt(s.x1, y, s.x2 - s.x1, 1));
        fillClipped(dst, gc, boxes, pixel);
    }

private:
    BoxRec limits_;
    std::map<int, Spans> rows_;
};

// Even-odd scan conversion of a polygon.
void addPolygon(Area &area, const std::vector<Point> &p)
{
    if (p.size() < 3) return;
    auto [low, high] = std::minmax_element(p.begin(), p.end(), [](const Point &a, const Point &b) { return a.y < b.y; });
    area.scan(low->y, high->y, [&](int y) {
        std::vector<Real> crossings;
        for (size_t i = 0; i < p.size(); ++i) {
            // Each edge taken downwards, so that polygons sharing it agree on where it crosses a row.
            Point a = p[i], b = p[(i + 1) % p.size()];
            if (a.y > b.y) std::swap(a, b);
            if (a.y <= y && y < b.y) crossings.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(crossings.begin(), crossings.end());
        Spans spans;
        for (size_t i = 0; i + 1 < crossings.size(); i += 2)
            spans.push_back({toInt(std::ceil(crossings[i])), toInt(std::ceil(crossings[i + 1]))});
        return spans;
    });
}

// An ellipse by its centre and half axes.
struct Ellipse {
    Point c;
    Real a, b;

    bool holds(int x, int y) const
    {
        const Real u = x - c.x, v = y - c.y;
        return belongs(u * u * b * b + v * v * a * a - a * a * b * b, u, v);
    }
    Spans row(int y) const
    {
        const Real v = y - c.y;
        if (a <= 0 || b <= 0 || std::fabs(v) > b) return {};
        const Real half = a * std::sqrt(std::max<Real>(0, 1 - v * v / (b * b)));
        return run(toInt(std::floor(c.x - half)) - 1, toInt(std::ceil(c.x + half)) + 1,
                   [&](int x) { return holds(x, y); });
    }
};

void addEllipse(Area &area, const Ellipse &e)
{
    area.scan(e.c.y - e.b, e.c.y + e.b, [&](int y) { return e.row(y); });
}

// The points a x + b y + c < 0.
struct HalfPlane {
    Real a, b, c;

    Real value(Real x, Real y) const { return a * x + b * y + c; }
    // The pixels of the spans of row y inside the half-plane.
    Spans cut(int y, const Spans &spans) const
    {
        Spans out;
        for (const Span &s : spans) {
            int lo = s.x1, hi = s.x2;
            if (a != 0) { // the search starts next to where the edge crosses the row
                const int edge = toInt(-(b * y + c) / a);
                if (a > 0) hi = std::clamp(edge + 2, lo, hi);
                else lo = std::clamp(edge - 1, lo, hi);
            }
            for (const Span &part : run(lo, hi, [&](int x) { return belongs(value(x, y), a, b); })) out.push_back(part);
        }
        return out;
    }
};

// The screen's points to the right of the line through `through` along `d`,
// both given as angles see them: from the centre `c`, with y up. The points to
// the right of a line along -d are exactly the others.
HalfPlane rightOf(Point c, Point through, Point d)
{
    return {-d.y, -d.x, d.x * (c.y - through.y) + d.y * (c.x + through.x)};
}

// The direction of an angle in 64ths of a degree, counter-clockwise from 3
// o'clock with y up; exact at the quarter turns, where arcs are most often cut.
Point direction(int angle)
{
    static const Point quarters[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    angle = wrap(angle, 360 * 64);
    if (angle % (90 * 64) == 0) return quarters[angle / (90 * 64)];
    const Real radians = angle * std::numbers::pi_v<Real> / (180 * 64);
    return {std::cos(radians), std::sin(radians)};
}

// The points seen from a centre at the angles from a start through an extent
// counter-clockwise, less than a full turn: inside both half-planes through
// the centre for an extent of at most half a turn, inside either for more.
struct Wedge {
    HalfPlane first, second;
    bool convex;

    Spans cut(int y, const Spans &spans) const
    {
        return convex ? second.cut(y, first.cut(y, spans)) : unite(first.cut(y, spans), second.cut(y, spans));
    }
    // Whether a point is inside or on the edges.
    bool holds(Real x, Real y) const
    {
        const bool inFirst = first.value(x, y) <= 0, inSecond = second.value(x, y) <= 0;
        return convex ? inFirst && inSecond : inFirst || inSecond;
    }
};

// An arc in screen coordinates: the ellipse inscribed in [x, x + w] x [y, y + h]
// between the geometric angles from `start` through `extent` (counter-clockwise,
// at most a full turn).
struct Arc {
    int x, y, w, h;
    int start, extent;

    Point centre() const { return {x + w / 2.0L, y + h / 2.0L}; }
    Real a() const { return w / 2.0L; }
    Real b() const { return h / 2.0L; }
    bool full() const { return extent >= 360 * 64; }
    Wedge wedge() const
    {
        const Point from = direction(start), to = direction(start + extent);
        return {rightOf(centre(), {0, 0}, {-from.x, -from.y}), rightOf(centre(), {0, 0}, to), extent <= 180 * 64};
    }
    // The point of the ellipse at an angle, from the centre with y up.
    Point at(int angle) const
    {
        const Point d = direction(angle);
        const Real across = std::hypot(d.x * b(), d.y * a());
        return across > 0 ? d * (a() * b() / across) : Point{0, 0};
    }
    // The side of the chord between the arc's ends that holds the arc.
    HalfPlane chord() const
    {
        const Point from = at(start), to = at(start + extent);
        return rightOf(centre(), from, to - from);
    }
};

// A drawable-relative arc request; none for an arc of no extent.
std::optional<Arc> arcOf(DrawablePtr dst, const xArc &arc)
{
    if (arc.angle2 == 0) return std::nullopt;
    int start = arc.angle1, extent = arc.angle2;
    if (extent < 0) { start += extent; extent = -extent; }
    return Arc{arc.x + dst->x, arc.y + dst->y, arc.width, arc.height, start, std::min(extent, 360 * 64)};
}

void addFilledArc(Area &area, const Arc &arc, int mode)
{
    const Ellipse ellipse{arc.centre(), arc.a(), arc.b()};
    const Wedge wedge = arc.wedge();
    const HalfPlane chord = arc.chord();
    area.scan(ellipse.c.y - ellipse.b, ellipse.c.y + ellipse.b, [&](int y) {
        Spans spans = ellipse.row(y);
        if (arc.full()) return spans;
        return mode == ArcChord ? chord.cut(y, spans) : wedge.cut(y, spans);
    });
}

// A wide arc: the band between the ellipses half the width outside and inside
// the arc's (for a circle, the points within half the width of it), cut at
// the radii of the arc's ends.
void addWideArc(Area &area, const Arc &arc, Real half)
{
    const Ellipse outer{arc.centre(), arc.a() + half, arc.b() + half}, inner{arc.centre(), arc.a() - half, arc.b() - half};
    const Wedge wedge = arc.wedge();
    area.scan(outer.c.y - outer.b, outer.c.y + outer.b, [&](int y) {
        Spans spans = subtract(outer.row(y), inner.row(y));
        return arc.full() ? spans : wedge.cut(y, spans);
    });
}

// The pixels of a one pixel thin arc: the ellipse's nearest pixel in each
// column where it runs flatter than 45 degrees and in each row elsewhere, the
// other quarters mirrored from the first so that the curve is symmetric, gaps
// closed by lines in order around it; of those, the ones at the arc's angles.
std::vector<DDXPointRec> zeroArcPoints(const Arc &arc, const BoxRec &limits)
{
    using Pixel = std::pair<int, int>;
    const Point c = arc.centre();
    const Real a = arc.a(), b = arc.b();
    std::vector<Pixel> quarter; // from the top to the right end
    if (arc.w == 0 && arc.h == 0) {
        quarter.push_back({arc.x, arc.y});
    } else {
        const Real norm = std::hypot(a, b), steepU = a * a / norm, steepV = b * b / norm;
        for (int x = toInt(std::ceil(c.x)); x <= c.x + steepU; ++x) {
            const Real u = x - c.x;
            quarter.push_back({x, nearest(c.y - (a == 0 ? b : b * std::sqrt(std::max<Real>(0, 1 - u * u / (a * a)))))});
        }
        for (int y = toInt(std::ceil(c.y - steepV)); y <= c.y; ++y) {
            const Real v = c.y - y;
            quarter.push_back({nearest(c.x + (b == 0 ? a : a * std::sqrt(std::max<Real>(0, 1 - v * v / (b * b))))), y});
        }
    }
    const int twiceX = 2 * arc.x + arc.w, twiceY = 2 * arc.y + arc.h;
    std::vector<Pixel> around(quarter);
    for (auto p = quarter.rbegin(); p != quarter.rend(); ++p) around.push_back({p->first, twiceY - p->second});
    for (const Pixel &p : quarter) around.push_back({twiceX - p.first, twiceY - p.second});
    for (auto p = quarter.rbegin(); p != quarter.rend(); ++p) around.push_back({twiceX - p->first, p->second});

    const Wedge wedge = arc.wedge();
    std::vector<Pixel> pixels;
    for (size_t i = 0; i < around.size(); ++i) {
        const Pixel &from = around[i], &to = around[(i + 1) % around.size()];
        walkLine(from.first, from.second, to.first, to.second, [&](int x, int y, int) {
            if (boxContains(limits, x, y) && (arc.full() || wedge.holds(x, y))) pixels.push_back({x, y});
        });
    }
    std::sort(pixels.begin(), pixels.end());
    pixels.erase(std::unique(pixels.begin(), pixels.end()), pixels.end());
    std::vector<DDXPointRec> points;
    for (const auto &[x, y] : pixels) points.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y)});
    return points;
}

// ---- Wide lines ----

struct Pen {
    Real half; // of the line width
    int cap, join;
};

// X's miter limit: joins sharper than about 11 degrees are bevelled.
constexpr Real kMinMiterAngle = 11 * std::numbers::pi_v<Real> / 180;

void addDisc(Area &area, Point p, Real radius) { addEllipse(area, Ellipse{p, radius, radius}); }

// A piece of line from p to q along the unit direction d, with the pen's caps
// at the ends that have them (CapButt and CapNotLast end flat there).
void addPiece(Area &area, Point p, Point q, Point d, const Pen &pen, bool capBefore, bool capAfter)
{
    const bool projecting = pen.cap == CapProjecting;
    const Point side = Point{-d.y, d.x} * pen.half;
    const Point from = p - d * (capBefore && projecting ? pen.half : 0), to = q + d * (capAfter && projecting ? pen.half : 0);
    addPolygon(area, {from + side, to + side, to - side, from - side});
    if (pen.cap != CapRound) return;
    if (capBefore) addDisc(area, p, pen.half);
    if (capAfter) addDisc(area, q, pen.half);
}

// The join at p of a line arriving along d1 and leaving along d2 (unit directions).
void addJoin(Area &area, Point p, Point d1, Point d2, const Pen &pen)
{
    const Real turn = d1.x * d2.y - d1.y * d2.x, along = d1.x * d2.x + d1.y * d2.y;
    if (turn == 0 && along > 0) return; // straight on: the pieces meet flat
    if (pen.join == JoinRound) { addDisc(area, p, pen.half); return; }
    // The outer corners of the two pieces, on the side away from the turn.
    const Real outside = turn > 0 ? -pen.half : pen.half;
    const Point n1{-d1.y, d1.x}, n2{-d2.y, d2.x};
    const Point c1 = p + n1 * outside, c2 = p + n2 * outside;
    const Real angle = std::acos(std::clamp<Real>(-along, -1, 1)); // between the two pieces
    if (pen.join == JoinMiter && angle >= kMinMiterAngle)
        addPolygon(area, {p, c1, p + (n1 + n2) * (outside / (1 + along)), c2});
    else
        addPolygon(area, {p, c1, c2});
}

// The GC's dash list walked along a path from its dash offset; without a
// pattern the whole path is one on dash.
class DashWalk {
public:
    DashWalk(GCPtr gc, bool dashed) : list_(dashed ? gc->dashes : nullptr, gc->numDashes)
    {
        if (!list_.patterned()) return;
        const DashList::Place place = list_.at(gc->dashOffset);
        index_ = place.index;
        left_ = place.left;
    }
    bool on() const { return DashList::on(index_); }
    Real left() const { return left_; } // of the current dash
    void go(Real distance) { left_ -= distance; }
    void next()
    {
        index_ = (index_ + 1) % list_.size();
        left_ = list_.length(index_);
    }

private:
    DashList list_;
    int index_ = 0;
    Real left_ = std::numeric_limits<Real>::infinity();
};

// A wide polyline: pieces of the line width along its segments, joined in the
// GC's join style and capped at its ends; a path that comes back to its first
// point is joined there instead. Dashed, it is cut by the dash list: on/off
// dashes are capped each, double dashes only at the path's ends, their off
// dashes drawn in the background.
void wideLine(DrawablePtr dst, GCPtr gc, int mode, int n, DDXPointPtr points, bool dashed)
{
    if (gc->lineWidth <= 0) { polyline(dst, gc, mode, n, points, dashed); return; }
    std::vector<Point> path;
    for (const DDXPointRec &p : absolutePoints(dst, mode, n, points))
        if (path.empty() || path.back().x != p.x || path.back().y != p.y) path.push_back({Real(p.x), Real(p.y)});
    if (path.empty()) return;

    const Pen pen{gc->lineWidth / 2.0L, gc->capStyle, gc->joinStyle};
    dashed = dashed && gc->lineStyle != LineSolid;
    const bool onOff = dashed && gc->lineStyle == LineOnOffDash, twoColours = dashed && gc->lineStyle == LineDoubleDash;
    const bool closed = path.size() > 2 && path.front().x == path.back().x && path.front().y == path.back().y;
    Area on(dst, gc), off(dst, gc);
    auto areaOf = [&](bool dashOn) { return dashOn ? &on : twoColours ? &off : nullptr; };
    DashWalk dash(gc, dashed);
    Area *const first = areaOf(dash.on());

    if (path.size() == 1 && first) addPiece(*first, path[0], path[0], {1, 0}, pen, true, true);
    auto directionOf = [&](size_t i) {
        const Point d = path[i + 1] - path[i];
        const Real length = std::hypot(d.x, d.y);
        return std::make_pair(Point{d.x / length, d.y / length}, length);
    };
    bool dashBegins = true;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const auto [d, length] = directionOf(i);
        if (Area *area = i > 0 ? areaOf(dash.on()) : nullptr) addJoin(*area, path[i], directionOf(i - 1).first, d, pen);
        auto at = [&](Real t) { return path[i] + (path[i + 1] - path[i]) * (t / length); };
        for (Real t = 0;;) {
            const Real rest = length - t;
            const bool ends = dash.left() <= rest, last = !ends || dash.left() == rest;
            const Real end = last ? length : t + dash.left();
            if (Area *area = areaOf(dash.on())) {
                const bool pathStart = i == 0 && t == 0, pathEnd = i + 2 == path.size() && last;
                addPiece(*area, at(t), at(end), d, pen, pathStart ? !closed : onOff && dashBegins,
                         pathEnd ? !closed : onOff && ends);
            }
            dashBegins = ends;
            if (ends) dash.next();
            else dash.go(rest);
            if (last) break;
            t = end;
        }
    }
    if (closed && first) addJoin(*first, path[0], directionOf(path.size() - 2).first, directionOf(0).first, pen);

    off.remove(on);
    on.fill(dst, gc, gc->fgPixel);
    off.fill(dst, gc, gc->bgPixel);
}

// A path of drawable-relative points in the GC's line width and style.
void styledLine(DrawablePtr dst, GCPtr gc, int n, DDXPointPtr points)
{
    wideLine(dst, gc, CoordModeOrigin, n, points, gc->lineStyle != LineSolid);
}

} // namespace

void pgcFillSpans(DrawablePtr dst, GCPtr gc, int n, DDXPointPtr points, int *widths, int)
{
    Origin o = originOf(dst);
    std::vector<BoxRec> boxes;
    for (int i = 0; i < n; ++i) boxes.push_back(boxAt(points[i].x + o.x, points[i].y + o.y, widths[i], 1));
    fillClipped(dst, gc, boxes, gc->fgPixel);
}

void pgcSetSpans(DrawablePtr dst, GCPtr gc, char *src, DDXPointPtr points, int *widths, int n, int)
{
    Surface s = surfaceOf(dst);
    Origin o = originOf(dst);
    const uint8_t *span = reinterpret_cast<const uint8_t *>(src);
    for (int i = 0; i < n; ++i) {
        for (int c = 0; c < widths[i]; ++c) {
            int x = points[i].x + o.x + c, y = points[i].y + o.y;
            uint32_t pixel = 0;
            std::memcpy(&pixel, span + c * s.bytesPerPixel(), s.bytesPerPixel());
            if (clipContains(gc->pCompositeClip, x, y)) drawPixel(s, x, y, gc->alu, gc->planemask, pixel);
        }
        span += paddedBytes(widths[i], s.bitsPerPixel);
    }
}

// A Z image holds whole pixels; an XY image one bitmap of padded rows per
// plane, the most significant plane first (an XYBitmap's single plane chooses
// between the foreground and the background).
void pgcPutImage(DrawablePtr dst, GCPtr gc, int depth, int x, int y, int w, int h, int leftPad, int format, char *bits)
{
    Surface s = surfaceOf(dst);
    Origin o = originOf(dst);
    if (format != ZPixmap && format != XYBitmap && format != XYPixmap) return;
    const auto *image = reinterpret_cast<const uint8_t *>(bits);
    const int stride = format == ZPixmap ? paddedBytes(w, s.bitsPerPixel) : paddedBytes(w + leftPad, 1);
    const int planes = format == XYPixmap ? depth : 1;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            int px = x + o.x + c, py = y + o.y + r;
            if (!clipContains(gc->pCompositeClip, px, py)) continue;
            uint32_t pixel = 0;
            if (format == ZPixmap) {
                std::memcpy(&pixel, image + r * stride + c * s.bytesPerPixel(), s.bytesPerPixel());
            } else {
                for (int plane = 0; plane < planes; ++plane) {
                    ddxBitmapRec bitmap{image + plane * stride * h, w + leftPad, h, stride};
                    pixel = pixel << 1 | bitmapBit(bitmap, c + leftPad, r);
                }
                if (format == XYBitmap) pixel = pixel ? gc->fgPixel : gc->bgPixel;
            }
            drawPixel(s, px, py, gc->alu, gc->planemask, pixel);
        }
}

namespace {

// Copies the source rectangle onto the destination rectangle, one piece per clip box.
template <typename Copy>
void copyClipped(DrawablePtr src, DrawablePtr dst, GCPtr gc, int srcx, int srcy, int w, int h, int dstx, int dsty,
                 Copy copy)
{
    Origin so = originOf(src), d = originOf(dst);
    BoxRec target = boxAt(dstx + d.x, dsty + d.y, w, h);
    std::vector<BoxRec> pieces;
    for (const BoxRec &clip : clipBoxes(dst, gc)) {
        BoxRec piece;
        if (intersect(target, clip, &piece)) pieces.push_back(piece);
    }
    // Within one surface no piece may overwrite what a later one still reads,
    // so the pieces go against the direction of the move.
    const int dx = target.x1 - (srcx + so.x), dy = target.y1 - (srcy + so.y);
    std::sort(pieces.begin(), pieces.end(), [dx, dy](const BoxRec &a, const BoxRec &b) {
        if (a.y1 != b.y1) return dy > 0 ? a.y1 > b.y1 : a.y1 < b.y1;
        return dx > 0 ? a.x1 > b.x1 : a.x1 < b.x1;
    });
    std::vector<DDXPointRec> sources;
    for (const BoxRec &piece : pieces)
        sources.push_back({static_cast<int16_t>(piece.x1 - dx), static_cast<int16_t>(piece.y1 - dy)});
    copy(static_cast<int>(pieces.size()), sources.data(), pieces.data());
}

} // namespace

// Copies between windows of one screen stay in its frame buffer and go to the
// screen's copy operation; any other copy is done in software.
RegionPtr pgcCopyArea(DrawablePtr src, DrawablePtr dst, GCPtr gc, int srcx, int srcy, int w, int h, int dstx, int dsty)
{
    const bool onScreen = src->type == DRAWABLE_WINDOW && dst->type == DRAWABLE_WINDOW && src->pScreen == dst->pScreen;
    auto copyArea = onScreen ? drawOpsOf(dst).CopyArea : emulCopyArea;
    copyClipped(src, dst, gc, srcx, srcy, w, h, dstx, dsty, [&](int n, DDXPointPtr points, BoxPtr boxes) {
        copyArea(src, dst, gc, n, points, boxes, gc->alu, gc->planemask);
    });
    return nullptr;
}

RegionPtr pgcCopyPlane(DrawablePtr src, DrawablePtr dst, GCPtr gc, int srcx, int srcy, int w, int h, int dstx,
                       int dsty, unsigned long plane)
{
    copyClipped(src, dst, gc, srcx, srcy, w, h, dstx, dsty, [&](int n, DDXPointPtr points, BoxPtr boxes) {
        emulCopyPlane(src, dst, gc, n, points, boxes, gc->alu, gc->planemask, static_cast<uint32_t>(plane));
    });
    return nullptr;
}

void pgcPolyPoint(DrawablePtr dst, GCPtr gc, int mode, int n, DDXPointPtr points)
{
    std::vector<DDXPointRec> p = absolutePoints(dst, mode, n, points);
    emulDrawPoint(dst, gc->pCompositeClip, gc->alu, gc->planemask, gc->fgPixel, n, p.data());
}

void miZeroLine(DrawablePtr dst, GCPtr gc, int mode, int n, DDXPointPtr points) { polyline(dst, gc, mode, n, points, false); }
void pgcLine(DrawablePtr dst, GCPtr gc, int mode, int n, DDXPointPtr points) { polyline(dst, gc, mode, n, points, false); }
void miZeroDashLine(DrawablePtr dst, GCPtr gc, int mode, int n, DDXPointPtr points) { polyline(dst, gc, mode, n, points, true); }
void pgcLineDash(DrawablePtr dst, GCPtr gc, int mode, int n, DDXPointPtr points) { polyline(dst, gc, mode, n, points, true); }
// Each segment is a line of its own: capped at both ends, joined to none, its
// dashes started afresh from the dash offset.
void miPolySegment(DrawablePtr dst, GCPtr gc, int n, xSegment *segs)
{
    for (int i = 0; i < n; ++i) {
        DDXPointRec ends[] = {{segs[i].x1, segs[i].y1}, {segs[i].x2, segs[i].y2}};
        styledLine(dst, gc, 2, ends);
    }
}
void pgcSegment(DrawablePtr dst, GCPtr gc, int n, xSegment *segs) { segments(dst, gc, n, segs, false); }
void pgcSegmentDash(DrawablePtr dst, GCPtr gc, int n, xSegment *segs) { segments(dst, gc, n, segs, true); }

void miWideLine(DrawablePtr dst, GCPtr gc, int mode, int n, DDXPointPtr points) { wideLine(dst, gc, mode, n, points, false); }
void miWideDash(DrawablePtr dst, GCPtr gc, int mode, int n, DDXPointPtr points) { wideLine(dst, gc, mode, n, points, true); }

// Arcs of one request are drawn one by one: where two overlap, their common
// pixels are drawn by each.
void miZeroPolyArc(DrawablePtr dst, GCPtr gc, int n, xArc *arcs)
{
    const BoxRec limits = limitsOf(dst, gc);
    for (int i = 0; i < n; ++i)
        if (std::optional<Arc> arc = arcOf(dst, arcs[i])) {
            std::vector<DDXPointRec> points = zeroArcPoints(*arc, limits);
            emulDrawPoint(dst, gc->pCompositeClip, gc->alu, gc->planemask, gc->fgPixel, static_cast<int>(points.size()),
                          points.data());
        }
}

namespace {

// Each arc's area, as `add` gathers it, filled in the foreground.
template <typename AddArea>
void fillEachArc(DrawablePtr dst, GCPtr gc, int n, const xArc *arcs, AddArea add)
{
    for (int i = 0; i < n; ++i)
        if (std::optional<Arc> arc = arcOf(dst, arcs[i])) {
            Area area(dst, gc);
            add(area, *arc);
            area.fill(dst, gc, gc->fgPixel);
        }
}

} // namespace

void miPolyArc(DrawablePtr dst, GCPtr gc, int n, xArc *arcs)
{
    if (gc->lineWidth <= 0) { miZeroPolyArc(dst, gc, n, arcs); return; }
    fillEachArc(dst, gc, n, arcs, [gc](Area &area, const Arc &arc) { addWideArc(area, arc, gc->lineWidth / 2.0L); });
}

void miPolyFillArc(DrawablePtr dst, GCPtr gc, int n, xArc *arcs)
{
    fillEachArc(dst, gc, n, arcs, [gc](Area &area, const Arc &arc) { addFilledArc(area, arc, gc->arcMode); });
}

// A rectangle's outline is one closed path from its top left corner round
// clockwise: joined at all four corners, capped nowhere.
void miPolyRectangle(DrawablePtr dst, GCPtr gc, int n, xRectangle *rects)
{
    for (int i = 0; i < n; ++i) {
        const xRectangle &r = rects[i];
        int16_t right = static_cast<int16_t>(r.x + r.width), bottom = static_cast<int16_t>(r.y + r.height);
        DDXPointRec outline[5] = {{r.x, r.y}, {right, r.y}, {right, bottom}, {r.x, bottom}, {r.x, r.y}};
        styledLine(dst, gc, 5, outline);
    }
}

void miFillPolygon(DrawablePtr dst, GCPtr gc, int, int mode, int n, DDXPointPtr points)
{
    std::vector<Point> polygon;
    for (const DDXPointRec &p : absolutePoints(dst, mode, n, points)) polygon.push_back({Real(p.x), Real(p.y)});
    Area area(dst, gc);
    addPolygon(area, polygon);
    area.fill(dst, gc, gc->fgPixel);
}

void pgcPolyFillRect(DrawablePtr dst, GCPtr gc, int n, xRectangle *rects)
{
    Origin o = originOf(dst);
    std::vector<BoxRec> boxes;
    for (int i = 0; i < n; ++i) boxes.push_back(boxAt(rects[i].x + o.x, rects[i].y + o.y, rects[i].width, rects[i].height));
    fillClipped(dst, gc, boxes, gc->fgPixel);
}

int miPolyText8(DrawablePtr dst, GCPtr gc, int x, int y, int n, char *chars) { return drawText(dst, gc, x, y, n, chars, false); }
int miPolyText16(DrawablePtr dst, GCPtr gc, int x, int y, int n, uint16_t *chars) { return drawText(dst, gc, x, y, n, chars, false); }
void miImageText8(DrawablePtr dst, GCPtr gc, int x, int y, int n, char *chars) { drawText(dst, gc, x, y, n, chars, true); }
void miImageText16(DrawablePtr dst, GCPtr gc, int x, int y, int n, uint16_t *chars) { drawText(dst, gc, x, y, n, chars, true); }

void miPolyGlyphBlt(DrawablePtr dst, GCPtr gc, int x, int y, unsigned int n, CharInfoPtr *glyphs, void *)
{
    drawGlyphs(dst, gc, x + dst->x, y + dst->y, n, glyphs, gc->alu);
}

// Image text: the background box of the string in the background pixel, then
// the glyphs in the foreground, both as copies whatever the GC's function.
void miImageGlyphBlt(DrawablePtr dst, GCPtr gc, int x, int y, unsigned int n, CharInfoPtr *glyphs, void *)
{
    ExtentInfoRec extents;
    QueryGlyphExtents(gc->font, glyphs, n, &extents);
    int x0 = x + dst->x, y0 = y + dst->y;
    int left = x0 + std::min(0, extents.overallWidth), right = x0 + std::max(0, extents.overallWidth);
    Surface s = surfaceOf(dst);
    for (int py = y0 - extents.fontAscent; py < y0 + extents.fontDescent; ++py)
        for (int px = left; px < right; ++px)
            if (clipContains(gc->pCompositeClip, px, py)) drawPixel(s, px, py, GXcopy, gc->planemask, gc->bgPixel);
    drawGlyphs(dst, gc, x0, y0, n, glyphs, GXcopy);
}

void pgcPolyGlyphBlt(DrawablePtr dst, GCPtr gc, int x, int y, unsigned int n, CharInfoPtr *glyphs, void *base)
{
    miPolyGlyphBlt(dst, gc, x, y, n, glyphs, base);
}

void pgcImageGlyphBlt(DrawablePtr dst, GCPtr gc, int x, int y, unsigned int n, CharInfoPtr *glyphs, void *base)
{
    miImageGlyphBlt(dst, gc, x, y, n, glyphs, base);
}

void pgcPushPixels(GCPtr gc, ddxBitmapPtr bitmap, DrawablePtr dst, int w, int h, int x, int y)
{
    Surface s = surfaceOf(dst);
    Origin o = originOf(dst);
    for (int r = 0; r < std::min(h, bitmap->height); ++r)
        for (int c = 0; c < std::min(w, bitmap->width); ++c) {
            int px = x + o.x + c, py = y + o.y + r;
            if (bitmapBit(*bitmap, c, r) && clipContains(gc->pCompositeClip, px, py))
                drawPixel(s, px, py, gc->alu, gc->planemask, gc->fgPixel);
        }
}

// ---- GCs created by the host ----

namespace kithost {

namespace {

// The X server's generic operations, for GCs of drawables that no driver
// accelerates (pixmaps): what a GC in its default state uses.
GCOps softwareOps = {
    pgcFillSpans,  pgcSetSpans,     pgcPutImage,  pgcCopyArea,      pgcCopyPlane,    pgcPolyPoint,  miZeroLine,
    miPolySegment, miPolyRectangle, miPolyArc,    miFillPolygon,    pgcPolyFillRect, miPolyFillArc, miPolyText8,
    miPolyText16,  miImageText8,    miImageText16, pgcImageGlyphBlt, pgcPolyGlyphBlt, pgcPushPixels, {nullptr, nullptr},
};

} // namespace

GC::GC(DrawablePtr drawable) : drawable_(drawable)
{
    gc_.pScreen = drawable->pScreen;
    gc_.depth = drawable->depth;
    gc_.alu = GXcopy;
    gc_.planemask = ~0u;
    gc_.fgPixel = 0;
    gc_.bgPixel = 1;
    gc_.capStyle = CapButt;
    gc_.joinStyle = JoinMiter;
    gc_.arcMode = ArcPieSlice;
    gc_.devPrivates[pgcGCIndex] = &priv_;
    gc_.ops = drawOpsOf(drawable).gcOps ? drawOpsOf(drawable).gcOps : &softwareOps;
    wholeDrawable_ = {boundsOf(drawable), 0, nullptr};
    gc_.pCompositeClip = &wholeDrawable_;
}

GC::~GC()
{
    if (gc_.privateOps) Xfree(gc_.ops);
}

void GC::validate(unsigned long changes)
{
    priv_.rop = gc_.alu;
    priv_.pixel = gc_.fgPixel;
    if (const auto validateGC = drawOpsOf(drawable_).ValidateGC) validateGC(&gc_, changes, drawable_);
    gc_.serialNumber = drawable_->serialNumber;
}

} // namespace kithost
