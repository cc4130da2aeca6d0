/*
 * Supplies seconds as doubles, either from the steady clock or from a counter moved by hand in
 * finite, positive steps.
 */
#include "engine/scene/Clock.h"

#include <chrono>
#include <cmath>

namespace vexor::engine {

double SystemClock::Now() const {
    using Seconds = std::chrono::duration<double>;
    return std::chrono::duration_cast<Seconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SteppedClock::Advance(double seconds) {
    if (std::isfinite(seconds) && seconds > 0)
        _now += seconds;
}

}  // namespace vexor::engine
