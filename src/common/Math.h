/*
 * Small float value types for coordinates and colours, with component-wise arithmetic and the
 * blending and finiteness checks built on them. They are passed by value and hold no shared state.
 */
#pragma once

#include <cmath>

namespace vexor {

struct Vec2 {
    float x = 0;
    float y = 0;

    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec2 operator*(Vec2 a, float k) { return {a.x * k, a.y * k}; }
    // Exact comparison per component, without a tolerance; a NaN makes a value unequal even to
    // itself.
    friend bool operator==(Vec2, Vec2) = default;
};

struct Vec3 {
    float x = 0;
    float y = 0;
    float z = 0;

    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
    friend bool operator==(Vec3, Vec3) = default;
};

// Linear colour with components in 0..1.
struct Color {
    // The defaults give opaque white.
    float r = 1;
    float g = 1;
    float b = 1;
    float a = 1;

    friend bool operator==(Color, Color) = default;
};

// k is not clamped: from 2 to 6, 0.5 gives 4 and 1.5 gives 8, past the end. The overloads below
// apply this to each component.
inline float Lerp(float from, float to, float k) {
    return from + (to - from) * k;
}

inline Vec2 Lerp(Vec2 from, Vec2 to, float k) {
    return {Lerp(from.x, to.x, k), Lerp(from.y, to.y, k)};
}

inline Vec3 Lerp(Vec3 from, Vec3 to, float k) {
    return {Lerp(from.x, to.x, k), Lerp(from.y, to.y, k), Lerp(from.z, to.z, k)};
}

inline Color Lerp(Color from, Color to, float k) {
    return {Lerp(from.r, to.r, k), Lerp(from.g, to.g, k), Lerp(from.b, to.b, k),
            Lerp(from.a, to.a, k)};
}

// One NaN or infinite component is enough to fail.
inline bool IsFinite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace vexor
