#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "net/channel/GameChannel.h"
#include "schema/game_generated.h"
#include "server/bots/BotKnowledge.h"
#include "server/bots/BotStats.h"
#include "server/bots/RoomEvent.h"
#include "server/bots/RoomState.h"

namespace vexor::server::bots {

// Reads what the game server sends one bot into its RoomState, and notes the
// events the bot reacts to until they are cleared. Every table is verified
// before it is read; one that does not verify changes nothing, but for the
// join answer and the game start, without which the bot cannot play (the
// state's `failure` says so). It also counts what arrived in `stats`.
class RoomView {
  public:
    RoomView(const BotKnowledge& knowledge, BotStats& stats);

    // One delivered message, arrived at `now` (seconds).
    void Read(const net::game::ReceivedMessage& message, double now);

    const RoomState& State() const { return _room; }
    std::span<const RoomEvent> Events() const { return _events; }
    void ClearEvents() { _events.clear(); }

  private:
    void CountUnreliable(net::game::Sequence sequence);
    void Note(RoomEvent event) { _events.push_back(event); }
    void Respawn();

    void On(const UDPPackets::JoinMatchAck& answer);
    void On(const UDPPackets::PlayerJoin& join);
    void On(const UDPPackets::PlayerDisconnect& left);
    void On(const UDPPackets::SwitchHost& host);
    void On(const UDPPackets::KickUser& kick);
    void On(const UDPPackets::GameStart& start);
    void On(const UDPPackets::WorldState& world);
    void On(const UDPPackets::KillPlayerAck& kill);
    void On(const UDPPackets::ReportBodyInfo&) { BeginMeeting(); }
    void On(const UDPPackets::EmergencyMeetingInfo&) { BeginMeeting(); }
    void On(const UDPPackets::StartVoting& voting);
    void On(const UDPPackets::VotingResult& result);
    void On(const UDPPackets::TaskStartAck& answer);
    void On(const UDPPackets::TaskCompleteStatus& status);
    void On(const UDPPackets::EnterVentAck& ack);
    void On(const UDPPackets::NavigateToVentAck& ack);
    void On(const UDPPackets::ExitVentAck& ack);
    void On(const UDPPackets::GameEnd& end);
    void On(const UDPPackets::Sabotage& sabotage);
    void On(const UDPPackets::SabotageFinish& finish);
    void On(const UDPPackets::SabotageTaskStartAck& ack);
    void On(const UDPPackets::SabotageTaskEndAck& ack);
    // The kinds a bot does not act on.
    template <typename Table>
    void On(const Table&) {}
    void BeginMeeting();

    const BotKnowledge& _k;
    BotStats& _stats;
    RoomState _room;
    std::vector<RoomEvent> _events;
    double _now = 0;                // of the message being read
    std::size_t _payloadBytes = 0;  // of the message being read
    bool _seenUnreliable = false;
    net::game::Sequence _lastUnreliable;
};

}  // namespace vexor::server::bots
