#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vexor::match {

// The client around the match: account, transport, popups, scenes. These
// are built above the match, so the application installs its adapter
// (SetCurrent) for as long as matches can run; while none is installed the
// match asks nothing of them.
class MatchSession {
  public:
    virtual ~MatchSession() = default;

    // The installed session, null when none.
    static MatchSession* Current();
    // Replaces the installed session; null removes it.
    static void SetCurrent(std::unique_ptr<MatchSession> session);

    // The number the server gave the local player, 0 before a join.
    virtual std::uint8_t LocalPlayerNumber() const = 0;
    virtual std::string LocalProfileName() const = 0;
    // The room the account component joined.
    virtual std::string JoinedRoomID() const = 0;
    virtual bool TransportExists() const = 0;
    virtual void DisconnectTransport() = 0;
    // Replays unacknowledged reliable messages after `startDelay`, then
    // every `repeatRate` seconds.
    virtual void StartReplay(float startDelay, float repeatRate) = 0;
    // During a match only the game transport is used.
    virtual void CloseRouterSession() = 0;
    virtual void SetWaitPopupOpen(bool open) = 0;
    // The kicked popup; its confirm button runs `onConfirm`.
    virtual void ShowKickedPopup(std::string_view header, std::string_view message,
                                 std::function<void()> onConfirm) = 0;
};

}  // namespace vexor::match
