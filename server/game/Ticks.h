#pragma once

#include <cmath>
#include <cstdint>

namespace vexor::server::game {

// The rules run on a fixed 60 Hz simulation tick; every deadline is a tick.
constexpr uint64_t kTickRate = 60;

inline uint64_t Ticks(double seconds) {
    return seconds <= 0 ? 0 : static_cast<uint64_t>(std::llround(seconds * kTickRate));
}

// Whole seconds left until `deadline`, as the client's timers show them.
inline int SecondsLeft(uint64_t now, uint64_t deadline) {
    return deadline <= now ? 0 : static_cast<int>((deadline - now) / kTickRate);
}

}  // namespace vexor::server::game
