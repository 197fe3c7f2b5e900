// Scan conversion of the shapes the kit draws in software (polygons,
// ellipses, and the pieces of wide lines and arcs built from them).
//
// Coordinates name pixel centres, and a shape draws the pixels whose centres
// lie inside it. A centre on the boundary belongs to the shape when the inside
// lies immediately to its right or, where the boundary runs horizontally,
// immediately below: shapes that share an edge then share no pixel and leave
// none out between them. The pixels of a shape's pieces are gathered by
// scanline before any is drawn, so each is drawn once.
#pragma once

#include <cmath>
#include <map>
#include <vector>

#include "kit_gc.h"

namespace kitdraw {

// Exact on the half pixels that arcs and lines of screen size work in.
using Real = long double;

struct Point {
    Real x, y;
};
inline Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
inline Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
inline Point operator*(Point a, Real k) { return {a.x * k, a.y * k}; }

int toInt(Real v);
int nearest(Real v);

// The pixels [x1, x2) of one scanline.
struct Span {
    int x1, x2;
};
using Spans = std::vector<Span>; // in order, neither overlapping nor touching

// The union of spans in any order.
Spans unite(Spans spans, const Spans &more = {});
Spans subtract(const Spans &from, const Spans &cut);

// Whether a pixel centre belongs to the shape f < 0 where f, rising along
// (fx, fy), has the value `f`.
bool belongs(Real f, Real fx, Real fy);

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
void addPolygon(Area &area, const std::vector<Point> &p);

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

void addEllipse(Area &area, const Ellipse &e);

} // namespace kitdraw
