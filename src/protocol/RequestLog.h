#pragma once

#include "protocol/GameUDPEndpoints.h"

namespace vexor::protocol {

// Hears every request PacketHelper builds, whether or not a game connection
// takes it: where the client keeps its usage log. `subject` is the first
// number the request carries (a vent, a player, a task, a sabotage), 0 for
// requests without one. Main thread only.
class RequestLog {
  public:
    virtual ~RequestLog() = default;
    virtual void Requested(GameUDPEndpoints kind, int subject) = 0;
};

}  // namespace vexor::protocol
