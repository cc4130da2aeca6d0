/*
 * Plane geometry on boxes, segments and polygons, as pure functions without shared state. Box
 * tests treat edges as outside, so shapes that only touch a box do not hit it, while the segment
 * test counts touching as meeting. Comparisons are exact, with no tolerance.
 */
#include "content/Geometry.h"

#include <algorithm>
#include <cmath>

namespace vexor::content {

Box Inflate(const Box& box, Vec2 size) {
    return {box.center, {box.size.x + size.x, box.size.y + size.y}};
}

// Doubling the centre distance avoids halving both sizes. Boxes of width 2 centred at 0 and 2 give
// 4 < 4, so sharing an edge is no overlap.
bool Overlaps(const Box& a, const Box& b) {
    return std::fabs(a.center.x - b.center.x) * 2 < a.size.x + b.size.x &&
           std::fabs(a.center.y - b.center.y) * 2 < a.size.y + b.size.y;
}

bool SegmentHitsBox(Vec2 a, Vec2 b, const Box& box) {
    // Slab clipping of the segment's parameter range against both axes.
    Vec2 lo = box.Min();
    Vec2 hi = box.Max();
    // t0 to t1 is the part of the segment still inside, 0 being a and 1 being b. For a box from
    // (0,0) to (2,2) and a segment from (-2,1) to (2,1), the x axis leaves 0.5 to 1.
    float t0 = 0;
    float t1 = 1;
    const float start[2] = {a.x, a.y};
    const float delta[2] = {b.x - a.x, b.y - a.y};
    const float low[2] = {lo.x, lo.y};
    const float high[2] = {hi.x, hi.y};
    for (int axis = 0; axis < 2; ++axis) {
        // A segment parallel to this axis's edges would divide by zero; it is either between them
        // all along or misses.
        if (delta[axis] == 0) {
            if (start[axis] <= low[axis] || start[axis] >= high[axis])
                return false;
            continue;
        }
        float enter = (low[axis] - start[axis]) / delta[axis];
        float leave = (high[axis] - start[axis]) / delta[axis];
        // A segment running towards lower coordinates meets the high edge first.
        if (enter > leave)
            std::swap(enter, leave);
        t0 = std::max(t0, enter);
        t1 = std::min(t1, leave);
        if (t0 >= t1)
            return false;
    }
    return true;
}

namespace {

// Twice the signed area of the triangle o, a, b: its sign tells on which side of the line o-a the
// point b lies, and zero means on it.
float Cross(Vec2 o, Vec2 a, Vec2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Checks ranges only, so p must already be known to lie on the line through a and b.
bool OnSegment(Vec2 a, Vec2 b, Vec2 p) {
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

// Multiplying signs instead of the cross products keeps tiny values from underflowing to zero.
int Side(float value) {
    return (value > 0) - (value < 0);
}

}  // namespace

bool SegmentsIntersect(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    int d1 = Side(Cross(c, d, a));
    int d2 = Side(Cross(c, d, b));
    int d3 = Side(Cross(a, b, c));
    int d4 = Side(Cross(a, b, d));
    if (d1 * d2 < 0 && d3 * d4 < 0)
        return true;
    // A zero side puts an endpoint on the other segment's line, perhaps beyond its ends, hence the
    // range check.
    return (d1 == 0 && OnSegment(c, d, a)) || (d2 == 0 && OnSegment(c, d, b)) ||
           (d3 == 0 && OnSegment(a, b, c)) || (d4 == 0 && OnSegment(a, b, d));
}

bool InsidePolygon(Vec2 point, std::span<const Vec2> polygon) {
    bool inside = false;
    // j trails i and starts at the last point, so the closing edge is tested too. An empty polygon
    // skips the loop and contains nothing.
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        Vec2 p = polygon[i];
        Vec2 q = polygon[j];
        // Comparing with > on one end and not the other counts a shared corner consistently, and
        // it rules out level edges, whose division would be by zero.
        if ((p.y > point.y) != (q.y > point.y) &&
            point.x < (q.x - p.x) * (point.y - p.y) / (q.y - p.y) + p.x) {
            inside = !inside;
        }
    }
    return inside;
}

float DistanceSquared(Vec2 a, Vec2 b) {
    float dx = a.x - b.x;
    float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

}  // namespace vexor::content
