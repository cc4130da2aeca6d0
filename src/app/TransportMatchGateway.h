#pragma once

#include <cstdint>
#include <span>

#include "net/game/MatchGateway.h"

namespace vexor::app {

// The transport's way into the match: the join answer makes the match state
// machine, and every later message goes to it.
class TransportMatchGateway final : public net::game::MatchGateway {
  public:
    bool HasMatch() const override;
    void OnMessage(protocol::GameUDPEndpoints endpoint, std::span<const std::uint8_t> payload,
                   std::uint16_t sequenceID) override;
    void OnJoinAccepted(const UDPPackets::JoinMatchAck& answer) override;
    bool MatchOver() const override;
};

}  // namespace vexor::app
