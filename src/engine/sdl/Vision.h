#pragma once

#include <span>
#include <vector>

#include "common/Math.h"

namespace vexor::engine {
class Engine;
}

namespace vexor::engine::sdl {

// One edge of a light collider, in world units. The edges of one closed
// shape follow each other and share its `shape` number; a lone edge has -1.
struct Occluder {
    Vec2 a;
    Vec2 b;
    int shape = -1;
    friend bool operator==(const Occluder&, const Occluder&) = default;
};

// What a point light sees: the visibility polygon around its position,
// bounded by its radius and cut by the occluders in reach. The polygon is
// star-shaped around the light (every vertex is seen along a straight line
// from it), vertices in counter-clockwise angle order.
//
// A light inside a closed shape (an avatar's centre overlaps the wall its
// feet stand against) would see only the inside of that wall: it sees from
// the nearest point just outside the shape instead, the polygon's eye.
class Vision {
  public:
    // Rays spread around the circle where no occluder corner is near.
    static constexpr int kCircleRays = 120;
    // How far light reaches into an occluder, so a wall's lit face shows
    // (walls are thicker than this; what lies behind them stays hidden).
    static constexpr float kSurfaceDepth = 0.2f;

    // How far outside a shape a light inside it sees from.
    static constexpr float kEyeClearance = 1e-3f;

    // Fills `out` and returns the eye it is star-shaped around: the light,
    // or where it sees from when it stands inside a shape.
    static Vec2 Polygon(Vec2 light, float radius, std::span<const Occluder> occluders,
                        std::vector<Vec2>& out);

    // The edges of every enabled ShadowCaster on an active node, in world
    // space; a disabled caster (or one under an inactive node) casts nothing.
    static void CollectOccluders(Engine& engine, std::vector<Occluder>& out);

    // Whether `point` lies inside a star-shaped polygon around `center`.
    static bool Contains(std::span<const Vec2> polygon, Vec2 center, Vec2 point);
};

}  // namespace vexor::engine::sdl
