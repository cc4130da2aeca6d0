#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "protocol/GameUDPEndpoints.h"

namespace UDPPackets {
struct JoinMatchAck;
}

namespace vexor::net::game {

// How the transport reaches the match on the main thread. The match state
// machine is built above the transport, so the application installs an
// adapter (UDPManager::SetMatchGateway); until then the default logs.
class MatchGateway {
  public:
    virtual ~MatchGateway() = default;

    // The match state machine exists; messages other than the join answer
    // are dropped before it does.
    virtual bool HasMatch() const = 0;
    // One delivered message; `payload` is the transport's read buffer, empty
    // for kinds without a table.
    virtual void OnMessage(protocol::GameUDPEndpoints endpoint,
                           std::span<const std::uint8_t> payload, std::uint16_t sequenceID) = 0;
    // The server accepted the join (`answer` is verified and `Success` is
    // true): save the game info, make the match state machine and fill it.
    virtual void OnJoinAccepted(const UDPPackets::JoinMatchAck& answer) = 0;
    // The match ended: the server closing the connection then loses nothing.
    virtual bool MatchOver() const { return false; }
};

// What the transport shows the player. The popups are built above the
// transport; until the application installs them the default logs.
class TransportPopups {
  public:
    virtual ~TransportPopups() = default;

    // The generic Error popup whose confirm action loads "MainMenu" and
    // closes it; an absent header or message keeps the popup's default.
    virtual void ShowJoinFailed(std::optional<std::string_view> header,
                                std::optional<std::string_view> message) = 0;
    // The generic popup's disconnected panel saying `reason`; its Home button
    // leads back to the main menu.
    virtual void ShowDisconnected(std::string_view reason) = 0;
};

}  // namespace vexor::net::game
