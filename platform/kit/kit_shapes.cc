#include "kit_shapes.h"

#include <algorithm>
#include <limits>

namespace kitdraw {

int toInt(Real v)
{
    constexpr Real limit = std::numeric_limits<int>::max() / 2;
    return static_cast<int>(std::clamp(v, -limit, limit));
}

int nearest(Real v) { return toInt(std::floor(v + 0.5L)); }

// The union of spans in any order.
Spans unite(Spans spans, const Spans &more)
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


void addEllipse(Area &area, const Ellipse &e)
{
    area.scan(e.c.y - e.b, e.c.y + e.b, [&](int y) { return e.row(y); });
}

} // namespace kitdraw
