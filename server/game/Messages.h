/*
 * Gives each message kind its own value type, separately for the two directions. Both Message
 * templates are declared without a body: a kind sent bare gets an empty struct from the
 * constrained specialization, and a kind with a table needs an explicit one. ForRoom and FromRoom
 * then select the kinds that make up ClientMessage and ServerMessage, so a selected kind that
 * lacks a specialization stops the build. No message stores a kind tag, because the type held by
 * the variant already tells it.
 */
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "common/Math.h"
#include "protocol/GameMessage.h"
#include "server/game/InputList.h"

// Decoded game messages as the rules see them. The network layer turns the
// FlatBuffers tables into these values and back; the rules never touch bytes.
// Each value is the message of one kind, in::Message<Kind> or
// out::Message<Kind>, so the set of messages and the table each travels as
// come from the protocol's list of kinds.
namespace vexor::server::game {

using Endpoint = protocol::GameUDPEndpoints;

// The room's settings as the client reads them from the join answer.
struct GameSettings {
    // Each setting is a single byte, so none can exceed 255; a larger source value has to be
    // limited before it is stored here.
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
    // The defaulted comparison takes in new settings by itself, but WriteSettings in the codec
    // lists them one by one and must be extended by hand.
    friend bool operator==(const GameSettings&, const GameSettings&) = default;
};

// One entry of the player lists in both the join answer and PlayerJoin.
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

// A request of kind `Kind`; a kind sent without a table carries nothing.
// Player numbers a client writes into its own requests are never trusted,
// so they are not carried here.
template <Endpoint Kind>
struct Message;
// Matches kinds whose client-to-server side is bare. The struct has no members, and Decode refuses
// such a kind if any bytes came with it.
template <Endpoint Kind>
requires std::same_as<protocol::ToServerOf<Kind>, protocol::Bare>
struct Message<Kind> {
};

// One message carries a run of inputs with a single starting id, so an input's place in the list
// matters and entries must not be dropped or reordered.
template <>
struct Message<Endpoint::InputState> {
    uint32_t StartPredictionID = 0;
    InputList Inputs;
};
template <>
struct Message<Endpoint::EnterVent> {
    uint8_t VentIndex = 0;
};
template <>
struct Message<Endpoint::NavigateToVent> {
    uint8_t VentIndex = 0;
};
template <>
struct Message<Endpoint::ExitVent> {
    uint8_t VentIndex = 0;
};
template <>
struct Message<Endpoint::KillPlayer> {
    // The victim. The killer is the sending player and is not part of the request.
    uint8_t PlayerNumber = 0;
};
template <>
struct Message<Endpoint::EmergencyMeeting> {};
template <>
struct Message<Endpoint::ReportBody> {
    // The dead player whose body is reported, not the reporter.
    uint8_t PlayerNumber = 0;
};
template <>
struct Message<Endpoint::ChatMessage> {
    // The member may share the struct's name only while the struct declares no constructor. Adding
    // one would make this ill-formed, here and in the outgoing messages that have a Message text.
    std::string Message;
};
template <>
struct Message<Endpoint::RegisterVote> {
    // Signed because -1 stands for a skip; a positive value is the number of the player voted for.
    int8_t Vote = 0;
};
template <>
struct Message<Endpoint::TaskStart> {
    int8_t TaskID = 0;
};
template <>
struct Message<Endpoint::TaskEnd> {
    int8_t TaskID = 0;
};
template <>
struct Message<Endpoint::PlayerCustomize> {
    uint8_t Color = 0;
};
template <>
struct Message<Endpoint::Sabotage> {
    int8_t SabotageId = 0;
};
template <>
struct Message<Endpoint::SabotageTaskEnd> {
    // The codec fills this struct by position, so the order of the two members is part of the
    // contract.
    int8_t SabotageId = 0;
    int8_t TaskId = 0;
};
template <>
struct Message<Endpoint::SabotageTaskStart> {
    int8_t TaskId = 0;
};
template <>
struct Message<Endpoint::KickUser> {
    // Four bytes wide, unlike the uint8_t player numbers elsewhere. Compare it at full width: 257
    // cut to uint8_t would become 1 and name another player.
    int32_t PlayerNumber = 0;
};
template <>
struct Message<Endpoint::PlayerHatPetCustomize> {
    // Hat before pet, which the codec's positional fill relies on.
    uint8_t HatIndex = 0;
    uint8_t PetIndex = 0;
};

using InputState = Message<Endpoint::InputState>;
using EnterVent = Message<Endpoint::EnterVent>;
using NavigateToVent = Message<Endpoint::NavigateToVent>;
using ExitVent = Message<Endpoint::ExitVent>;
using KillPlayer = Message<Endpoint::KillPlayer>;
using EmergencyMeeting = Message<Endpoint::EmergencyMeeting>;
using ReportBody = Message<Endpoint::ReportBody>;
using ChatMessage = Message<Endpoint::ChatMessage>;
using RegisterVote = Message<Endpoint::RegisterVote>;
using TaskStart = Message<Endpoint::TaskStart>;
using TaskEnd = Message<Endpoint::TaskEnd>;
using GameStart = Message<Endpoint::GameStart>;
using PlayerCustomize = Message<Endpoint::PlayerCustomize>;
using AccessCamera = Message<Endpoint::AccessCamera>;
using ReleaseCamera = Message<Endpoint::ReleaseCamera>;
using AccessSensors = Message<Endpoint::AccessSensors>;
using ReleaseSensors = Message<Endpoint::ReleaseSensors>;
using Sabotage = Message<Endpoint::Sabotage>;
using SabotageTaskEnd = Message<Endpoint::SabotageTaskEnd>;
using SabotageTaskStart = Message<Endpoint::SabotageTaskStart>;
using ToggleRoomType = Message<Endpoint::ToggleRoomType>;
using KickUser = Message<Endpoint::KickUser>;
using PlayerHatPetCustomize = Message<Endpoint::PlayerHatPetCustomize>;

// What a room is handed: every kind a client sends but the join and
// acknowledgements, which are handled before a room sees a message.
template <Endpoint Kind>
struct ForRoom : std::bool_constant<!std::same_as<protocol::ToServerOf<Kind>, protocol::Absent> &&
                                    Kind != Endpoint::JoinMatch && Kind != Endpoint::Ack> {};

}  // namespace in

// Everything a joined player may send.
using ClientMessage = protocol::KindVariant<in::Message, in::ForRoom>;

// ---- Server to client -------------------------------------------------------

namespace out {

// What the server sends on kind `Kind`; a kind sent without a table carries
// nothing.
template <Endpoint Kind>
struct Message;
// Bareness is judged per direction, so one kind can be empty one way and carry a table the other.
// AccessCamera, for instance, has no members as a request but answers with Success.
template <Endpoint Kind>
requires std::same_as<protocol::ToClientOf<Kind>, protocol::Bare>
struct Message<Kind> {
};

// An element of WorldState and not a message of its own, so it has no kind.
struct PlayerState {
    uint8_t PlayerIndex = 0;
    // Positions are doubles here but floats in KillPlayerAck, so the same spot may differ slightly
    // between the two after rounding.
    double X = 0;
    double Y = 0;
    uint32_t PredictionID = 0;
    friend bool operator==(const PlayerState&, const PlayerState&) = default;
};

template <>
struct Message<Endpoint::WorldState> {
    std::vector<PlayerState> PlayerStates;
};
template <>
struct Message<Endpoint::EnterVent> {
    // Requests carry no sender number, so the server's message has to name the player. The other
    // two vent messages follow the same pattern.
    uint8_t Initiator = 0;
    uint8_t VentIndex = 0;
};
template <>
struct Message<Endpoint::NavigateToVent> {
    uint8_t Initiator = 0;
    uint8_t VentIndex = 0;
};
template <>
struct Message<Endpoint::ExitVent> {
    uint8_t Initiator = 0;
    uint8_t VentIndex = 0;
};
template <>
struct Message<Endpoint::EmergencyMeeting> {
    uint8_t PlayerNumber = 0;
    // A byte, so values above 255 do not fit. The voting times in the messages below have the same
    // limit.
    uint8_t TimeToVote = 0;
};
template <>
struct Message<Endpoint::ReportBody> {
    uint8_t PlayerNumber = 0;  // the dead player
    uint8_t KilledPlayer = 0;  // the reporter
    uint8_t TimeToVote = 0;
};
template <>
struct Message<Endpoint::ChatMessage> {
    // The number and the time are added by the server; the incoming chat message has only its
    // text.
    uint8_t PlayerNumber = 0;
    std::string Message;
    uint64_t Time = 0;
};
template <>
struct Message<Endpoint::RegisterVote> {
    uint8_t PlayerNumber = 0;
    uint8_t VotingTime = 0;
};
template <>
struct Message<Endpoint::StartVoting> {
    uint8_t VotingTime = 0;
};
template <>
struct Message<Endpoint::VotingResult> {
    // Indexed by voter number, with index 0 unused, in the form Meeting::Votes returns. {0, 3, 3,
    // -1} means players 1 and 2 voted for 3 while player 3 skipped.
    std::vector<int8_t> Votes;
    bool Vexor = false;
};
template <>
struct Message<Endpoint::TaskStart> {
    bool Success = false;
};
template <>
struct Message<Endpoint::TaskCompleteStatus> {
    // A wider type than the two ids beside it, and the same type as TasksDone in PlayerDisconnect.
    int32_t TasksDone = 0;
    int8_t CompletedTaskID = 0;
    int8_t SubTaskID = 0;
};
template <>
struct Message<Endpoint::JoinMatch> {
    // When false, the encoder writes only this flag, Message and RoomID. Whatever the members from
    // PlayerIndex and Settings onwards hold is then not sent.
    bool Success = false;
    std::string Message;
    uint8_t PlayerIndex = 0;
    std::string RoomID;
    GameSettings Settings;
    std::vector<PlayerInfo> Players;
    bool Private = false;
    bool IsHost = false;
};
template <>
struct Message<Endpoint::PlayerJoin> {
    // A list, even when a single player has joined, written by the same helper as the join
    // answer's players.
    std::vector<PlayerInfo> Players;
};
template <>
struct Message<Endpoint::PlayerDisconnect> {
    uint8_t Number = 0;
    int32_t TasksDone = 0;
    bool Vexor = false;
};
template <>
struct Message<Endpoint::GameStart> {
    // Player numbers, unsigned as elsewhere, while the two task lists are signed bytes like the
    // task ids in requests.
    std::vector<uint8_t> Vexors;
    std::vector<int8_t> Tasks;
    int32_t TotalTasks = 0;
    std::vector<int8_t> SubTasksSet;
};
template <>
struct Message<Endpoint::GameEnd> {
    uint8_t Winner = 0;
    // Player numbers again, so clients can be told the roles together with the winner.
    std::vector<uint8_t> Vexors;
    uint8_t Reason = 0;
};
// Travels on its own kind instead of sharing KillPlayer, the kind of the request. EndpointOf
// therefore returns KillPlayerAck for it.
template <>
struct Message<Endpoint::KillPlayerAck> {
    uint8_t Initiator = 0;
    uint8_t PlayerNumber = 0;
    float X = 0;
    float Y = 0;
};
template <>
struct Message<Endpoint::PlayerCustomize> {
    uint8_t Initiator = 0;
    uint8_t PlayerNumber = 0;
    uint8_t ColorIndex = 0;
};
template <>
struct Message<Endpoint::AccessCamera> {
    bool Success = false;
};
template <>
struct Message<Endpoint::ReleaseCamera> {
    bool Success = false;
    // Only the release answer has this count; the access answer reports success alone.
    int32_t NumPlayersUsingCamera = 0;
};
template <>
struct Message<Endpoint::AccessSensors> {
    bool Success = false;
};
template <>
struct Message<Endpoint::ReleaseSensors> {
    bool Success = false;
};
template <>
struct Message<Endpoint::Sabotage> {
    int8_t SabotageId = 0;
};
template <>
struct Message<Endpoint::SabotageFinish> {
    int8_t SabotageId = 0;
};
// Like a kill, a sabotage repair is answered on separate kinds. This one names no task: the
// encoder writes 0 in the table's first field.
template <>
struct Message<Endpoint::SabotageTaskStartAck> {
    bool Success = false;
};
template <>
struct Message<Endpoint::SabotageTaskEndAck> {
    // The task only. The request also names the sabotage, but this answer does not repeat it.
    int8_t TaskId = 0;
};
template <>
struct Message<Endpoint::KickUser> {
    // The same width as in the request, so the number can be passed on without conversion.
    int32_t PlayerNumber = 0;
};
template <>
struct Message<Endpoint::SwitchHost> {
    // Also a four-byte player number, so a uint8_t roster number widens into it without loss.
    int32_t NewHost = 0;
};
template <>
struct Message<Endpoint::PlayerHatPetCustomize> {
    uint8_t PlayerNumber = 0;
    // Pet before hat, the reverse of the request. Assign these by name, since a positional copy
    // between the two would swap them without an error.
    uint8_t PetIndex = 0;
    uint8_t HatIndex = 0;
};

// Named after the tables they travel as.
using WorldState = Message<Endpoint::WorldState>;
using EnterVentAck = Message<Endpoint::EnterVent>;
using NavigateToVentAck = Message<Endpoint::NavigateToVent>;
using ExitVentAck = Message<Endpoint::ExitVent>;
using EmergencyMeetingInfo = Message<Endpoint::EmergencyMeeting>;
using ReportBodyInfo = Message<Endpoint::ReportBody>;
using ChatMessage = Message<Endpoint::ChatMessage>;
using RegisterVoteAck = Message<Endpoint::RegisterVote>;
using StartVoting = Message<Endpoint::StartVoting>;
using VotingResult = Message<Endpoint::VotingResult>;
using TaskStartAck = Message<Endpoint::TaskStart>;
using TaskCompleteStatus = Message<Endpoint::TaskCompleteStatus>;
using JoinMatchAck = Message<Endpoint::JoinMatch>;
using PlayerJoin = Message<Endpoint::PlayerJoin>;
using PlayerDisconnect = Message<Endpoint::PlayerDisconnect>;
using GameStart = Message<Endpoint::GameStart>;
using GameEnd = Message<Endpoint::GameEnd>;
using KillPlayerAck = Message<Endpoint::KillPlayerAck>;
using PlayerCustomizeResponse = Message<Endpoint::PlayerCustomize>;
using AccessCameraAck = Message<Endpoint::AccessCamera>;
using ReleaseCameraAck = Message<Endpoint::ReleaseCamera>;
using AccessSensorsAck = Message<Endpoint::AccessSensors>;
using ReleaseSensorsAck = Message<Endpoint::ReleaseSensors>;
using Sabotage = Message<Endpoint::Sabotage>;
using SabotageFinish = Message<Endpoint::SabotageFinish>;
using SabotageTaskStartAck = Message<Endpoint::SabotageTaskStartAck>;
using SabotageTaskEndAck = Message<Endpoint::SabotageTaskEndAck>;
using ToggleRoomType = Message<Endpoint::ToggleRoomType>;
using KickUser = Message<Endpoint::KickUser>;
using SwitchHost = Message<Endpoint::SwitchHost>;
using StartingSoon = Message<Endpoint::StartingSoon>;
using PlayerHatPetCustomizeResponse = Message<Endpoint::PlayerHatPetCustomize>;

// Every kind the server sends to a player: acknowledgements belong to the
// transport.
template <Endpoint Kind>
struct FromRoom : std::bool_constant<!std::same_as<protocol::ToClientOf<Kind>, protocol::Absent> &&
                                     Kind != Endpoint::Ack> {};

}  // namespace out

using ServerMessage = protocol::KindVariant<out::Message, out::FromRoom>;

// The endpoint a server message travels on (answers share their request's).
Endpoint EndpointOf(const ServerMessage& message);

}  // namespace vexor::server::game
