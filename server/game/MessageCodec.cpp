/*
 * Translates between FlatBuffers bytes and the plain message values the rules use. Incoming bytes
 * are verified as the table of their kind, then the Read overload for that table copies the fields
 * into an in::Message. Outgoing values take the opposite path: std::visit finds the held kind, its
 * Write overload builds the table from its children upwards, and Encode finishes the buffer. A new
 * kind with a table needs its own overload here, because the templates select them by type. The
 * builder belongs to the caller, while the WorldState scratch list is kept per thread.
 */
#include "server/game/MessageCodec.h"

#include <vector>

#include "protocol/ReadVerified.h"
#include "schema/game_generated.h"

namespace vexor::server::game {

namespace fb = UDPPackets;
using protocol::GameMessage;
using protocol::ToClientOf;
using protocol::ToServerOf;

namespace {

// ---- Reading: each request table into the rules' value ----------------------

// One per client per tick: the inputs go straight into the rules' vector.
in::InputState Read(const fb::InputState& t) {
    in::InputState input{t.StartPredictionID(), {}};
    // A verified table may still lack the list, which leaves Inputs empty. A null entry becomes a
    // default Vec2, so the entries after it keep their positions relative to StartPredictionID.
    if (const auto* inputs = t.Inputs()) {
        for (const auto* v : *inputs) {
            input.Inputs.push_back(v ? Vec2{v->X(), v->Y()} : Vec2{});
        }
    }
    return input;
}
in::EnterVent Read(const fb::EnterVent& t) {
    // The braces forbid narrowing: if the schema field grew wider than the message's member, this
    // would fail to compile instead of cutting the value. The other readers that return braced
    // values get the same check.
    return {t.VentIndex()};
}
in::NavigateToVent Read(const fb::NavigateToVent& t) {
    return {t.VentIndex()};
}
in::ExitVent Read(const fb::ExitVent& t) {
    return {t.VentIndex()};
}
in::KillPlayer Read(const fb::KillPlayer& t) {
    return {t.PlayerNumber()};
}
in::EmergencyMeeting Read(const fb::EmergencyMeeting&) {
    return {};  // the caller is the sender, whatever it wrote
}
in::ReportBody Read(const fb::ReportBody& t) {
    return {t.PlayerNumber()};
}
in::ChatMessage Read(const fb::ChatMessage& t) {
    // The explicit std::string copies the text, so the message stays valid after the payload
    // buffer is reused.
    return {std::string(protocol::StringOrEmpty(t.Message()))};
}
in::RegisterVote Read(const fb::RegisterVote& t) {
    return {t.Vote()};
}
in::TaskStart Read(const fb::TaskStart& t) {
    return {t.TaskID()};
}
in::TaskEnd Read(const fb::TaskEnd& t) {
    return {t.TaskID()};
}
in::PlayerCustomize Read(const fb::PlayerCustomize& t) {
    return {t.Color()};
}
in::Sabotage Read(const fb::Sabotage& t) {
    return {t.SabotageId()};
}
in::SabotageTaskEnd Read(const fb::SabotageTaskEnd& t) {
    // Filled by position. Both fields are int8_t, so a swapped pair would still compile.
    return {t.SabotageId(), t.TaskId()};
}
in::SabotageTaskStart Read(const fb::SabotageTaskStart& t) {
    return {t.TaskId()};
}
in::KickUser Read(const fb::KickUser& t) {
    return {t.PlayerNumber()};
}
in::PlayerHatPetCustomize Read(const fb::PlayerHatPetCustomize& t) {
    // Hat comes first here, but the matching response table takes the pet first. All are single
    // bytes, so the compiler does not catch a mix-up.
    return {t.HatIndex(), t.PetIndex()};
}

// A kind without a table must come without bytes.
template <Endpoint Kind>
std::optional<ClientMessage> Decode(std::span<const uint8_t> payload) {
    using Table = ToServerOf<Kind>;
    // The branch not taken is discarded at compile time, so bare kinds need no Read overload.
    if constexpr (protocol::PayloadTable<Table>) {
        const auto* table = protocol::ReadVerified<Table>(payload, GameMessage<Kind>::ToServerName);
        if (!table)
            return std::nullopt;
        // Naming the type ties the overload to Kind, since a Read that returned another kind's
        // message would not convert. The return then wraps the value in the variant.
        in::Message<Kind> message = Read(*table);
        return message;
    } else {
        if (!payload.empty())
            return std::nullopt;
        return in::Message<Kind>{};
    }
}

}  // namespace

std::optional<ClientMessage> DecodeClientMessage(Endpoint endpoint,
                                                 std::span<const uint8_t> payload) {
    // Stays empty unless the kind passes ForRoom and its payload decodes, so callers see one
    // result for a wrong kind and for bad bytes.
    std::optional<ClientMessage> message;
    // Turns the runtime endpoint into a template argument. The filter inside has to be if
    // constexpr, because excluded kinds are not alternatives of ClientMessage and Decode would not
    // compile for them.
    protocol::WithKind(endpoint, [&]<Endpoint Kind>() {
        if constexpr (in::ForRoom<Kind>::value)
            message = Decode<Kind>(payload);
    });
    return message;
}

std::optional<std::string> DecodeJoinMatch(std::span<const uint8_t> payload) {
    const auto* t = protocol::ReadVerified<ToServerOf<Endpoint::JoinMatch>>(
        payload, GameMessage<Endpoint::JoinMatch>::ToServerName);
    if (!t)
        return std::nullopt;
    // Copies the id out of the payload, so the result may outlive it.
    return std::string(protocol::StringOrEmpty(t->RoomID()));
}

namespace {

// ---- Writing: each message as its kind's table ------------------------------

using Builder = flatbuffers::FlatBufferBuilder;
template <typename Table>
using Offset = flatbuffers::Offset<Table>;

Offset<fb::Player> WritePlayer(Builder& b, const PlayerInfo& p) {
    // The name is created as an argument, so it is complete before CreatePlayer opens its table;
    // FlatBuffers does not allow a string or vector to be started inside an open table. The 0
    // fills a schema field that PlayerInfo has no member for.
    return fb::CreatePlayer(b, p.Number, p.Color, p.Vexor, b.CreateString(p.Name), 0, p.Hat, p.Pet);
}

Offset<flatbuffers::Vector<Offset<fb::Player>>> WritePlayers(
    Builder& b, const std::vector<PlayerInfo>& players) {
    // The player tables are written first and only their offsets are collected, because the vector
    // cannot be open while its elements are being built.
    std::vector<Offset<fb::Player>> offsets;
    offsets.reserve(players.size());
    for (const auto& p : players)
        offsets.push_back(WritePlayer(b, p));
    return b.CreateVector(offsets);
}

Offset<fb::OnlineGameSettings> WriteSettings(Builder& b, const GameSettings& s) {
    // The arguments are matched by position and all are uint8_t, so a setting added or moved in
    // the schema must be moved here too; a wrong order compiles and sends the wrong values.
    return fb::CreateOnlineGameSettings(
        b, s.NumVexors, s.MaxPlayers, s.MinPlayers, s.IdealWaitTimeInSeconds, s.StartTimeInSeconds,
        s.KillDistance, s.KillCooldownTime, s.GameStartVexorActionCooldown,
        s.EmergencyMeetingVexorActionCooldown, s.EmergencyMeetingWaitTime,
        s.EmergencyMeetingCooldownTime, s.MaxEmergencyMeetings, s.MovementSpeed,
        s.PrivateRoomStartTimeInSeconds, s.CrewVisionRadius, s.VexorVisionRadius);
}

// 30 times a second to every player: the entry offsets live in storage kept
// across messages, so a warm encoder allocates nothing.
Offset<fb::WorldState> Write(Builder& b, const out::WorldState& m) {
    // Being thread_local, the list is not shared between threads that encode at the same time. It
    // is cleared for each message because offsets mean something only in the buffer that produced
    // them; clearing keeps the capacity.
    thread_local std::vector<Offset<fb::PlayerState>> states;
    states.clear();
    for (const auto& s : m.PlayerStates)
        states.push_back(fb::CreatePlayerState(b, s.PlayerIndex, s.X, s.Y, s.PredictionID));
    return fb::CreateWorldState(b, b.CreateVector(states));
}
Offset<fb::EnterVentAck> Write(Builder& b, const out::EnterVentAck& m) {
    return fb::CreateEnterVentAck(b, m.Initiator, m.VentIndex);
}
Offset<fb::NavigateToVentAck> Write(Builder& b, const out::NavigateToVentAck& m) {
    return fb::CreateNavigateToVentAck(b, m.Initiator, m.VentIndex);
}
Offset<fb::ExitVentAck> Write(Builder& b, const out::ExitVentAck& m) {
    return fb::CreateExitVentAck(b, m.Initiator, m.VentIndex);
}
Offset<fb::EmergencyMeetingInfo> Write(Builder& b, const out::EmergencyMeetingInfo& m) {
    return fb::CreateEmergencyMeetingInfo(b, m.PlayerNumber, m.TimeToVote);
}
Offset<fb::ReportBodyInfo> Write(Builder& b, const out::ReportBodyInfo& m) {
    // PlayerNumber is the dead player and KilledPlayer the reporter, as Messages.h notes. The
    // names invite a swap that would compile.
    return fb::CreateReportBodyInfo(b, m.PlayerNumber, m.KilledPlayer, m.TimeToVote);
}
Offset<fb::ChatMessage> Write(Builder& b, const out::ChatMessage& m) {
    return fb::CreateChatMessage(b, m.PlayerNumber, b.CreateString(m.Message), m.Time);
}
Offset<fb::RegisterVoteAck> Write(Builder& b, const out::RegisterVoteAck& m) {
    return fb::CreateRegisterVoteAck(b, m.PlayerNumber, m.VotingTime);
}
Offset<fb::StartVoting> Write(Builder& b, const out::StartVoting& m) {
    return fb::CreateStartVoting(b, m.VotingTime);
}
Offset<fb::VotingResult> Write(Builder& b, const out::VotingResult& m) {
    return fb::CreateVotingResult(b, b.CreateVector(m.Votes), m.Vexor);
}
Offset<fb::TaskStartAck> Write(Builder& b, const out::TaskStartAck& m) {
    return fb::CreateTaskStartAck(b, m.Success);
}
Offset<fb::TaskCompleteStatus> Write(Builder& b, const out::TaskCompleteStatus& m) {
    return fb::CreateTaskCompleteStatus(b, m.TasksDone, m.CompletedTaskID, m.SubTaskID);
}
// A refusal carries its reason and the room only.
Offset<fb::JoinMatchAck> Write(Builder& b, const out::JoinMatchAck& m) {
    // A zero offset leaves the field out of the table, so an empty reason is absent rather than
    // sent as an empty string. The room id below is written even when empty.
    auto message = m.Message.empty() ? 0 : b.CreateString(m.Message);
    auto room = b.CreateString(m.RoomID);
    if (!m.Success)
        return fb::CreateJoinMatchAck(b, false, message, 0, room);
    // Settings, players and state are finished before the answer's own table opens, as nested
    // tables must be. They are built only on success, so a refusal stays small.
    auto settings = WriteSettings(b, m.Settings);
    auto state = fb::CreateOnlineGameState(b, WritePlayers(b, m.Players));
    return fb::CreateJoinMatchAck(b, true, message, m.PlayerIndex, room, settings, state, m.Private,
                                  m.IsHost);
}
Offset<fb::PlayerJoin> Write(Builder& b, const out::PlayerJoin& m) {
    return fb::CreatePlayerJoin(b, WritePlayers(b, m.Players));
}
Offset<fb::PlayerDisconnect> Write(Builder& b, const out::PlayerDisconnect& m) {
    return fb::CreatePlayerDisconnect(b, m.Number, m.TasksDone, m.Vexor);
}
Offset<fb::GameStart> Write(Builder& b, const out::GameStart& m) {
    // C++ does not fix the order in which these vectors are created, so their place in the buffer
    // may vary between compilers. Readers follow offsets and are unaffected.
    return fb::CreateGameStart(b, b.CreateVector(m.Vexors), b.CreateVector(m.Tasks), m.TotalTasks,
                               b.CreateVector(m.SubTasksSet));
}
Offset<fb::GameEnd> Write(Builder& b, const out::GameEnd& m) {
    return fb::CreateGameEnd(b, m.Winner, b.CreateVector(m.Vexors), m.Reason);
}
Offset<fb::KillPlayerAck> Write(Builder& b, const out::KillPlayerAck& m) {
    return fb::CreateKillPlayerAck(b, m.Initiator, m.PlayerNumber, m.X, m.Y);
}
Offset<fb::PlayerCustomizeResponse> Write(Builder& b, const out::PlayerCustomizeResponse& m) {
    return fb::CreatePlayerCustomizeResponse(b, m.Initiator, m.PlayerNumber, m.ColorIndex);
}
Offset<fb::AccessCameraAck> Write(Builder& b, const out::AccessCameraAck& m) {
    return fb::CreateAccessCameraAck(b, m.Success);
}
Offset<fb::ReleaseCameraAck> Write(Builder& b, const out::ReleaseCameraAck& m) {
    return fb::CreateReleaseCameraAck(b, m.Success, m.NumPlayersUsingCamera);
}
Offset<fb::AccessSensorsAck> Write(Builder& b, const out::AccessSensorsAck& m) {
    return fb::CreateAccessSensorsAck(b, m.Success);
}
Offset<fb::ReleaseSensorsAck> Write(Builder& b, const out::ReleaseSensorsAck& m) {
    return fb::CreateReleaseSensorsAck(b, m.Success);
}
Offset<fb::Sabotage> Write(Builder& b, const out::Sabotage& m) {
    return fb::CreateSabotage(b, m.SabotageId);
}
Offset<fb::SabotageFinish> Write(Builder& b, const out::SabotageFinish& m) {
    return fb::CreateSabotageFinish(b, m.SabotageId);
}
Offset<fb::SabotageTaskStartAck> Write(Builder& b, const out::SabotageTaskStartAck& m) {
    // The 0 fills the table's first field, which the message value does not carry. The end
    // acknowledgement below does the same.
    return fb::CreateSabotageTaskStartAck(b, 0, m.Success);
}
Offset<fb::SabotageTaskEndAck> Write(Builder& b, const out::SabotageTaskEndAck& m) {
    return fb::CreateSabotageTaskEndAck(b, 0, m.TaskId);
}
Offset<fb::KickUser> Write(Builder& b, const out::KickUser& m) {
    return fb::CreateKickUser(b, m.PlayerNumber);
}
Offset<fb::SwitchHost> Write(Builder& b, const out::SwitchHost& m) {
    return fb::CreateSwitchHost(b, 0, m.NewHost);
}
Offset<fb::PlayerHatPetCustomizeResponse> Write(Builder& b,
                                                const out::PlayerHatPetCustomizeResponse& m) {
    // Pet before hat, the reverse of the request's order.
    return fb::CreatePlayerHatPetCustomizeResponse(b, m.PlayerNumber, m.PetIndex, m.HatIndex);
}

// Kinds without a table write nothing.
template <Endpoint Kind>
void Encode(Builder& b, const out::Message<Kind>& message) {
    // A bare kind never reaches Finish and leaves the builder empty, which is the sign
    // EncodeServerMessage looks for.
    if constexpr (protocol::PayloadTable<ToClientOf<Kind>>) {
        const Offset<ToClientOf<Kind>> table = Write(b, message);
        b.Finish(table);
    }
}

}  // namespace

std::span<const uint8_t> EncodeServerMessage(const ServerMessage& message, Builder& builder) {
    // Drops the previous message but keeps the builder's memory for reuse, so a span returned
    // earlier must not be read after this.
    builder.Clear();
    std::visit([&builder]<Endpoint Kind>(const out::Message<Kind>& m) { Encode(builder, m); },
               message);
    // Even a table with all its fields at their defaults takes some bytes once finished, so size 0
    // means a kind without a table and not an empty message.
    if (builder.GetSize() == 0)
        return {};
    return {builder.GetBufferPointer(), builder.GetSize()};
}

}  // namespace vexor::server::game
