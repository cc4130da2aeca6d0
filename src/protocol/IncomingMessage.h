#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "protocol/GameUDPEndpoints.h"
#include "protocol/ReadVerified.h"
#include "schema/game_generated.h"

namespace vexor::protocol {

// Which table the client reads from the payload of each received kind.
// Kinds without a specialisation carry no table the client reads.
template <GameUDPEndpoints Kind>
struct IncomingMessage;

#define VEXOR_INCOMING(kind, table)                           \
    template <>                                               \
    struct IncomingMessage<GameUDPEndpoints::kind> {          \
        using Table = UDPPackets::table;                      \
        static constexpr std::string_view TableName = #table; \
    };
VEXOR_INCOMING(WorldState, WorldState)
VEXOR_INCOMING(EnterVent, EnterVentAck)
VEXOR_INCOMING(NavigateToVent, NavigateToVentAck)
VEXOR_INCOMING(ExitVent, ExitVentAck)
VEXOR_INCOMING(EmergencyMeeting, EmergencyMeetingInfo)
VEXOR_INCOMING(ReportBody, ReportBodyInfo)
VEXOR_INCOMING(ChatMessage, ChatMessage)
VEXOR_INCOMING(RegisterVote, RegisterVoteAck)
VEXOR_INCOMING(StartVoting, StartVoting)
VEXOR_INCOMING(VotingResult, VotingResult)
VEXOR_INCOMING(TaskStart, TaskStartAck)
VEXOR_INCOMING(TaskCompleteStatus, TaskCompleteStatus)
VEXOR_INCOMING(Ack, Acknowledgment)
VEXOR_INCOMING(JoinMatch, JoinMatchAck)
VEXOR_INCOMING(PlayerJoin, PlayerJoin)
VEXOR_INCOMING(PlayerDisconnect, PlayerDisconnect)
VEXOR_INCOMING(GameStart, GameStart)
VEXOR_INCOMING(GameEnd, GameEnd)
VEXOR_INCOMING(KillPlayerAck, KillPlayerAck)
VEXOR_INCOMING(PlayerCustomize, PlayerCustomizeResponse)
VEXOR_INCOMING(AccessCamera, AccessCameraAck)
VEXOR_INCOMING(ReleaseCamera, ReleaseCameraAck)
VEXOR_INCOMING(AccessSensors, AccessSensorsAck)
VEXOR_INCOMING(ReleaseSensors, ReleaseSensorsAck)
VEXOR_INCOMING(Sabotage, Sabotage)
VEXOR_INCOMING(SabotageFinish, SabotageFinish)
VEXOR_INCOMING(SabotageTaskStartAck, SabotageTaskStartAck)
VEXOR_INCOMING(SabotageTaskEndAck, SabotageTaskEndAck)
VEXOR_INCOMING(KickUser, KickUser)
VEXOR_INCOMING(SwitchHost, SwitchHost)
VEXOR_INCOMING(PlayerHatPetCustomize, PlayerHatPetCustomizeResponse)
#undef VEXOR_INCOMING

template <GameUDPEndpoints Kind>
using IncomingTable = typename IncomingMessage<Kind>::Table;

// The verified table of a received message of kind `Kind`, or null (with one
// log line) when its payload does not verify. Read in place, as ReadVerified.
template <GameUDPEndpoints Kind>
const IncomingTable<Kind>* ReadIncoming(std::span<const std::uint8_t> payload) {
    return ReadVerified<IncomingTable<Kind>>(payload, IncomingMessage<Kind>::TableName);
}
template <GameUDPEndpoints Kind>
const IncomingTable<Kind>* ReadIncoming(std::vector<std::uint8_t>&&) = delete;

// Whether a received message of `kind` may be handed on: a kind acted on
// without a payload (ToggleRoomType, StartingSoon), or a table kind whose
// payload verifies (logged like ReadIncoming when it does not). Kinds the
// client does not use, and bytes past the last kind, are refused.
bool VerifyIncoming(std::uint8_t kind, std::span<const std::uint8_t> payload);

}  // namespace vexor::protocol
