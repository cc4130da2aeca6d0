#include "engine/sdl/Vision.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/scene/Engine.h"
#include "engine/scene/Node.h"
#include "engine/scene/ShadowCaster.h"

namespace vexor::engine::sdl {
namespace {

constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;
// Rays just beside each corner see past it and into the shadow behind.
constexpr float kCornerOffset = 1e-4f;

float Cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

float Dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}

float DistanceSquaredToSegment(Vec2 p, const Occluder& segment) {
    const Vec2 ab = segment.b - segment.a;
    const float length = Dot(ab, ab);
    const float t = length > 0 ? std::clamp(Dot(p - segment.a, ab) / length, 0.0f, 1.0f) : 0;
    const Vec2 closest = segment.a + ab * t;
    const Vec2 d = p - closest;
    return Dot(d, d);
}

// An occluder in reach and how close to the light it comes.
struct NearOccluder {
    float distance;
    Occluder segment;
};

// Distance along the unit ray from `origin` to the nearest segment, or
// `limit`. The segments come nearest first: one no nearer than the best hit
// so far, and every one after it, cannot be hit sooner.
float Cast(Vec2 origin, Vec2 direction, std::span<const NearOccluder> segments, float limit) {
    float nearest = limit;
    for (const auto& [distance, segment] : segments) {
        if (distance >= nearest)
            break;
        const Vec2 edge = segment.b - segment.a;
        const float denominator = Cross(direction, edge);
        if (std::fabs(denominator) < 1e-12f)
            continue;
        const Vec2 toStart = segment.a - origin;
        const float t = Cross(toStart, edge) / denominator;
        const float u = Cross(toStart, direction) / denominator;
        if (t >= 0 && t < nearest && u >= 0 && u <= 1)
            nearest = t;
    }
    return nearest;
}

// `casters`: kept storage for a node's casters, refilled at every node.
void CollectFrom(Node& node, std::vector<ShadowCaster*>& casters, std::vector<Occluder>& out) {
    casters.clear();
    node.GetComponents(casters);
    for (ShadowCaster* caster : casters) {
        if (!caster->Enabled() || caster->shape.size() < 2)
            continue;
        const std::size_t count = caster->shape.size();
        // Two points make one edge; more make a closed polygon.
        const std::size_t edges = count == 2 ? 1 : count;
        for (std::size_t i = 0; i < edges; ++i) {
            const Vec2 a = caster->shape[i];
            const Vec2 b = caster->shape[(i + 1) % count];
            const Vec3 wa = node.LocalToWorld({a.x, a.y, 0});
            const Vec3 wb = node.LocalToWorld({b.x, b.y, 0});
            out.push_back({{wa.x, wa.y}, {wb.x, wb.y}});
        }
    }
    for (std::size_t i = 0; i < node.ChildCount(); ++i) {
        Node& child = *node.Child(i);
        if (child.ActiveSelf())
            CollectFrom(child, casters, out);
    }
}

}  // namespace

void Vision::Polygon(Vec2 light, float radius, std::span<const Occluder> occluders,
                     std::vector<Vec2>& out) {
    out.clear();
    if (!(radius > 0) || !std::isfinite(radius) || !std::isfinite(light.x) ||
        !std::isfinite(light.y))
        return;
    // Only edges within reach matter; the rest cost rays for nothing.
    thread_local std::vector<NearOccluder> near;
    thread_local std::vector<float> angles;
    near.clear();
    angles.clear();
    const float reach = radius * radius;
    for (const Occluder& occluder : occluders) {
        if (const float d = DistanceSquaredToSegment(light, occluder); d <= reach)
            near.push_back({std::sqrt(d), occluder});
    }
    std::sort(near.begin(), near.end(),
              [](const NearOccluder& a, const NearOccluder& b) { return a.distance < b.distance; });
    for (int i = 0; i < kCircleRays; ++i)
        angles.push_back(kTwoPi * static_cast<float>(i) / kCircleRays);
    for (const NearOccluder& occluder : near) {
        for (Vec2 corner : {occluder.segment.a, occluder.segment.b}) {
            const Vec2 d = corner - light;
            if (Dot(d, d) > reach)
                continue;
            const float angle = std::atan2(d.y, d.x);
            angles.push_back(angle - kCornerOffset);
            angles.push_back(angle);
            angles.push_back(angle + kCornerOffset);
        }
    }
    for (float& angle : angles) {
        angle = std::fmod(angle, kTwoPi);
        if (angle < 0)
            angle += kTwoPi;
    }
    std::sort(angles.begin(), angles.end());
    // A corner shared by two edges needs its rays once.
    angles.erase(std::unique(angles.begin(), angles.end()), angles.end());
    out.reserve(angles.size());
    for (float angle : angles) {
        const Vec2 direction{std::cos(angle), std::sin(angle)};
        const float hit = Cast(light, direction, near, radius);
        out.push_back(light +
                      direction * std::min(radius, hit + (hit < radius ? kSurfaceDepth : 0)));
    }
}

void Vision::CollectOccluders(Engine& engine, std::vector<Occluder>& out) {
    out.clear();
    thread_local std::vector<ShadowCaster*> casters;
    for (std::size_t i = 0; i < engine.RootCount(); ++i) {
        Node& root = *engine.Root(i);
        if (root.ActiveSelf())
            CollectFrom(root, casters, out);
    }
}

bool Vision::Contains(std::span<const Vec2> polygon, Vec2 center, Vec2 point) {
    const std::size_t count = polygon.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Vec2 a = polygon[i] - center;
        const Vec2 b = polygon[(i + 1) % count] - center;
        const Vec2 p = point - center;
        // Inside the wedge a..b (counter-clockwise) and on the light's side
        // of the edge a-b.
        if (Cross(a, p) >= 0 && Cross(p, b) >= 0 && Cross(b - a, p - a) >= 0)
            return true;
    }
    return false;
}

}  // namespace vexor::engine::sdl
