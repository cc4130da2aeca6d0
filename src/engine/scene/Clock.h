#pragma once

namespace vexor::engine {

// The source of real time for the frame loop: seconds on a monotonic scale
// whose origin does not matter. The engine reads it once per frame, so tests
// drive whole frames deterministically with a SteppedClock.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual double Now() const = 0;
};

// Wall-clock time from std::chrono::steady_clock.
class SystemClock final : public Clock {
  public:
    double Now() const override;
};

// Time that moves only when told to.
class SteppedClock final : public Clock {
  public:
    double Now() const override { return _now; }
    // Negative or non-finite steps are ignored: time never runs backwards.
    void Advance(double seconds);

  private:
    double _now = 0;
};

}  // namespace vexor::engine
