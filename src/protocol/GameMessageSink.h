#pragma once

#include <cstdint>
#include <span>

#include "protocol/GameUDPEndpoints.h"

namespace vexor::protocol {

// Where outgoing game messages go: the game transport (UDPManager) implements
// it. `payload` is a finished message table, empty for kinds without one; the
// sink copies what it keeps (reliable messages stay buffered until
// acknowledged). Main thread only.
class GameMessageSink {
  public:
    virtual ~GameMessageSink() = default;
    virtual void Send(GameUDPEndpoints endpoint, std::span<const std::uint8_t> payload,
                      bool reliable) = 0;
};

}  // namespace vexor::protocol
