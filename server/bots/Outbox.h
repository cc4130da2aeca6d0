#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "protocol/GameMessageSink.h"
#include "server/bots/BotStats.h"

namespace vexor::server::bots {

// What a bot asks of the game server, built by the protocol's own builders
// (PacketHelper, on this thread only, without the player's analytics) and
// counted in `stats` on the way to `connection`.
class Outbox final : public protocol::GameMessageSink {
  public:
    Outbox(protocol::GameMessageSink& connection, BotStats& stats);

    void Send(protocol::GameUDPEndpoints endpoint, std::span<const uint8_t> payload,
              bool reliable) override;

    void JoinMatch(std::string_view roomId);
    void StartGame();
    void Customize(uint8_t colorIndex);
    void CustomizeHat(uint8_t hat);
    // For `suspect`, or a skip without one.
    void Vote(uint8_t voter, std::optional<uint8_t> suspect);
    void ReportBody(uint8_t dead);
    void StartTask(int row);
    void EndTask(int row);
    void Kill(uint8_t victim);
    void EnterVent(int vent);
    void NavigateToVent(int vent);
    void ExitVent(int vent);
    void Sabotage(int sabotage);
    void CallMeeting(uint8_t caller);
    void Say(uint8_t sender, std::string_view line);
    // Opens and finishes the repair point of task `task`.
    void StartRepair(int task);
    void EndRepair(int sabotage, int task);
    // At the security screen or the admin console.
    void AccessCamera();
    void ReleaseCamera();
    void AccessSensors();
    void ReleaseSensors();

  private:
    protocol::GameMessageSink& _connection;
    BotStats& _stats;
};

}  // namespace vexor::server::bots
