#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Every game message kind, the one place they are listed:
// X(kind, wire number, table to the server, table to the client).
// A table is named as in UDPPackets; `Bare` travels without a table,
// `Absent` never travels that way. A number often names a request one way
// and its answer or broadcast the other way, with different tables.
// GameMessage.h turns the columns into types.
#define VEXOR_GAME_MESSAGES(X)                                       \
    X(Handshake, 0, Absent, Absent)                                  \
    X(HandshakeAck, 1, Absent, Absent)                               \
    X(Ping, 2, Absent, Absent)                                       \
    X(Pong, 3, Absent, Absent)                                       \
    X(InputState, 4, InputState, Absent)                             \
    X(WorldState, 5, Absent, WorldState)                             \
    X(EnterVent, 6, EnterVent, EnterVentAck)                         \
    X(NavigateToVent, 7, NavigateToVent, NavigateToVentAck)          \
    X(ExitVent, 8, ExitVent, ExitVentAck)                            \
    X(KillPlayer, 9, KillPlayer, Absent)                             \
    X(EmergencyMeeting, 10, EmergencyMeeting, EmergencyMeetingInfo)  \
    X(ReportBody, 11, ReportBody, ReportBodyInfo)                    \
    X(ChatMessage, 12, ChatMessage, ChatMessage)                     \
    X(RegisterVote, 13, RegisterVote, RegisterVoteAck)               \
    X(StartVoting, 14, Absent, StartVoting)                          \
    X(VotingResult, 15, Absent, VotingResult)                        \
    X(TaskStart, 16, TaskStart, TaskStartAck)                        \
    X(TaskEnd, 17, TaskEnd, Absent)                                  \
    X(TaskCompleteStatus, 18, Absent, TaskCompleteStatus)            \
    X(Ack, 19, Acknowledgment, Acknowledgment)                       \
    X(JoinMatch, 20, JoinMatch, JoinMatchAck)                        \
    X(PlayerJoin, 21, Absent, PlayerJoin)                            \
    X(PlayerDisconnect, 22, Absent, PlayerDisconnect)                \
    X(GameStart, 23, Bare, GameStart)                                \
    X(GameEnd, 24, Absent, GameEnd)                                  \
    X(KillPlayerAck, 25, Absent, KillPlayerAck)                      \
    X(EmergencyMeetingInfo, 26, Absent, Absent)                      \
    X(PlayerCustomize, 27, PlayerCustomize, PlayerCustomizeResponse) \
    X(AccessCamera, 28, Bare, AccessCameraAck)                       \
    X(ReleaseCamera, 29, Bare, ReleaseCameraAck)                     \
    X(AccessHeartBeat, 30, Absent, Absent)                           \
    X(ReleaseHeartBeat, 31, Absent, Absent)                          \
    X(AccessSensors, 32, Bare, AccessSensorsAck)                     \
    X(ReleaseSensors, 33, Bare, ReleaseSensorsAck)                   \
    X(Sabotage, 34, Sabotage, Sabotage)                              \
    X(SabotageFinish, 35, Absent, SabotageFinish)                    \
    X(SabotageTaskEnd, 36, SabotageTaskEnd, Absent)                  \
    X(SabotageTaskStart, 37, SabotageTaskStart, Absent)              \
    X(SabotageTaskStartAck, 38, Absent, SabotageTaskStartAck)        \
    X(SabotageTaskEndAck, 39, Absent, SabotageTaskEndAck)            \
    X(CreateRoom, 40, Absent, Absent)                                \
    X(ToggleRoomType, 41, Bare, Bare)                                \
    X(KickUser, 42, KickUser, KickUser)                              \
    X(SwitchHost, 43, Absent, SwitchHost)                            \
    X(StartingSoon, 44, Absent, Bare)                                \
    X(PlayerHatPetCustomize, 45, PlayerHatPetCustomize, PlayerHatPetCustomizeResponse)

namespace vexor::protocol {

// The one-byte kind in `UDPPackets.Packet.Endpoint`.
enum class GameUDPEndpoints : std::uint8_t {
#define VEXOR_KIND(kind, number, toServer, toClient) kind = number,
    VEXOR_GAME_MESSAGES(VEXOR_KIND)
#undef VEXOR_KIND
};

inline constexpr int GameUDPEndpointCount = 0
#define VEXOR_COUNT(kind, number, toServer, toClient) +1
    VEXOR_GAME_MESSAGES(VEXOR_COUNT)
#undef VEXOR_COUNT
    ;

// The kind for a received byte; nothing for bytes past the last kind.
std::optional<GameUDPEndpoints> ToGameUDPEndpoint(std::uint8_t value);

// The kind's name, for logs.
std::string_view EndpointName(GameUDPEndpoints endpoint);

}  // namespace vexor::protocol
