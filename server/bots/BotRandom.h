#pragma once

#include <cstdint>
#include <random>

namespace vexor::server::bots {

// The one random stream of a bot: everything it decides comes from its seed.
class BotRandom {
  public:
    explicit BotRandom(uint64_t seed) : _engine(seed) {}

    double Uniform(double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(_engine);
    }
    uint32_t Next32() { return static_cast<uint32_t>(_engine()); }

  private:
    std::mt19937_64 _engine;
};

}  // namespace vexor::server::bots
