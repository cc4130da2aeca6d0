#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "match/MatchSession.h"

namespace vexor::testing {

// The client as the scene's components see it, with no transport behind it:
// player `number` named `name` in room `room`; what would reach the network
// or a popup does nothing.
struct OfflineSession : match::MatchSession {
    std::uint8_t number = 1;
    std::string name = "Me";
    std::string room = "ROOM42";

    std::uint8_t LocalPlayerNumber() const override { return number; }
    std::string LocalProfileName() const override { return name; }
    std::string JoinedRoomID() const override { return room; }
    bool TransportExists() const override { return false; }
    void DisconnectTransport() override {}
    void StartReplay(float, float) override {}
    void CloseRouterSession() override {}
    void SetWaitPopupOpen(bool) override {}
    void ShowKickedPopup(std::string_view, std::string_view, std::function<void()>) override {}
};

}  // namespace vexor::testing
