#include "protocol/IncomingMessage.h"

namespace vexor::protocol {

bool VerifyIncoming(std::uint8_t kind, std::span<const std::uint8_t> payload) {
    const auto endpoint = ToGameUDPEndpoint(kind);
    if (!endpoint)
        return false;
    switch (*endpoint) {
        case GameUDPEndpoints::ToggleRoomType:
        case GameUDPEndpoints::StartingSoon:
            return true;
        case GameUDPEndpoints::WorldState:
            return nullptr != ReadIncoming<GameUDPEndpoints::WorldState>(payload);
        case GameUDPEndpoints::EnterVent:
            return nullptr != ReadIncoming<GameUDPEndpoints::EnterVent>(payload);
        case GameUDPEndpoints::NavigateToVent:
            return nullptr != ReadIncoming<GameUDPEndpoints::NavigateToVent>(payload);
        case GameUDPEndpoints::ExitVent:
            return nullptr != ReadIncoming<GameUDPEndpoints::ExitVent>(payload);
        case GameUDPEndpoints::EmergencyMeeting:
            return nullptr != ReadIncoming<GameUDPEndpoints::EmergencyMeeting>(payload);
        case GameUDPEndpoints::ReportBody:
            return nullptr != ReadIncoming<GameUDPEndpoints::ReportBody>(payload);
        case GameUDPEndpoints::ChatMessage:
            return nullptr != ReadIncoming<GameUDPEndpoints::ChatMessage>(payload);
        case GameUDPEndpoints::RegisterVote:
            return nullptr != ReadIncoming<GameUDPEndpoints::RegisterVote>(payload);
        case GameUDPEndpoints::StartVoting:
            return nullptr != ReadIncoming<GameUDPEndpoints::StartVoting>(payload);
        case GameUDPEndpoints::VotingResult:
            return nullptr != ReadIncoming<GameUDPEndpoints::VotingResult>(payload);
        case GameUDPEndpoints::TaskStart:
            return nullptr != ReadIncoming<GameUDPEndpoints::TaskStart>(payload);
        case GameUDPEndpoints::TaskCompleteStatus:
            return nullptr != ReadIncoming<GameUDPEndpoints::TaskCompleteStatus>(payload);
        case GameUDPEndpoints::Ack:
            return nullptr != ReadIncoming<GameUDPEndpoints::Ack>(payload);
        case GameUDPEndpoints::JoinMatch:
            return nullptr != ReadIncoming<GameUDPEndpoints::JoinMatch>(payload);
        case GameUDPEndpoints::PlayerJoin:
            return nullptr != ReadIncoming<GameUDPEndpoints::PlayerJoin>(payload);
        case GameUDPEndpoints::PlayerDisconnect:
            return nullptr != ReadIncoming<GameUDPEndpoints::PlayerDisconnect>(payload);
        case GameUDPEndpoints::GameStart:
            return nullptr != ReadIncoming<GameUDPEndpoints::GameStart>(payload);
        case GameUDPEndpoints::GameEnd:
            return nullptr != ReadIncoming<GameUDPEndpoints::GameEnd>(payload);
        case GameUDPEndpoints::KillPlayerAck:
            return nullptr != ReadIncoming<GameUDPEndpoints::KillPlayerAck>(payload);
        case GameUDPEndpoints::PlayerCustomize:
            return nullptr != ReadIncoming<GameUDPEndpoints::PlayerCustomize>(payload);
        case GameUDPEndpoints::AccessCamera:
            return nullptr != ReadIncoming<GameUDPEndpoints::AccessCamera>(payload);
        case GameUDPEndpoints::ReleaseCamera:
            return nullptr != ReadIncoming<GameUDPEndpoints::ReleaseCamera>(payload);
        case GameUDPEndpoints::AccessSensors:
            return nullptr != ReadIncoming<GameUDPEndpoints::AccessSensors>(payload);
        case GameUDPEndpoints::ReleaseSensors:
            return nullptr != ReadIncoming<GameUDPEndpoints::ReleaseSensors>(payload);
        case GameUDPEndpoints::Sabotage:
            return nullptr != ReadIncoming<GameUDPEndpoints::Sabotage>(payload);
        case GameUDPEndpoints::SabotageFinish:
            return nullptr != ReadIncoming<GameUDPEndpoints::SabotageFinish>(payload);
        case GameUDPEndpoints::SabotageTaskStartAck:
            return nullptr != ReadIncoming<GameUDPEndpoints::SabotageTaskStartAck>(payload);
        case GameUDPEndpoints::SabotageTaskEndAck:
            return nullptr != ReadIncoming<GameUDPEndpoints::SabotageTaskEndAck>(payload);
        case GameUDPEndpoints::KickUser:
            return nullptr != ReadIncoming<GameUDPEndpoints::KickUser>(payload);
        case GameUDPEndpoints::SwitchHost:
            return nullptr != ReadIncoming<GameUDPEndpoints::SwitchHost>(payload);
        case GameUDPEndpoints::PlayerHatPetCustomize:
            return nullptr != ReadIncoming<GameUDPEndpoints::PlayerHatPetCustomize>(payload);
        default:
            return false;
    }
}

}  // namespace vexor::protocol
