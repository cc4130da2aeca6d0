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

// Whether `p` lies inside the closed shape made of `edges` (even-odd).
bool Inside(Vec2 p, std::span<const Occluder> edges) {
    bool inside = false;
    for (const Occluder& e : edges) {
        if ((e.a.y > p.y) == (e.b.y > p.y))
            continue;
        const float x = e.a.x + (p.y - e.a.y) * (e.b.x - e.a.x) / (e.b.y - e.a.y);
        if (p.x < x)
            inside = !inside;
    }
    return inside;
}

// Calls `each` with every closed shape among the occluders: runs of edges
// sharing a shape number.
template <typename Each>
void ForEachShape(std::span<const Occluder> occluders, Each&& each) {
    for (std::size_t i = 0; i < occluders.size();) {
        std::size_t end = i + 1;
        while (end < occluders.size() && occluders[end].shape == occluders[i].shape)
            ++end;
        if (occluders[i].shape >= 0 && end - i >= 3)
            each(occluders.subspan(i, end - i));
        i = end;
    }
}

bool InsideAny(Vec2 p, std::span<const Occluder> occluders) {
    bool inside = false;
    ForEachShape(occluders,
                 [&](std::span<const Occluder> shape) { inside = inside || Inside(p, shape); });
    return inside;
}

// Where a ray's parameter `t` crosses `segment`, or a negative value.
float Crossing(Vec2 origin, Vec2 direction, const Occluder& segment) {
    const Vec2 edge = segment.b - segment.a;
    const float denominator = Cross(direction, edge);
    if (std::fabs(denominator) < 1e-12f)
        return -1;
    const Vec2 toStart = segment.a - origin;
    const float u = Cross(toStart, direction) / denominator;
    return u >= 0 && u <= 1 ? Cross(toStart, edge) / denominator : -1;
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
        if (const float t = Crossing(origin, direction, segment); t >= 0 && t < nearest)
            nearest = t;
    }
    return nearest;
}

// Directions tried to leave the shapes a light stands in.
constexpr int kEyeDirections = 32;

// Where a light at `light` sees from: the nearest point just outside every
// closed shape along one of a few directions, where walls that meet at a
// corner leave it on the room's side of both; the light itself when it
// stands outside them all (or finds no way out within `reach`).
Vec2 Eye(Vec2 light, std::span<const Occluder> occluders, float reach) {
    if (!InsideAny(light, occluders))
        return light;
    thread_local std::vector<float> crossings;
    Vec2 eye = light;
    float nearest = reach;
    for (int i = 0; i < kEyeDirections; ++i) {
        const float angle = kTwoPi * static_cast<float>(i) / kEyeDirections;
        const Vec2 direction{std::cos(angle), std::sin(angle)};
        crossings.clear();
        for (const Occluder& edge : occluders) {
            if (const float t = Crossing(light, direction, edge); edge.shape >= 0 && t >= 0)
                crossings.push_back(t + Vision::kEyeClearance);
        }
        std::sort(crossings.begin(), crossings.end());
        for (float t : crossings) {
            if (t >= nearest)
                break;
            if (!InsideAny(light + direction * t, occluders)) {
                nearest = t;
                eye = light + direction * t;
                break;
            }
        }
    }
    return eye;
}

// `casters`: kept storage for a node's casters, refilled at every node;
// `shapes`: the closed shapes numbered so far.
void CollectFrom(Node& node, std::vector<ShadowCaster*>& casters, int& shapes,
                 std::vector<Occluder>& out) {
    casters.clear();
    node.GetComponents(casters);
    for (ShadowCaster* caster : casters) {
        if (!caster->Enabled() || caster->shape.size() < 2)
            continue;
        const std::size_t count = caster->shape.size();
        // Two points make one edge; more make a closed polygon.
        const std::size_t edges = count == 2 ? 1 : count;
        const int shape = count == 2 ? -1 : shapes++;
        for (std::size_t i = 0; i < edges; ++i) {
            const Vec2 a = caster->shape[i];
            const Vec2 b = caster->shape[(i + 1) % count];
            const Vec3 wa = node.LocalToWorld({a.x, a.y, 0});
            const Vec3 wb = node.LocalToWorld({b.x, b.y, 0});
            out.push_back({{wa.x, wa.y}, {wb.x, wb.y}, shape});
        }
    }
    for (std::size_t i = 0; i < node.ChildCount(); ++i) {
        Node& child = *node.Child(i);
        if (child.ActiveSelf())
            CollectFrom(child, casters, shapes, out);
    }
}

}  // namespace

Vec2 Vision::Polygon(Vec2 light, float radius, std::span<const Occluder> occluders,
                     std::vector<Vec2>& out) {
    out.clear();
    if (!(radius > 0) || !std::isfinite(radius) || !std::isfinite(light.x) ||
        !std::isfinite(light.y))
        return light;
    const Vec2 eye = Eye(light, occluders, radius);
    // Only edges within reach matter; the rest cost rays for nothing.
    thread_local std::vector<NearOccluder> near;
    thread_local std::vector<float> angles;
    near.clear();
    angles.clear();
    const float reach = radius * radius;
    for (const Occluder& occluder : occluders) {
        if (const float d = DistanceSquaredToSegment(eye, occluder); d <= reach)
            near.push_back({std::sqrt(d), occluder});
    }
    std::sort(near.begin(), near.end(),
              [](const NearOccluder& a, const NearOccluder& b) { return a.distance < b.distance; });
    for (int i = 0; i < kCircleRays; ++i)
        angles.push_back(kTwoPi * static_cast<float>(i) / kCircleRays);
    for (const NearOccluder& occluder : near) {
        for (Vec2 corner : {occluder.segment.a, occluder.segment.b}) {
            const Vec2 d = corner - eye;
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
        const float hit = Cast(eye, direction, near, radius);
        out.push_back(eye + direction * std::min(radius, hit + (hit < radius ? kSurfaceDepth : 0)));
    }
    return eye;
}

void Vision::CollectOccluders(Engine& engine, std::vector<Occluder>& out) {
    out.clear();
    thread_local std::vector<ShadowCaster*> casters;
    int shapes = 0;
    for (std::size_t i = 0; i < engine.RootCount(); ++i) {
        Node& root = *engine.Root(i);
        if (root.ActiveSelf())
            CollectFrom(root, casters, shapes, out);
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
