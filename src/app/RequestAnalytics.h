#pragma once

#include "protocol/RequestLog.h"

namespace vexor::app {

// The usage events of the player's own requests: entering, moving through
// and leaving a vent, a kill and a sabotage, each completed with its number;
// an emergency call, a body report, a chat message and a vote. Other
// requests log nothing.
class RequestAnalytics final : public protocol::RequestLog {
  public:
    void Requested(protocol::GameUDPEndpoints kind, int subject) override;
};

}  // namespace vexor::app
