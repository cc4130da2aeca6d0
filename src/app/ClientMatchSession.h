#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "match/MatchHooks.h"
#include "net/game/MatchGateway.h"

namespace vexor::match {

// What the match needs of the client around it, served by the real
// managers: the account (player number, profile name, joined room), the
// game transport, the router session and the popups.
class ClientMatchSession final : public MatchSession {
  public:
    std::uint8_t LocalPlayerNumber() const override;
    std::string LocalProfileName() const override;
    std::string JoinedRoomID() const override;
    bool TransportExists() const override;
    void DisconnectTransport() override;
    void StartReplay(float startDelay, float repeatRate) override;
    void CloseRouterSession() override;
    void SetWaitPopupOpen(bool open) override;
    void ShowKickedPopup(std::string_view header, std::string_view message,
                         std::function<void()> onConfirm) override;
};

// The transport's way into the match: the join answer makes the match state
// machine (with the scene's hooks), and every later message goes to it.
class TransportMatchGateway final : public net::game::MatchGateway {
  public:
    // `hooks` are given to each new match; the world of the scene is added
    // when it exists.
    explicit TransportMatchGateway(MatchHooks hooks) : _hooks(hooks) {}

    bool HasMatch() const override;
    void OnMessage(protocol::GameUDPEndpoints endpoint, std::span<const std::uint8_t> payload,
                   std::uint16_t sequenceID) override;
    void OnJoinAccepted(const UDPPackets::JoinMatchAck& answer) override;

  private:
    MatchHooks _hooks;
};

// The transport's popups as the generic popup shows them.
class TransportPopupsAdapter final : public net::game::TransportPopups {
  public:
    void ShowJoinFailed(std::optional<std::string_view> header,
                        std::optional<std::string_view> message) override;
    void ShowDisconnected() override;
};

}  // namespace vexor::match
