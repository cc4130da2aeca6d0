#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "common/Math.h"
#include "protocol/GameUDPEndpoints.h"

// Decoded game messages as the rules see them. The network layer turns the
// FlatBuffers tables into these values and back; the rules never touch bytes.
namespace vexor::server::game {

using Endpoint = protocol::GameUDPEndpoints;

// The room's settings as the client reads them from the join answer.
struct GameSettings {
    uint8_t NumVexors = 1;
    uint8_t MaxPlayers = 10;
    uint8_t MinPlayers = 4;
    uint8_t IdealWaitTimeInSeconds = 0;
    uint8_t StartTimeInSeconds = 0;
    uint8_t KillDistance = 0;
    uint8_t KillCooldownTime = 0;
    uint8_t GameStartVexorActionCooldown = 0;
    uint8_t EmergencyMeetingVexorActionCooldown = 0;
    uint8_t EmergencyMeetingWaitTime = 0;
    uint8_t EmergencyMeetingCooldownTime = 0;
    uint8_t MaxEmergencyMeetings = 0;
    uint8_t MovementSpeed = 0;
    uint8_t PrivateRoomStartTimeInSeconds = 0;
    uint8_t CrewVisionRadius = 6;
    uint8_t VexorVisionRadius = 10;
    friend bool operator==(const GameSettings&, const GameSettings&) = default;
};

struct PlayerInfo {
    uint8_t Number = 0;
    uint8_t Color = 0;
    bool Vexor = false;
    std::string Name;
    uint8_t Hat = 0;
    uint8_t Pet = 0;
    friend bool operator==(const PlayerInfo&, const PlayerInfo&) = default;
};

// ---- Client to server -------------------------------------------------------

namespace in {

struct InputState {
    uint32_t StartPredictionID = 0;
    std::vector<Vec2> Inputs;
};
struct EnterVent {
    uint8_t VentIndex = 0;
};
struct NavigateToVent {
    uint8_t VentIndex = 0;
};
struct ExitVent {
    uint8_t VentIndex = 0;
};
struct KillPlayer {
    uint8_t PlayerNumber = 0;
};
struct EmergencyMeeting {};
struct ReportBody {
    uint8_t PlayerNumber = 0;
};
struct ChatMessage {
    std::string Message;
};
struct RegisterVote {
    int8_t Vote = 0;
};
struct TaskStart {
    int8_t TaskID = 0;
};
struct TaskEnd {
    int8_t TaskID = 0;
};
struct GameStart {};
struct PlayerCustomize {
    uint8_t Color = 0;
};
struct AccessCamera {};
struct ReleaseCamera {};
struct AccessSensors {};
struct ReleaseSensors {};
struct Sabotage {
    int8_t SabotageId = 0;
};
struct SabotageTaskStart {
    int8_t TaskId = 0;
};
struct SabotageTaskEnd {
    int8_t SabotageId = 0;
    int8_t TaskId = 0;
};
struct ToggleRoomType {};
struct KickUser {
    int32_t PlayerNumber = 0;
};
struct PlayerHatPetCustomize {
    uint8_t HatIndex = 0;
    uint8_t PetIndex = 0;
};

}  // namespace in

// Everything a joined player may send (the join itself and acknowledgements
// are handled before a room sees a message). Player numbers a client writes
// into its own messages are never trusted, so they are not carried here.
using ClientMessage =
    std::variant<in::InputState, in::EnterVent, in::NavigateToVent, in::ExitVent, in::KillPlayer,
                 in::EmergencyMeeting, in::ReportBody, in::ChatMessage, in::RegisterVote,
                 in::TaskStart, in::TaskEnd, in::GameStart, in::PlayerCustomize, in::AccessCamera,
                 in::ReleaseCamera, in::AccessSensors, in::ReleaseSensors, in::Sabotage,
                 in::SabotageTaskStart, in::SabotageTaskEnd, in::ToggleRoomType, in::KickUser,
                 in::PlayerHatPetCustomize>;

// ---- Server to client -------------------------------------------------------

namespace out {

struct PlayerState {
    uint8_t PlayerIndex = 0;
    double X = 0;
    double Y = 0;
    uint32_t PredictionID = 0;
    friend bool operator==(const PlayerState&, const PlayerState&) = default;
};
struct WorldState {
    std::vector<PlayerState> PlayerStates;
};
struct EnterVentAck {
    uint8_t Initiator = 0;
    uint8_t VentIndex = 0;
};
struct NavigateToVentAck {
    uint8_t Initiator = 0;
    uint8_t VentIndex = 0;
};
struct ExitVentAck {
    uint8_t Initiator = 0;
    uint8_t VentIndex = 0;
};
struct EmergencyMeetingInfo {
    uint8_t PlayerNumber = 0;
    uint8_t TimeToVote = 0;
};
struct ReportBodyInfo {
    uint8_t PlayerNumber = 0;  // the dead player
    uint8_t KilledPlayer = 0;  // the reporter
    uint8_t TimeToVote = 0;
};
struct ChatMessage {
    uint8_t PlayerNumber = 0;
    std::string Message;
    uint64_t Time = 0;
};
struct RegisterVoteAck {
    uint8_t PlayerNumber = 0;
    uint8_t VotingTime = 0;
};
struct StartVoting {
    uint8_t VotingTime = 0;
};
struct VotingResult {
    std::vector<int8_t> Votes;
    bool Vexor = false;
};
struct TaskStartAck {
    bool Success = false;
};
struct TaskCompleteStatus {
    int32_t TasksDone = 0;
    int8_t CompletedTaskID = 0;
    int8_t SubTaskID = 0;
};
struct JoinMatchAck {
    bool Success = false;
    std::string Message;
    uint8_t PlayerIndex = 0;
    std::string RoomID;
    GameSettings Settings;
    std::vector<PlayerInfo> Players;
    bool Private = false;
    bool IsHost = false;
};
struct PlayerJoin {
    std::vector<PlayerInfo> Players;
};
struct PlayerDisconnect {
    uint8_t Number = 0;
    int32_t TasksDone = 0;
    bool Vexor = false;
};
struct GameStart {
    std::vector<uint8_t> Vexors;
    std::vector<int8_t> Tasks;
    int32_t TotalTasks = 0;
    std::vector<int8_t> SubTasksSet;
};
struct GameEnd {
    uint8_t Winner = 0;
    std::vector<uint8_t> Vexors;
    uint8_t Reason = 0;
};
struct KillPlayerAck {
    uint8_t Initiator = 0;
    uint8_t PlayerNumber = 0;
    float X = 0;
    float Y = 0;
};
struct PlayerCustomizeResponse {
    uint8_t Initiator = 0;
    uint8_t PlayerNumber = 0;
    uint8_t ColorIndex = 0;
};
struct AccessCameraAck {
    bool Success = false;
};
struct ReleaseCameraAck {
    bool Success = false;
    int32_t NumPlayersUsingCamera = 0;
};
struct AccessSensorsAck {
    bool Success = false;
};
struct ReleaseSensorsAck {
    bool Success = false;
};
struct Sabotage {
    int8_t SabotageId = 0;
};
struct SabotageFinish {
    int8_t SabotageId = 0;
};
struct SabotageTaskStartAck {
    bool Success = false;
};
struct SabotageTaskEndAck {
    int8_t TaskId = 0;
};
struct ToggleRoomType {};
struct KickUser {
    int32_t PlayerNumber = 0;
};
struct SwitchHost {
    int32_t NewHost = 0;
};
struct StartingSoon {};
struct PlayerHatPetCustomizeResponse {
    uint8_t PlayerNumber = 0;
    uint8_t PetIndex = 0;
    uint8_t HatIndex = 0;
};

}  // namespace out

using ServerMessage = std::variant<
    out::WorldState, out::EnterVentAck, out::NavigateToVentAck, out::ExitVentAck,
    out::EmergencyMeetingInfo, out::ReportBodyInfo, out::ChatMessage, out::RegisterVoteAck,
    out::StartVoting, out::VotingResult, out::TaskStartAck, out::TaskCompleteStatus,
    out::JoinMatchAck, out::PlayerJoin, out::PlayerDisconnect, out::GameStart, out::GameEnd,
    out::KillPlayerAck, out::PlayerCustomizeResponse, out::AccessCameraAck, out::ReleaseCameraAck,
    out::AccessSensorsAck, out::ReleaseSensorsAck, out::Sabotage, out::SabotageFinish,
    out::SabotageTaskStartAck, out::SabotageTaskEndAck, out::ToggleRoomType, out::KickUser,
    out::SwitchHost, out::StartingSoon, out::PlayerHatPetCustomizeResponse>;

// The endpoint a server message travels on (answers share their request's).
Endpoint EndpointOf(const ServerMessage& message);

}  // namespace vexor::server::game
