// Animation clips are content files: a damaged one must be refused with an
// error, and an accepted one must hold what its checks promise.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/anim/AnimatorController.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using vexor::engine::AnimatorController;
    auto controller =
        AnimatorController::FromJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!controller)
        return 0;
    for (const auto& state : controller.value().states) {
        if (!std::isfinite(state.length) || state.length < 0)
            std::abort();
    }
    for (const auto& transition : controller.value().transitions) {
        if (!controller.value().Find(transition.to))
            std::abort();
    }
    return 0;
}
