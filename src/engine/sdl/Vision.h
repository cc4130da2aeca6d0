#pragma once

#include <span>
#include <vector>

#include "common/Math.h"

namespace vexor::engine {
class Engine;
}

namespace vexor::engine::sdl {

// One edge of a light collider, in world units.
struct Occluder {
    Vec2 a;
    Vec2 b;
    friend bool operator==(const Occluder&, const Occluder&) = default;
};

// What a point light sees: the visibility polygon around its position,
// bounded by its radius and cut by the occluders in reach. The polygon is
// star-shaped around the light (every vertex is seen along a straight line
// from it), vertices in counter-clockwise angle order.
class Vision {
  public:
    // Rays spread around the circle where no occluder corner is near.
    static constexpr int kCircleRays = 120;
    // How far light reaches into an occluder, so a wall's lit face shows
    // (walls are thicker than this; what lies behind them stays hidden).
    static constexpr float kSurfaceDepth = 0.2f;

    static void Polygon(Vec2 light, float radius, std::span<const Occluder> occluders,
                        std::vector<Vec2>& out);

    // The edges of every enabled ShadowCaster on an active node, in world
    // space; a disabled caster (or one under an inactive node) casts nothing.
    static void CollectOccluders(Engine& engine, std::vector<Occluder>& out);

    // Whether `point` lies inside a star-shaped polygon around `center`.
    static bool Contains(std::span<const Vec2> polygon, Vec2 center, Vec2 point);
};

}  // namespace vexor::engine::sdl
