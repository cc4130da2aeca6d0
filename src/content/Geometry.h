#pragma once

#include <span>

#include "content/StationMap.h"

namespace vexor::content {

// The box grown on each side by half of size (an avatar box swept against it).
Box Inflate(const Box& box, Vec2 size);
bool Overlaps(const Box& a, const Box& b);
// Whether the segment from a to b touches the box's interior.
bool SegmentHitsBox(Vec2 a, Vec2 b, const Box& box);
// Whether two segments cross or touch.
bool SegmentsIntersect(Vec2 a, Vec2 b, Vec2 c, Vec2 d);
// Even-odd test against a closed polygon.
bool InsidePolygon(Vec2 point, std::span<const Vec2> polygon);
float DistanceSquared(Vec2 a, Vec2 b);

}  // namespace vexor::content
