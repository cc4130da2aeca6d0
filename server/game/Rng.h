#pragma once

#include <cstdint>

namespace vexor::server::game {

// Small seeded generator (splitmix64): the same seed deals the same roles and
// tasks on every platform, which the standard distributions do not promise.
class Rng {
  public:
    explicit Rng(uint64_t seed) : _state(seed) {}

    uint64_t Next() {
        uint64_t z = (_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, bound); bound 0 gives 0.
    uint32_t Below(uint32_t bound) {
        return bound == 0 ? 0 : static_cast<uint32_t>(Next() % bound);
    }

  private:
    uint64_t _state;
};

}  // namespace vexor::server::game
