#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vexor::protocol {

// The one-byte kind in `UDPPackets.Packet.Endpoint`. A number often names a
// request one way and its answer or broadcast the other way, with different
// tables (see IncomingMessage.h for what the client reads).
enum class GameUDPEndpoints : std::uint8_t {
    Handshake = 0,
    HandshakeAck = 1,
    Ping = 2,
    Pong = 3,
    InputState = 4,
    WorldState = 5,
    EnterVent = 6,
    NavigateToVent = 7,
    ExitVent = 8,
    KillPlayer = 9,
    EmergencyMeeting = 10,
    ReportBody = 11,
    ChatMessage = 12,
    RegisterVote = 13,
    StartVoting = 14,
    VotingResult = 15,
    TaskStart = 16,
    TaskEnd = 17,
    TaskCompleteStatus = 18,
    Ack = 19,
    JoinMatch = 20,
    PlayerJoin = 21,
    PlayerDisconnect = 22,
    GameStart = 23,
    GameEnd = 24,
    KillPlayerAck = 25,
    EmergencyMeetingInfo = 26,
    PlayerCustomize = 27,
    AccessCamera = 28,
    ReleaseCamera = 29,
    AccessHeartBeat = 30,
    ReleaseHeartBeat = 31,
    AccessSensors = 32,
    ReleaseSensors = 33,
    Sabotage = 34,
    SabotageFinish = 35,
    SabotageTaskEnd = 36,
    SabotageTaskStart = 37,
    SabotageTaskStartAck = 38,
    SabotageTaskEndAck = 39,
    CreateRoom = 40,
    ToggleRoomType = 41,
    KickUser = 42,
    SwitchHost = 43,
    StartingSoon = 44,
    PlayerHatPetCustomize = 45,
};

inline constexpr int GameUDPEndpointCount = 46;

// The kind for a received byte; nothing for bytes past the last kind.
std::optional<GameUDPEndpoints> ToGameUDPEndpoint(std::uint8_t value);

// The kind's name, for logs.
std::string_view EndpointName(GameUDPEndpoints endpoint);

}  // namespace vexor::protocol
