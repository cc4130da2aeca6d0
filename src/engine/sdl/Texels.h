#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vexor::engine::sdl {

// A 0..1 colour channel as a byte.
inline std::uint8_t Byte(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

// A whole texel index from 0 to `last`, from any float (far off the view,
// a picture's or a light's texels lie beyond what an int holds).
inline int Texel(float at, int last) {
    if (!(at > 0))
        return 0;  // NaN too
    return static_cast<int>(std::min(at, static_cast<float>(std::max(0, last))));
}

}  // namespace vexor::engine::sdl
