#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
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

// Kinds the client acts on without reading a payload.
constexpr bool IsBareIncoming(GameUDPEndpoints kind) {
    return kind == GameUDPEndpoints::ToggleRoomType || kind == GameUDPEndpoints::StartingSoon;
}

template <GameUDPEndpoints Kind>
concept HasIncomingTable = requires {
    typename IncomingMessage<Kind>::Table;
};

namespace detail {

template <GameUDPEndpoints Kind, typename Visitor>
bool VisitKind(std::span<const std::uint8_t> payload, Visitor& visit) {
    if constexpr (HasIncomingTable<Kind>) {
        const auto* table = ReadIncoming<Kind>(payload);
        if (table != nullptr)
            visit(*table);
        return table != nullptr;
    } else {
        return IsBareIncoming(Kind);
    }
}

template <typename Visitor, std::size_t... Kinds>
bool VisitAny(std::uint8_t kind, std::span<const std::uint8_t> payload, Visitor& visit,
              std::index_sequence<Kinds...>) {
    bool accepted = false;
    const auto tryKind = [&]<std::size_t Kind>() {
        if (kind == Kind)
            accepted = VisitKind<static_cast<GameUDPEndpoints>(Kind)>(payload, visit);
    };
    (tryKind.template operator()<Kinds>(), ...);
    return accepted;
}

}  // namespace detail

// Reads a received message of a kind known only at run time: calls
// `visit(table)` with its verified table and returns true, or returns true
// without a call for a bare kind. Refuses (false) a table that does not verify
// (logged like ReadIncoming), kinds the client does not use and bytes past
// the last kind.
template <typename Visitor>
bool VisitIncoming(std::uint8_t kind, std::span<const std::uint8_t> payload, Visitor&& visit) {
    return detail::VisitAny(kind, payload, visit, std::make_index_sequence<GameUDPEndpointCount>{});
}

// VisitIncoming without a visitor: whether the message may be handed on.
bool VerifyIncoming(std::uint8_t kind, std::span<const std::uint8_t> payload);

}  // namespace vexor::protocol
