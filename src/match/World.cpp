#include "match/World.h"

#include "core/AnalyticsKeys.h"
#include "core/EventManager.h"
#include "core/EventNames.h"
#include "core/GameEvents.h"
#include "match/GameplayManager.h"
#include "match/MatchSession.h"
#include "protocol/IncomingMessage.h"
#include "protocol/PacketHelper.h"

namespace vexor::match {

namespace Names = core::EventNames;
using protocol::GameUDPEndpoints;

namespace {

template <auto Method>
void Listen(World* world, std::string_view name, bool listen) {
    auto* bus = core::EventManager::i();
    if (!bus)
        return;
    if (listen)
        bus->Listen<Method>(name, world);
    else
        bus->RemoveListener<Method>(name, world);
}

}  // namespace

void World::Subscribe(bool listen) {
    Listen<&World::OnPlayerJoined>(this, Names::PlayerJoined, listen);
    Listen<&World::OnPlayerLeft>(this, Names::PlayerDisconnected, listen);
    Listen<&World::OnGameStarted>(this, Names::GameStarted, listen);
    Listen<&World::OnGameEnded>(this, Names::GameEnded, listen);
    Listen<&World::OnMeetingScreenClosed>(this, Names::ChatUIHidden, listen);
    Listen<&World::OnStartScreenClosed>(this, Names::GameStartEndUIClosed, listen);
}

void World::Awake() {
    s_Instance = this;
    // Registered before the join request goes out, so the first "g-pj" finds it.
    Subscribe(true);
}

void World::Start() {
    if (auto* session = MatchSession::Current()) {
        session->SetWaitPopupOpen(true);
        protocol::PacketHelper::SendJoinMatch(session->JoinedRoomID());
        session->StartReplay(0.1f, 0.2f);
    }
    core::GameEvents::LogAnalyticsEvent(core::AnalyticsKeys::EnterLobby);
}

void World::OnDestroy() {
    if (s_Instance == this)
        s_Instance = nullptr;
    DisconnectTransport();
    Subscribe(false);
}

void World::DisconnectTransport() {
    auto* session = MatchSession::Current();
    if (!session || !session->TransportExists())
        return;
    session->DisconnectTransport();
    core::GameEvents::LogAnalyticsEvent(core::AnalyticsKeys::ClientDisconnect);
}

bool World::IsLocalPlayerDead() const {
    auto* gm = GameplayManager::i();
    if (!gm)
        return false;
    for (const auto& player : gm->GetPlayers())
        if (player.IsCurrent)
            return player.Dead;
    return false;
}

void World::InitialiseOnce() {
    if (auto* session = MatchSession::Current()) {
        session->CloseRouterSession();
        session->SetWaitPopupOpen(false);
    }
}

void World::OnPlayerJoined(const core::EventDataPtr&) {
    if (_numPlayers == 0)
        InitialiseOnce();
    ++_numPlayers;
}

void World::OnPlayerLeft(const core::EventDataPtr&) {
    if (_numPlayers > 0)
        --_numPlayers;
}

void World::OnGameStarted(const core::EventDataPtr&) {
    // Input waits for the start screen to close.
    _inputEnabled = false;
    core::GameEvents::LogAnalyticsEvent(core::AnalyticsKeys::GameStart, "players", _numPlayers);
}

void World::OnGameEnded(const core::EventDataPtr&) {
    DisconnectTransport();
}

void World::OnStartScreenClosed(const core::EventDataPtr&) {
    _inputEnabled = true;
}

void World::OnMeetingScreenClosed(const core::EventDataPtr&) {
    _uiBusy = false;
    auto* gm = GameplayManager::i();
    if (gm && gm->GetState() == GameplayManager::State::Finished) {
        if (auto* bus = core::EventManager::i())
            bus->Dispatch(Names::GameEnded, gm->GameEndData);
        return;
    }
    _inputEnabled = true;
}

void World::OpenMeeting(bool report, std::uint8_t subject, std::uint8_t caller, int timeToVote) {
    _uiBusy = true;
    _inputEnabled = false;
    if (auto* meeting = GetChatSystem())
        meeting->ShowChatUI(report, subject, caller, timeToVote);
}

void World::OnEmergencyMeetingBroadcast(std::span<const std::uint8_t> message) {
    auto info = protocol::ReadIncoming<GameUDPEndpoints::EmergencyMeeting>(message);
    if (!info)
        return;
    const std::uint8_t caller = info->PlayerNumber();
    auto* session = MatchSession::Current();
    std::uint8_t subject = session ? session->LocalPlayerNumber() : 0;
    // The caller sees the first other living player as the subject.
    if (subject == caller) {
        subject = 0;
        if (auto* gm = GameplayManager::i())
            for (const auto& p : gm->GetPlayers())
                if (!p.Dead && !p.Left && p.Number != caller) {
                    subject = p.Number;
                    break;
                }
    }
    OpenMeeting(false, subject, caller, info->TimeToVote());
}

void World::OnReportBodyBroadcast(std::span<const std::uint8_t> message) {
    auto info = protocol::ReadIncoming<GameUDPEndpoints::ReportBody>(message);
    if (!info)
        return;
    // The message's PlayerNumber is the dead player, KilledPlayer the reporter.
    OpenMeeting(true, info->PlayerNumber(), info->KilledPlayer(), info->TimeToVote());
}

void World::KillPlayer(std::uint8_t playerNumber) {
    protocol::PacketHelper::SendKillPlayer(playerNumber);
}

void World::EnterVent(std::uint8_t ventNumber) {
    protocol::PacketHelper::SendEnterVent(ventNumber);
}

void World::NavigateToVent(int number) {
    protocol::PacketHelper::SendNavigateToVent(static_cast<std::uint8_t>(number));
}

void World::ExitVent(std::uint8_t ventNumber) {
    protocol::PacketHelper::SendExitVent(ventNumber);
}

void World::ReportDeadBody(std::uint8_t playerNumber) {
    RemoveAllDeadbodies();
    protocol::PacketHelper::SendReportDeadbody(playerNumber);
}

void World::AddDeadBodies(engine::Node& object) {
    _deadBodies.emplace_back(&object);
}

void World::RemoveAllDeadbodies() {
    for (auto& body : _deadBodies)
        if (body)
            body->Destroy();
    _deadBodies.clear();
}

}  // namespace vexor::match
