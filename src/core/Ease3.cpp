/*
 * Builds, once, a map from each easing type to a plain function that eases a vector with it.
 */
#include "core/Ease3.h"

#include <utility>

namespace vexor::core::Utils {
namespace {

template <EaseType Type>
Vec3 Apply(Vec3 from, Vec3 to, float time) {
    const Ease::Function ease = Ease::Of(Type);
    return {ease(from.x, to.x, time), ease(from.y, to.y, time), ease(from.z, to.z, time)};
}

template <int... Index>
std::unordered_map<EaseType, Ease3::Function> Build(std::integer_sequence<int, Index...>) {
    // Function pointers carry no state, so each type gets its own Apply. Indices 0, 1, 2 become
    // entries for types 0, 1, 2, so the enum must count up from 0 without gaps.
    return {{static_cast<EaseType>(Index), &Apply<static_cast<EaseType>(Index)>}...};
}

}  // namespace

const std::unordered_map<EaseType, Ease3::Function>& Ease3::Types() {
    static const auto types = Build(std::make_integer_sequence<int, kEaseTypeCount>{});
    return types;
}

}  // namespace vexor::core::Utils
