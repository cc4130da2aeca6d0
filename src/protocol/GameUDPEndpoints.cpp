#include "protocol/GameUDPEndpoints.h"

namespace vexor::protocol {

std::optional<GameUDPEndpoints> ToGameUDPEndpoint(std::uint8_t value) {
    if (value >= GameUDPEndpointCount)
        return std::nullopt;
    return static_cast<GameUDPEndpoints>(value);
}

std::string_view EndpointName(GameUDPEndpoints endpoint) {
    using enum GameUDPEndpoints;
    switch (endpoint) {
        case Handshake:
            return "Handshake";
        case HandshakeAck:
            return "HandshakeAck";
        case Ping:
            return "Ping";
        case Pong:
            return "Pong";
        case InputState:
            return "InputState";
        case WorldState:
            return "WorldState";
        case EnterVent:
            return "EnterVent";
        case NavigateToVent:
            return "NavigateToVent";
        case ExitVent:
            return "ExitVent";
        case KillPlayer:
            return "KillPlayer";
        case EmergencyMeeting:
            return "EmergencyMeeting";
        case ReportBody:
            return "ReportBody";
        case ChatMessage:
            return "ChatMessage";
        case RegisterVote:
            return "RegisterVote";
        case StartVoting:
            return "StartVoting";
        case VotingResult:
            return "VotingResult";
        case TaskStart:
            return "TaskStart";
        case TaskEnd:
            return "TaskEnd";
        case TaskCompleteStatus:
            return "TaskCompleteStatus";
        case Ack:
            return "Ack";
        case JoinMatch:
            return "JoinMatch";
        case PlayerJoin:
            return "PlayerJoin";
        case PlayerDisconnect:
            return "PlayerDisconnect";
        case GameStart:
            return "GameStart";
        case GameEnd:
            return "GameEnd";
        case KillPlayerAck:
            return "KillPlayerAck";
        case EmergencyMeetingInfo:
            return "EmergencyMeetingInfo";
        case PlayerCustomize:
            return "PlayerCustomize";
        case AccessCamera:
            return "AccessCamera";
        case ReleaseCamera:
            return "ReleaseCamera";
        case AccessHeartBeat:
            return "AccessHeartBeat";
        case ReleaseHeartBeat:
            return "ReleaseHeartBeat";
        case AccessSensors:
            return "AccessSensors";
        case ReleaseSensors:
            return "ReleaseSensors";
        case Sabotage:
            return "Sabotage";
        case SabotageFinish:
            return "SabotageFinish";
        case SabotageTaskEnd:
            return "SabotageTaskEnd";
        case SabotageTaskStart:
            return "SabotageTaskStart";
        case SabotageTaskStartAck:
            return "SabotageTaskStartAck";
        case SabotageTaskEndAck:
            return "SabotageTaskEndAck";
        case CreateRoom:
            return "CreateRoom";
        case ToggleRoomType:
            return "ToggleRoomType";
        case KickUser:
            return "KickUser";
        case SwitchHost:
            return "SwitchHost";
        case StartingSoon:
            return "StartingSoon";
        case PlayerHatPetCustomize:
            return "PlayerHatPetCustomize";
    }
    return "unknown";
}

}  // namespace vexor::protocol
