#include "server/game/MessageCodec.h"

#include <type_traits>

#include "protocol/ReadVerified.h"
#include "schema/game_generated.h"

namespace vexor::server::game {

namespace fb = UDPPackets;

namespace {

template <typename Table>
const Table* Read(std::span<const uint8_t> payload, std::string_view name) {
    return protocol::ReadVerified<Table>(payload, name);
}

std::optional<ClientMessage> Empty(std::span<const uint8_t> payload, ClientMessage message) {
    if (!payload.empty())
        return std::nullopt;
    return message;
}

std::optional<ClientMessage> DecodeInput(std::span<const uint8_t> payload) {
    const auto* t = Read<fb::InputState>(payload, "InputState");
    if (!t)
        return std::nullopt;
    in::InputState input{t->StartPredictionID(), {}};
    if (const auto* inputs = t->Inputs()) {
        input.Inputs.reserve(inputs->size());
        for (const auto* v : *inputs) {
            input.Inputs.push_back(v ? Vec2{v->X(), v->Y()} : Vec2{});
        }
    }
    return input;
}

}  // namespace

std::optional<ClientMessage> DecodeClientMessage(Endpoint endpoint,
                                                 std::span<const uint8_t> payload) {
    using E = Endpoint;
    switch (endpoint) {
        case E::InputState:
            return DecodeInput(payload);
        case E::EnterVent:
            if (const auto* t = Read<fb::EnterVent>(payload, "EnterVent")) {
                return in::EnterVent{t->VentIndex()};
            }
            return std::nullopt;
        case E::NavigateToVent:
            if (const auto* t = Read<fb::NavigateToVent>(payload, "NavigateToVent")) {
                return in::NavigateToVent{t->VentIndex()};
            }
            return std::nullopt;
        case E::ExitVent:
            if (const auto* t = Read<fb::ExitVent>(payload, "ExitVent")) {
                return in::ExitVent{t->VentIndex()};
            }
            return std::nullopt;
        case E::KillPlayer:
            if (const auto* t = Read<fb::KillPlayer>(payload, "KillPlayer")) {
                return in::KillPlayer{t->PlayerNumber()};
            }
            return std::nullopt;
        case E::EmergencyMeeting:
            if (Read<fb::EmergencyMeeting>(payload, "EmergencyMeeting"))
                return in::EmergencyMeeting{};
            return std::nullopt;
        case E::ReportBody:
            if (const auto* t = Read<fb::ReportBody>(payload, "ReportBody")) {
                return in::ReportBody{t->PlayerNumber()};
            }
            return std::nullopt;
        case E::ChatMessage:
            if (const auto* t = Read<fb::ChatMessage>(payload, "ChatMessage")) {
                return in::ChatMessage{t->Message() ? t->Message()->str() : std::string()};
            }
            return std::nullopt;
        case E::RegisterVote:
            if (const auto* t = Read<fb::RegisterVote>(payload, "RegisterVote")) {
                return in::RegisterVote{t->Vote()};
            }
            return std::nullopt;
        case E::TaskStart:
            if (const auto* t = Read<fb::TaskStart>(payload, "TaskStart")) {
                return in::TaskStart{t->TaskID()};
            }
            return std::nullopt;
        case E::TaskEnd:
            if (const auto* t = Read<fb::TaskEnd>(payload, "TaskEnd"))
                return in::TaskEnd{t->TaskID()};
            return std::nullopt;
        case E::PlayerCustomize:
            if (const auto* t = Read<fb::PlayerCustomize>(payload, "PlayerCustomize")) {
                return in::PlayerCustomize{t->Color()};
            }
            return std::nullopt;
        case E::PlayerHatPetCustomize:
            if (const auto* t = Read<fb::PlayerHatPetCustomize>(payload, "PlayerHatPetCustomize")) {
                return in::PlayerHatPetCustomize{t->HatIndex(), t->PetIndex()};
            }
            return std::nullopt;
        case E::Sabotage:
            if (const auto* t = Read<fb::Sabotage>(payload, "Sabotage")) {
                return in::Sabotage{t->SabotageId()};
            }
            return std::nullopt;
        case E::SabotageTaskStart:
            if (const auto* t = Read<fb::SabotageTaskStart>(payload, "SabotageTaskStart")) {
                return in::SabotageTaskStart{t->TaskId()};
            }
            return std::nullopt;
        case E::SabotageTaskEnd:
            if (const auto* t = Read<fb::SabotageTaskEnd>(payload, "SabotageTaskEnd")) {
                return in::SabotageTaskEnd{t->SabotageId(), t->TaskId()};
            }
            return std::nullopt;
        case E::KickUser:
            if (const auto* t = Read<fb::KickUser>(payload, "KickUser")) {
                return in::KickUser{t->PlayerNumber()};
            }
            return std::nullopt;
        case E::GameStart:
            return Empty(payload, in::GameStart{});
        case E::AccessCamera:
            return Empty(payload, in::AccessCamera{});
        case E::ReleaseCamera:
            return Empty(payload, in::ReleaseCamera{});
        case E::AccessSensors:
            return Empty(payload, in::AccessSensors{});
        case E::ReleaseSensors:
            return Empty(payload, in::ReleaseSensors{});
        case E::ToggleRoomType:
            return Empty(payload, in::ToggleRoomType{});
        default:
            return std::nullopt;
    }
}

std::optional<std::string> DecodeJoinMatch(std::span<const uint8_t> payload) {
    const auto* t = Read<fb::JoinMatch>(payload, "JoinMatch");
    if (!t)
        return std::nullopt;
    return t->RoomID() ? t->RoomID()->str() : std::string();
}

namespace {

using Builder = flatbuffers::FlatBufferBuilder;

flatbuffers::Offset<fb::Player> WritePlayer(Builder& b, const PlayerInfo& p) {
    return fb::CreatePlayer(b, p.Number, p.Color, p.Vexor, b.CreateString(p.Name), 0, p.Hat, p.Pet);
}

flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<fb::Player>>> WritePlayers(
    Builder& b, const std::vector<PlayerInfo>& players) {
    std::vector<flatbuffers::Offset<fb::Player>> offsets;
    offsets.reserve(players.size());
    for (const auto& p : players)
        offsets.push_back(WritePlayer(b, p));
    return b.CreateVector(offsets);
}

flatbuffers::Offset<fb::OnlineGameSettings> WriteSettings(Builder& b, const GameSettings& s) {
    return fb::CreateOnlineGameSettings(
        b, s.NumVexors, s.MaxPlayers, s.MinPlayers, s.IdealWaitTimeInSeconds, s.StartTimeInSeconds,
        s.KillDistance, s.KillCooldownTime, s.GameStartVexorActionCooldown,
        s.EmergencyMeetingVexorActionCooldown, s.EmergencyMeetingWaitTime,
        s.EmergencyMeetingCooldownTime, s.MaxEmergencyMeetings, s.MovementSpeed,
        s.PrivateRoomStartTimeInSeconds, s.CrewVisionRadius, s.VexorVisionRadius);
}

// Finishes the table built by `write`; kinds without a table write nothing.
struct Writer {
    Builder& b;

    void operator()(const out::WorldState& m) const {
        std::vector<flatbuffers::Offset<fb::PlayerState>> states;
        states.reserve(m.PlayerStates.size());
        for (const auto& s : m.PlayerStates) {
            states.push_back(fb::CreatePlayerState(b, s.PlayerIndex, s.X, s.Y, s.PredictionID));
        }
        b.Finish(fb::CreateWorldState(b, b.CreateVector(states)));
    }
    void operator()(const out::EnterVentAck& m) const {
        b.Finish(fb::CreateEnterVentAck(b, m.Initiator, m.VentIndex));
    }
    void operator()(const out::NavigateToVentAck& m) const {
        b.Finish(fb::CreateNavigateToVentAck(b, m.Initiator, m.VentIndex));
    }
    void operator()(const out::ExitVentAck& m) const {
        b.Finish(fb::CreateExitVentAck(b, m.Initiator, m.VentIndex));
    }
    void operator()(const out::EmergencyMeetingInfo& m) const {
        b.Finish(fb::CreateEmergencyMeetingInfo(b, m.PlayerNumber, m.TimeToVote));
    }
    void operator()(const out::ReportBodyInfo& m) const {
        b.Finish(fb::CreateReportBodyInfo(b, m.PlayerNumber, m.KilledPlayer, m.TimeToVote));
    }
    void operator()(const out::ChatMessage& m) const {
        b.Finish(fb::CreateChatMessage(b, m.PlayerNumber, b.CreateString(m.Message), m.Time));
    }
    void operator()(const out::RegisterVoteAck& m) const {
        b.Finish(fb::CreateRegisterVoteAck(b, m.PlayerNumber, m.VotingTime));
    }
    void operator()(const out::StartVoting& m) const {
        b.Finish(fb::CreateStartVoting(b, m.VotingTime));
    }
    void operator()(const out::VotingResult& m) const {
        b.Finish(fb::CreateVotingResult(b, b.CreateVector(m.Votes), m.Vexor));
    }
    void operator()(const out::TaskStartAck& m) const {
        b.Finish(fb::CreateTaskStartAck(b, m.Success));
    }
    void operator()(const out::TaskCompleteStatus& m) const {
        b.Finish(fb::CreateTaskCompleteStatus(b, m.TasksDone, m.CompletedTaskID, m.SubTaskID));
    }
    void operator()(const out::JoinMatchAck& m) const {
        auto message = m.Message.empty() ? 0 : b.CreateString(m.Message);
        auto room = b.CreateString(m.RoomID);
        if (!m.Success) {
            b.Finish(fb::CreateJoinMatchAck(b, false, message, 0, room));
            return;
        }
        auto settings = WriteSettings(b, m.Settings);
        auto state = fb::CreateOnlineGameState(b, WritePlayers(b, m.Players));
        b.Finish(fb::CreateJoinMatchAck(b, true, message, m.PlayerIndex, room, settings, state,
                                        m.Private, m.IsHost));
    }
    void operator()(const out::PlayerJoin& m) const {
        b.Finish(fb::CreatePlayerJoin(b, WritePlayers(b, m.Players)));
    }
    void operator()(const out::PlayerDisconnect& m) const {
        b.Finish(fb::CreatePlayerDisconnect(b, m.Number, m.TasksDone, m.Vexor));
    }
    void operator()(const out::GameStart& m) const {
        b.Finish(fb::CreateGameStart(b, b.CreateVector(m.Vexors), b.CreateVector(m.Tasks),
                                     m.TotalTasks, b.CreateVector(m.SubTasksSet)));
    }
    void operator()(const out::GameEnd& m) const {
        b.Finish(fb::CreateGameEnd(b, m.Winner, b.CreateVector(m.Vexors), m.Reason));
    }
    void operator()(const out::KillPlayerAck& m) const {
        b.Finish(fb::CreateKillPlayerAck(b, m.Initiator, m.PlayerNumber, m.X, m.Y));
    }
    void operator()(const out::PlayerCustomizeResponse& m) const {
        b.Finish(fb::CreatePlayerCustomizeResponse(b, m.Initiator, m.PlayerNumber, m.ColorIndex));
    }
    void operator()(const out::AccessCameraAck& m) const {
        b.Finish(fb::CreateAccessCameraAck(b, m.Success));
    }
    void operator()(const out::ReleaseCameraAck& m) const {
        b.Finish(fb::CreateReleaseCameraAck(b, m.Success, m.NumPlayersUsingCamera));
    }
    void operator()(const out::AccessSensorsAck& m) const {
        b.Finish(fb::CreateAccessSensorsAck(b, m.Success));
    }
    void operator()(const out::ReleaseSensorsAck& m) const {
        b.Finish(fb::CreateReleaseSensorsAck(b, m.Success));
    }
    void operator()(const out::Sabotage& m) const { b.Finish(fb::CreateSabotage(b, m.SabotageId)); }
    void operator()(const out::SabotageFinish& m) const {
        b.Finish(fb::CreateSabotageFinish(b, m.SabotageId));
    }
    void operator()(const out::SabotageTaskStartAck& m) const {
        b.Finish(fb::CreateSabotageTaskStartAck(b, 0, m.Success));
    }
    void operator()(const out::SabotageTaskEndAck& m) const {
        b.Finish(fb::CreateSabotageTaskEndAck(b, 0, m.TaskId));
    }
    void operator()(const out::KickUser& m) const {
        b.Finish(fb::CreateKickUser(b, m.PlayerNumber));
    }
    void operator()(const out::SwitchHost& m) const {
        b.Finish(fb::CreateSwitchHost(b, 0, m.NewHost));
    }
    void operator()(const out::PlayerHatPetCustomizeResponse& m) const {
        b.Finish(
            fb::CreatePlayerHatPetCustomizeResponse(b, m.PlayerNumber, m.PetIndex, m.HatIndex));
    }
    void operator()(const out::ToggleRoomType&) const {}
    void operator()(const out::StartingSoon&) const {}
};

}  // namespace

std::span<const uint8_t> EncodeServerMessage(const ServerMessage& message, Builder& builder) {
    builder.Clear();
    std::visit(Writer{builder}, message);
    if (builder.GetSize() == 0)
        return {};
    return {builder.GetBufferPointer(), builder.GetSize()};
}

}  // namespace vexor::server::game
