#pragma once

#include <unordered_map>

#include "common/Math.h"
#include "core/Ease.h"

namespace vexor::core::Utils {

// The easing curves applied to 3D vectors, x, y and z separately with the
// same time.
class Ease3 {
  public:
    using Function = Vec3 (*)(Vec3 from, Vec3 to, float time);

    // Every EaseType; Linear interpolates with time clamped to 0..1. Built on
    // first use.
    static const std::unordered_map<EaseType, Function>& Types();
};

}  // namespace vexor::core::Utils
