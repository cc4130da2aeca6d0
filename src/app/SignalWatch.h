#pragma once

namespace vexor::app {

// Turns SIGINT and SIGTERM into a flag the frame loop reads, so the client
// ends its run cleanly instead of dying mid-frame. The previous handlers come
// back when the watch goes.
class SignalWatch {
  public:
    SignalWatch();
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    // The signal that asked the run to end, 0 while none has.
    static int Raised();
};

}  // namespace vexor::app
