#include "server/game/Messages.h"

namespace vexor::server::game {

namespace {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

Endpoint EndpointOf(const ServerMessage& message) {
    using E = Endpoint;
    return std::visit(
        Overloaded{
            [](const out::WorldState&) { return E::WorldState; },
            [](const out::EnterVentAck&) { return E::EnterVent; },
            [](const out::NavigateToVentAck&) { return E::NavigateToVent; },
            [](const out::ExitVentAck&) { return E::ExitVent; },
            [](const out::EmergencyMeetingInfo&) { return E::EmergencyMeeting; },
            [](const out::ReportBodyInfo&) { return E::ReportBody; },
            [](const out::ChatMessage&) { return E::ChatMessage; },
            [](const out::RegisterVoteAck&) { return E::RegisterVote; },
            [](const out::StartVoting&) { return E::StartVoting; },
            [](const out::VotingResult&) { return E::VotingResult; },
            [](const out::TaskStartAck&) { return E::TaskStart; },
            [](const out::TaskCompleteStatus&) { return E::TaskCompleteStatus; },
            [](const out::JoinMatchAck&) { return E::JoinMatch; },
            [](const out::PlayerJoin&) { return E::PlayerJoin; },
            [](const out::PlayerDisconnect&) { return E::PlayerDisconnect; },
            [](const out::GameStart&) { return E::GameStart; },
            [](const out::GameEnd&) { return E::GameEnd; },
            [](const out::KillPlayerAck&) { return E::KillPlayerAck; },
            [](const out::PlayerCustomizeResponse&) { return E::PlayerCustomize; },
            [](const out::AccessCameraAck&) { return E::AccessCamera; },
            [](const out::ReleaseCameraAck&) { return E::ReleaseCamera; },
            [](const out::AccessSensorsAck&) { return E::AccessSensors; },
            [](const out::ReleaseSensorsAck&) { return E::ReleaseSensors; },
            [](const out::Sabotage&) { return E::Sabotage; },
            [](const out::SabotageFinish&) { return E::SabotageFinish; },
            [](const out::SabotageTaskStartAck&) { return E::SabotageTaskStartAck; },
            [](const out::SabotageTaskEndAck&) { return E::SabotageTaskEndAck; },
            [](const out::ToggleRoomType&) { return E::ToggleRoomType; },
            [](const out::KickUser&) { return E::KickUser; },
            [](const out::SwitchHost&) { return E::SwitchHost; },
            [](const out::StartingSoon&) { return E::StartingSoon; },
            [](const out::PlayerHatPetCustomizeResponse&) { return E::PlayerHatPetCustomize; },
        },
        message);
}

}  // namespace vexor::server::game
