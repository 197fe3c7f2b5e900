// The kit's lines and arcs: zero-width lines in the GC's dashes, wide lines
// with their caps and joins, and arcs thin, wide and filled.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

#include "kit_gc.h"
#include "kit_shapes.h"

using namespace kitdraw;

namespace {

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
