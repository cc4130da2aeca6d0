#pragma once

namespace vexor::core {

// A stopwatch on real time: unaffected by pausing or the time scale, read
// live from the running application's clock.
class TimerHelper {
  public:
    static TimerHelper Create();
    void Reset();
    // Real milliseconds since creation or the last Reset.
    float GetMillisecs() const;

    // Real time in seconds on the application's clock when the stopwatch
    // was created or reset. Double, so that days of uptime keep millisecond
    // precision.
    double time = 0;

  private:
    static double Now();
};

}  // namespace vexor::core
