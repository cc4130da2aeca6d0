#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "match/MatchSession.h"

namespace vexor::app {

// What the match needs of the client around it, served by the real
// managers: the account (player number, profile name, joined room), the
// game transport, the router session and the popups.
class ClientMatchSession final : public match::MatchSession {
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

}  // namespace vexor::app
