/*
 * Turns received packets into changes of the match model, calls on scene components and events on
 * the bus. ApplyJoinAnswer has to come first, since it fills the settings and the player list that
 * later handlers compare against. After that OnMessage picks a handler by endpoint, and the
 * handler usually verifies its payload, updates PlayersList or _gameState, and then dispatches.
 * _gameState is shared by nearly all of this: it decides whether a leaver is erased or only
 * marked, and whether the chat is open. Pointers into PlayersList are short-lived, so handlers
 * build their event data before they erase an entry.
 */
#include "match/GameplayManager.h"

#include <algorithm>

#include "core/AnalyticsKeys.h"
#include "core/EventManager.h"
#include "core/EventNames.h"
#include "core/GameEvents.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Application.h"
#include "engine/scene/SceneManager.h"
#include "match/MatchSession.h"
#include "match/World.h"
#include "protocol/IncomingMessage.h"
#include "protocol/PacketHelper.h"

namespace vexor::match {

using protocol::GameUDPEndpoints;
using protocol::ReadIncoming;
namespace Names = core::EventNames;

namespace {

// Written when the server confirms the local player's hat, and read in AddPlayer when that player
// enters the next room.
constexpr std::string_view kHatIndexKey = "HatIndex";
constexpr std::string_view kGamesPlayedKey = "NumberOfGamesPlayed";

// Copies the numbers out of the packet, because the vector points into the receive buffer while
// event data may be held longer. An absent vector gives an empty one.
std::vector<std::uint8_t> Copy(const flatbuffers::Vector<std::uint8_t>* numbers) {
    return numbers ? std::vector<std::uint8_t>(numbers->begin(), numbers->end())
                   : std::vector<std::uint8_t>{};
}

// FlatBuffers returns null for a string that was not sent; it becomes an empty string here.
std::string Str(const flatbuffers::String* text) {
    return text ? text->str() : std::string();
}

// The game scene's components, looked up for every message: none outlives
// its scene here.
MatchTasks* SceneTasks() {
    auto* world = World::i();
    return world ? world->GetTaskManager() : nullptr;
}

MatchSabotage* SceneSabotage() {
    auto* world = World::i();
    return world ? world->GetSabotageManager() : nullptr;
}

MatchMeeting* SceneMeeting() {
    auto* world = World::i();
    return world ? world->GetChatSystem() : nullptr;
}

MatchHud* SceneHud() {
    auto* world = World::i();
    return world ? world->GetGameUI() : nullptr;
}

}  // namespace

// Clears the shared GameEndData and _worldState by dropping only this manager's reference, so a
// listener that still holds either object keeps it intact.
void GameplayManager::ResetMatch() {
    GameSettings = {};
    PlayersList.clear();
    AliveVexorsCount = 0;
    GameEndData.reset();
    IsRoomPrivate = false;
    IsHost = false;
    _gameState = State::WaitingForPlayers;
    _worldState.reset();
}

// The order matters: SetGameDetails clears the list and supplies MinPlayers, so it runs before the
// state is chosen and before players are added. The room event goes out last, when the list is
// complete.
void GameplayManager::ApplyJoinAnswer(const UDPPackets::JoinMatchAck& answer) {
    IsRoomPrivate = answer.Private();
    IsHost = answer.IsHost();
    SetGameDetails(answer.PlayerIndex(), Str(answer.RoomID()), answer.GameSettings());
    const auto* state = answer.CurrentGameState();
    const auto* players = state ? state->Players() : nullptr;
    const int listed = players ? static_cast<int>(players->size()) : 0;
    // A private room waits however many players are listed. In a public room with MinPlayers 4, an
    // answer listing 4 players gives Starting and one listing 3 gives WaitingForPlayers.
    _gameState = !IsRoomPrivate && listed >= GameSettings.MinPlayers ? State::Starting
                                                                     : State::WaitingForPlayers;
    if (players) {
        // Finds the local player's entry first so it can be added ahead of the others. If the
        // answer does not list it, local stays null and the second loop adds everybody in message
        // order.
        const UDPPackets::Player* local = nullptr;
        for (const auto* player : *players) {
            if (player && player->Number() == answer.PlayerIndex()) {
                local = player;
                break;
            }
        }
        const auto add = [this](const UDPPackets::Player& p) {
            AddPlayer(p.Number(), p.Color(), p.Hat(), p.Pet(), p.Vexor(), Str(p.Name()));
        };
        if (local)
            add(*local);
        for (const auto* player : *players)
            if (player && player != local)
                add(*player);
    }
    if (auto* bus = core::EventManager::i())
        bus->Dispatch(Names::RoomJoinSucceeded, Str(answer.Message()));
}

// Empties the list, so it must run before AddPlayer. The player number is not used here; AddPlayer
// asks the session for it instead.
void GameplayManager::SetGameDetails(int /*myPlayerNumber*/, std::string roomID,
                                     const UDPPackets::OnlineGameSettings* gameSettings) {
    GameSettings = GameSettingsPOD::From(std::move(roomID), gameSettings);
    PlayersList.clear();
    // Reserving for a full room keeps the vector from reallocating while players join, up to
    // MaxPlayers entries.
    PlayersList.reserve(GameSettings.MaxPlayers);
    // Starts from the configured number of vexors, not from the players' flags; OnPlayerDisconnect
    // counts it down.
    AliveVexorsCount = GameSettings.NumVexors;
}

// Open to everybody before the game starts. From then on, Finished included, only a dead local
// player may chat, and without a world the answer is no.
bool GameplayManager::IsInGameChatAvailable() const {
    if (_gameState == State::WaitingForPlayers || _gameState == State::Starting)
        return true;
    const auto* world = World::i();
    return world && world->IsLocalPlayerDead();
}

// Appends without looking for an entry with the same number. IsCurrent depends on the session's
// player number, so the session must know that number before players are added.
void GameplayManager::AddPlayer(std::uint8_t number, std::uint8_t colorIndex, std::uint8_t hatIndex,
                                std::uint8_t petIndex, bool vexor, std::string name) {
    GamePlayer player{.Number = number,
                      .ColorIndex = colorIndex,
                      .Vexor = vexor,
                      .IsCurrent = number == LocalPlayerNumber(),
                      .Name = {},
                      .Left = false,
                      .Dead = false,
                      .HatNumber = hatIndex,
                      .PetNumber = petIndex};
    if (player.IsCurrent) {
        auto* session = MatchSession::Current();
        // The local player goes by the name in the local profile; the server's name is used only
        // when there is no session.
        player.Name = session ? session->LocalProfileName() : name;
        // Only the low byte of the stored value is sent, so 7 stays 7 while 300 would go out as
        // 44. The list keeps the hat from the message until a PlayerHatPetCustomize message
        // changes it.
        auto& settings = engine::Settings::Current();
        // The hat chosen in an earlier room is asked for again.
        if (settings.HasKey(kHatIndexKey))
            protocol::PacketHelper::SendPlayerHatPetCustomize(
                static_cast<std::uint8_t>(settings.GetInt(kHatIndexKey) & 0xFF), petIndex);
    } else {
        player.Name = std::move(name);
    }
    // The entry is stored before PlayerJoined goes out, so a listener can already find it with
    // GetPlayer. The event carries number because player has been moved from.
    PlayersList.push_back(std::move(player));
    if (auto* bus = core::EventManager::i())
        bus->Dispatch(Names::PlayerJoined, int{number});
}

// Linear search returning the first match, or null. The pointer leads into the vector, so it must
// not be used after a player is added or erased.
GamePlayer* GameplayManager::GetPlayer(int number) {
    auto it = std::find_if(PlayersList.begin(), PlayersList.end(),
                           [number](const GamePlayer& p) { return p.Number == number; });
    return it == PlayersList.end() ? nullptr : &*it;
}

// Endpoints with related effects share a handler, which switches on the endpoint again. Kinds not
// listed here are ignored.
void GameplayManager::OnMessage(GameUDPEndpoints endpoint, std::span<const std::uint8_t> buffer,
                                std::uint16_t sequenceID) {
    switch (endpoint) {
        case GameUDPEndpoints::WorldState:
            return OnWorldState(buffer, sequenceID);
        case GameUDPEndpoints::EnterVent:
            // Vent messages leave the model untouched: once the payload verifies, the initiator
            // and vent index are passed on as an event.
            if (auto m = ReadIncoming<GameUDPEndpoints::EnterVent>(buffer))
                Dispatch(Names::EnterVent, std::make_shared<core::EventEnterVentData>(
                                               m->Initiator(), m->VentIndex()));
            return;
        case GameUDPEndpoints::NavigateToVent:
            if (auto m = ReadIncoming<GameUDPEndpoints::NavigateToVent>(buffer))
                Dispatch(Names::NavigateToVent, std::make_shared<core::EventNavigateToVentData>(
                                                    m->Initiator(), m->VentIndex()));
            return;
        case GameUDPEndpoints::ExitVent:
            if (auto m = ReadIncoming<GameUDPEndpoints::ExitVent>(buffer))
                Dispatch(Names::ExitVent,
                         std::make_shared<core::EventExitVentData>(m->Initiator(), m->VentIndex()));
            return;
        case GameUDPEndpoints::EmergencyMeeting:
        case GameUDPEndpoints::ReportBody:
        case GameUDPEndpoints::ChatMessage:
        case GameUDPEndpoints::RegisterVote:
        case GameUDPEndpoints::StartVoting:
        case GameUDPEndpoints::VotingResult:
            return OnMeetingMessage(endpoint, buffer);
        case GameUDPEndpoints::TaskStart:
        case GameUDPEndpoints::TaskCompleteStatus:
        case GameUDPEndpoints::Sabotage:
        case GameUDPEndpoints::SabotageFinish:
        case GameUDPEndpoints::SabotageTaskStartAck:
        case GameUDPEndpoints::SabotageTaskEndAck:
            return OnTaskOrSabotage(endpoint, buffer);
        case GameUDPEndpoints::PlayerJoin:
            return OnPlayerJoin(buffer);
        case GameUDPEndpoints::PlayerDisconnect:
            return OnPlayerDisconnect(buffer);
        case GameUDPEndpoints::GameStart:
            return OnGameStart(buffer);
        case GameUDPEndpoints::GameEnd:
            return OnGameEnd(buffer);
        case GameUDPEndpoints::KillPlayerAck:
            return OnKillPlayer(buffer);
        case GameUDPEndpoints::PlayerCustomize:
            return OnPlayerCustomize(buffer);
        case GameUDPEndpoints::PlayerHatPetCustomize:
            return OnPlayerHatPetCustomize(buffer);
        case GameUDPEndpoints::AccessCamera:
        case GameUDPEndpoints::ReleaseCamera:
        case GameUDPEndpoints::AccessSensors:
        case GameUDPEndpoints::ReleaseSensors:
            return OnCameraOrSensors(endpoint, buffer);
        case GameUDPEndpoints::ToggleRoomType:
        case GameUDPEndpoints::KickUser:
        case GameUDPEndpoints::SwitchHost:
        case GameUDPEndpoints::StartingSoon:
            return OnRoomControl(endpoint, buffer);
        default:
            return;
    }
}

// Passed on whole: the snapshot store verifies it. The payload object is
// reused while nobody keeps it, so a steady stream allocates nothing.
void GameplayManager::OnWorldState(std::span<const std::uint8_t> buffer, std::uint16_t sequenceID) {
    // A use count above 1 means a listener still holds the last snapshot. A new object is made
    // then, because refilling the old one would change the data under that listener.
    if (!_worldState || _worldState.use_count() > 1)
        _worldState =
            std::make_shared<core::EventWorldStateData>(sequenceID, std::vector<std::uint8_t>());
    _worldState->SequenceID = sequenceID;
    // assign keeps the vector's capacity, so a payload no larger than an earlier one fits without
    // a new allocation.
    _worldState->Payload.assign(buffer.begin(), buffer.end());
    Dispatch(Names::WorldStateReceived, _worldState);
}

void GameplayManager::OnMeetingMessage(GameUDPEndpoints endpoint,
                                       std::span<const std::uint8_t> buffer) {
    // Both may be null when no game scene is loaded. Each case checks just the one it needs, and
    // the message is dropped if that is missing.
    auto* world = World::i();
    auto* meeting = SceneMeeting();
    switch (endpoint) {
        case GameUDPEndpoints::EmergencyMeeting:
            // ReadIncoming serves purely as a check here: the world receives the raw bytes, so
            // they must be verified before they are handed over.
            if (world && ReadIncoming<GameUDPEndpoints::EmergencyMeeting>(buffer))
                world->OnEmergencyMeetingBroadcast(buffer);
            return;
        case GameUDPEndpoints::ReportBody:
            if (world && ReadIncoming<GameUDPEndpoints::ReportBody>(buffer))
                world->OnReportBodyBroadcast(buffer);
            return;
        case GameUDPEndpoints::ChatMessage:
            if (!world || !meeting)
                return;
            if (auto m = ReadIncoming<GameUDPEndpoints::ChatMessage>(buffer))
                meeting->AddNewMessage(m->Message() ? m->Message()->string_view() : "", m->Time(),
                                       m->PlayerNumber());
            return;
        case GameUDPEndpoints::RegisterVote:
            if (!meeting)
                return;
            if (auto m = ReadIncoming<GameUDPEndpoints::RegisterVote>(buffer))
                meeting->ShowVote(m->PlayerNumber(), m->VotingTime());
            return;
        case GameUDPEndpoints::StartVoting:
            if (!meeting)
                return;
            if (auto m = ReadIncoming<GameUDPEndpoints::StartVoting>(buffer))
                meeting->StartVotingSession(m->VotingTime());
            return;
        case GameUDPEndpoints::VotingResult:
            if (!meeting)
                return;
            if (auto m = ReadIncoming<GameUDPEndpoints::VotingResult>(buffer)) {
                // Stays empty when the message has no votes, so the result is shown in that case
                // too.
                std::vector<int> votes;
                if (m->Votes())
                    votes.assign(m->Votes()->begin(), m->Votes()->end());
                meeting->ShowVotingResult(votes, m->Vexor());
            }
            return;
        default:
            return;
    }
}

// Tasks and sabotage are looked up separately, so one missing component does not stop the other
// from being updated.
void GameplayManager::OnTaskOrSabotage(GameUDPEndpoints endpoint,
                                       std::span<const std::uint8_t> buffer) {
    auto* tasks = SceneTasks();
    auto* sabotage = SceneSabotage();
    switch (endpoint) {
        case GameUDPEndpoints::TaskStart:
            // A refused start (Success false) changes nothing; the task becomes active only on the
            // server's word.
            if (auto m = ReadIncoming<GameUDPEndpoints::TaskStart>(buffer);
                m && m->Success() && tasks)
                tasks->SetCurrentTaskActive(true);
            return;
        case GameUDPEndpoints::TaskCompleteStatus:
            if (auto m = ReadIncoming<GameUDPEndpoints::TaskCompleteStatus>(buffer); m && tasks)
                tasks->UpdateTaskCompleteStatus(*m);
            return;
        case GameUDPEndpoints::SabotageTaskStartAck:
            if (auto m = ReadIncoming<GameUDPEndpoints::SabotageTaskStartAck>(buffer);
                m && m->Success() && tasks)
                tasks->SetCurrentTaskActive(true);
            return;
        case GameUDPEndpoints::Sabotage:
            if (auto m = ReadIncoming<GameUDPEndpoints::Sabotage>(buffer); m && sabotage)
                sabotage->Sabotage(m->SabotageId());
            return;
        case GameUDPEndpoints::SabotageFinish:
            if (auto m = ReadIncoming<GameUDPEndpoints::SabotageFinish>(buffer); m && sabotage)
                sabotage->FinishSabotage(m->SabotageId());
            return;
        case GameUDPEndpoints::SabotageTaskEndAck:
            if (!World::i())
                return;
            // One acknowledgement feeds two components: the sabotage learns which task was
            // finished, then the task manager gets the whole message for its progress.
            if (auto m = ReadIncoming<GameUDPEndpoints::SabotageTaskEndAck>(buffer)) {
                if (sabotage)
                    sabotage->TaskComplete(m->TaskId());
                if (tasks)
                    tasks->UpdateSabotageTaskCompleteStatus(*m);
            }
            return;
        default:
            return;
    }
}

void GameplayManager::OnPlayerJoin(std::span<const std::uint8_t> buffer) {
    auto m = ReadIncoming<GameUDPEndpoints::PlayerJoin>(buffer);
    if (!m)
        return;
    const auto* players = m->Players();
    // Counted before anyone is added, so the state is already up to date when AddPlayer dispatches
    // PlayerJoined.
    const int listed = players ? static_cast<int>(players->size()) : 0;
    // The newcomers are not in the list yet, hence the sum: with 2 players present, 2 listed and
    // MinPlayers 4, the state becomes Starting. A private room's state is left as it is.
    if (!IsRoomPrivate)
        _gameState = GetNumPlayers() + listed >= GameSettings.MinPlayers ? State::Starting
                                                                         : State::WaitingForPlayers;
    if (!players)
        return;
    for (const auto* p : *players)
        if (p)
            AddPlayer(p->Number(), p->Color(), p->Hat(), p->Pet(), p->Vexor(), Str(p->Name()));
}

// The leaver is still in the list when this runs, hence the minus one. With MinPlayers 4, a
// departure from 5 leaves 4 and the countdown goes on; from 4 it leaves 3 and the state returns to
// waiting. Calling it after the erase would count the leaver twice.
void GameplayManager::LeaveStartingIfBelowMinimum() {
    if (GetNumPlayers() - 1 < GameSettings.MinPlayers && _gameState == State::Starting)
        _gameState = State::WaitingForPlayers;
}

void GameplayManager::OnPlayerDisconnect(std::span<const std::uint8_t> buffer) {
    auto m = ReadIncoming<GameUDPEndpoints::PlayerDisconnect>(buffer);
    if (!m)
        return;
    LeaveStartingIfBelowMinimum();
    GamePlayer* player = GetPlayer(m->Number());
    if (!player)
        return;
    player->Left = true;
    // Takes the name now, because the erase below can invalidate player.
    auto data =
        std::make_shared<core::EventPlayerDisconnectData>(m->Number(), false, player->Name, 0);
    // Before the game the entry is removed, which frees its place in the count. Later it stays
    // with Left set, so GetPlayer still finds it and GetNumPlayers still includes it. Both states
    // are tested because the call above may just have changed Starting to WaitingForPlayers.
    if (_gameState == State::WaitingForPlayers || _gameState == State::Starting)
        std::erase_if(PlayersList, [&](const GamePlayer& p) { return p.Number == m->Number(); });
    Dispatch(Names::PlayerDisconnected, data);
    // Relies on the flag in the message, not on the one stored in the list.
    if (m->Vexor())
        --AliveVexorsCount;
    // The message carries the task progress after the departure, which matters only while a game
    // is running.
    if (auto* tasks = SceneTasks(); _gameState == State::Playing && tasks)
        tasks->UpdateTaskCompleteStatus(m->TasksDone());
}

void GameplayManager::OnKickUser(std::span<const std::uint8_t> buffer) {
    auto m = ReadIncoming<GameUDPEndpoints::KickUser>(buffer);
    if (!m)
        return;
    LeaveStartingIfBelowMinimum();
    GamePlayer* player = GetPlayer(m->PlayerNumber());
    if (!player)
        return;
    // When the local player is the one kicked, the list stays as it is: the connection is closed
    // and the popup's callback leads back to the menu. The application is looked up when the
    // callback runs, not captured now.
    if (player->IsCurrent) {
        if (auto* session = MatchSession::Current()) {
            session->DisconnectTransport();
            session->ShowKickedPopup("oops!", "You have been kicked out of the room!", [] {
                if (auto* app = engine::Application::Current())
                    app->Scenes().Load("MainMenu");
            });
        }
        return;
    }
    // Built before the erase, since player points at the entry being removed. The flag is true
    // here and false for a plain disconnect, and the real colour is passed where a disconnect
    // passes 0.
    auto data = std::make_shared<core::EventPlayerDisconnectData>(player->Number, true,
                                                                  player->Name, player->ColorIndex);
    std::erase_if(PlayersList, [&](const GamePlayer& p) { return p.Number == m->PlayerNumber(); });
    Dispatch(Names::PlayerDisconnected, data);
}

void GameplayManager::OnGameStart(std::span<const std::uint8_t> buffer) {
    auto m = ReadIncoming<GameUDPEndpoints::GameStart>(buffer);
    if (!m)
        return;
    // Set before tasks are assigned and the event goes out, so code called from here already sees
    // Playing.
    _gameState = State::Playing;
    auto data = std::make_shared<core::EventGameStartData>(Copy(m->Vexors()));
    bool localVexor = false;
    // Raises the flag on the listed players and leaves the others as they were. With Vexors {2, 5}
    // and local player 5, both entries are marked and localVexor becomes true.
    for (auto& player : PlayersList) {
        if (std::find(data->Vexors.begin(), data->Vexors.end(), player.Number) ==
            data->Vexors.end())
            continue;
        player.Vexor = true;
        localVexor = localVexor || player.IsCurrent;
    }
    // Tasks are assigned before GameStarted is announced, so listeners find them in place.
    if (auto* tasks = SceneTasks())
        tasks->AssignTasks(*m, localVexor);
    Dispatch(Names::GameStarted, data);
}

void GameplayManager::OnGameEnd(std::span<const std::uint8_t> buffer) {
    auto m = ReadIncoming<GameUDPEndpoints::GameEnd>(buffer);
    if (!m)
        return;
    auto& settings = engine::Settings::Current();
    // A missing key counts as 0, so the first finished game stores 1.
    settings.SetInt(kGamesPlayedKey, settings.GetInt(kGamesPlayedKey, 0) + 1);
    _gameState = State::Finished;
    // Kept as a member as well as dispatched, so the result stays available when the event below
    // is held back.
    GameEndData =
        std::make_shared<core::EventGameEndData>(Copy(m->Vexors()), m->Winner(), m->Reason());
    for (auto& player : PlayersList)
        if (std::find(GameEndData->Vexors.begin(), GameEndData->Vexors.end(), player.Number) !=
            GameEndData->Vexors.end())
            player.Vexor = true;
    // GameEnded is sent unless a world exists and its UI is busy; without a world it is sent at
    // once.
    if (const auto* world = World::i(); !(world && world->UIBusy()))
        Dispatch(Names::GameEnded, GameEndData);
    // The winner's number is appended to the key's prefix, so each outcome gets its own event
    // name: group 1 gives the prefix followed by "1".
    core::GameEvents::LogAnalyticsEvent(std::string(core::AnalyticsKeys::GameEndPrefix) +
                                        std::to_string(GameEndData->WinnerGroup));
    core::GameEvents::LogAnalyticsEvent(std::string(core::AnalyticsKeys::GameEndReasonPrefix) +
                                        std::to_string(GameEndData->Reason));
}

void GameplayManager::OnKillPlayer(std::span<const std::uint8_t> buffer) {
    auto m = ReadIncoming<GameUDPEndpoints::KillPlayerAck>(buffer);
    if (!m)
        return;
    GamePlayer* victim = GetPlayer(m->PlayerNumber());
    if (!victim)
        return;
    // Marked before the event, so a listener reading the list sees the victim as dead. A kill of
    // an unknown number sends no event.
    victim->Dead = true;
    Dispatch(Names::PlayerKilled, std::make_shared<core::EventKillPlayerData>(
                                      m->Initiator(), m->PlayerNumber(), static_cast<float>(m->X()),
                                      static_cast<float>(m->Y())));
}

void GameplayManager::OnPlayerCustomize(std::span<const std::uint8_t> buffer) {
    auto m = ReadIncoming<GameUDPEndpoints::PlayerCustomize>(buffer);
    if (!m)
        return;
    GamePlayer* player = GetPlayer(m->PlayerNumber());
    if (!player)
        return;
    // Carries the new colour and the old one, so it must be built before the entry is overwritten.
    // A change from 3 to 7 passes 7, then 3.
    auto data = std::make_shared<core::EventPlayerCustomizedData>(
        m->Initiator(), m->PlayerNumber(), m->ColorIndex(), player->ColorIndex);
    player->ColorIndex = m->ColorIndex();
    Dispatch(Names::PlayerCustomized, data);
}

void GameplayManager::OnPlayerHatPetCustomize(std::span<const std::uint8_t> buffer) {
    auto m = ReadIncoming<GameUDPEndpoints::PlayerHatPetCustomize>(buffer);
    if (!m)
        return;
    GamePlayer* player = GetPlayer(m->PlayerNumber());
    if (!player)
        return;
    player->PetNumber = m->PetIndex();
    player->HatNumber = m->HatIndex();
    // Only the local player's hat is remembered for later rooms, and only once the server has sent
    // it back. The pet is not stored.
    if (player->IsCurrent)
        engine::Settings::Current().SetInt(kHatIndexKey, m->HatIndex());
    Dispatch(Names::PlayerHatPetCustomized, std::make_shared<core::EventPlayerHatPetCustomizedData>(
                                                m->PlayerNumber(), m->HatIndex(), m->PetIndex()));
}

void GameplayManager::OnCameraOrSensors(GameUDPEndpoints endpoint,
                                        std::span<const std::uint8_t> buffer) {
    auto* world = World::i();
    auto* hud = SceneHud();
    // Does nothing without a world, so the cases below can call it unchecked.
    const auto input = [world](bool enabled) {
        if (world)
            world->SetLocalPlayerInputEnabled(enabled);
    };
    switch (endpoint) {
        case GameUDPEndpoints::AccessCamera: {
            auto m = ReadIncoming<GameUDPEndpoints::AccessCamera>(buffer);
            if (!m)
                return;
            // A refusal clears the pending request; otherwise a later success would open the view
            // for a request already turned down.
            if (!m->Success()) {
                if (hud)
                    hud->ClearCameraAccess();
                return;
            }
            // The lights follow any successful access, while the view opens only if this client
            // had asked for it.
            if (world)
                world->SetCameraBlinkLights(true);
            if (hud && hud->CameraAccessRequested()) {
                input(false);
                hud->OpenCameraView();
            }
            return;
        }
        case GameUDPEndpoints::ReleaseCamera: {
            auto m = ReadIncoming<GameUDPEndpoints::ReleaseCamera>(buffer);
            if (!m || !m->Success())
                return;
            // The lights stay on while somebody is still watching: with 2 viewers, one leaving
            // reports 1 and they keep blinking; 0 turns them off.
            if (world)
                world->SetCameraBlinkLights(m->NumPlayersUsingCamera() > 0);
            // Mirrors the opening: input returns, the view closes, and the request is cleared last
            // because it is what this check reads.
            if (hud && hud->CameraAccessRequested()) {
                input(true);
                hud->CloseCameraView();
                hud->ClearCameraAccess();
            }
            return;
        }
        case GameUDPEndpoints::AccessSensors: {
            auto m = ReadIncoming<GameUDPEndpoints::AccessSensors>(buffer);
            if (!m || !m->Success())
                return;
            // Input stays off while the sensors map is open; ReleaseSensors turns it back on.
            // Unlike the camera, no pending request is checked.
            input(false);
            if (hud)
                hud->OpenSensorsMap();
            return;
        }
        case GameUDPEndpoints::ReleaseSensors: {
            auto m = ReadIncoming<GameUDPEndpoints::ReleaseSensors>(buffer);
            if (!m || !m->Success())
                return;
            input(true);
            if (hud) {
                hud->CloseSensorsMap();
                hud->ClearSensorAccess();
            }
            return;
        }
        default:
            return;
    }
}

void GameplayManager::OnRoomControl(GameUDPEndpoints endpoint,
                                    std::span<const std::uint8_t> buffer) {
    switch (endpoint) {
        // Acts on the endpoint alone, without reading a payload. The room becomes public, so the
        // minimum player count decides the state from here on.
        case GameUDPEndpoints::ToggleRoomType:
            IsRoomPrivate = false;
            IsHost = false;
            if (auto* hud = SceneHud())
                hud->ShowPublicWaitView();
            _gameState = isMinPlayerReached() ? State::Starting : State::WaitingForPlayers;
            return;
        case GameUDPEndpoints::KickUser:
            return OnKickUser(buffer);
        case GameUDPEndpoints::SwitchHost:
            // Only the client named as the new host reacts. IsHost is raised here but not lowered
            // on the others.
            if (auto m = ReadIncoming<GameUDPEndpoints::SwitchHost>(buffer);
                m && m->NewHost() == LocalPlayerNumber()) {
                IsHost = true;
                if (auto* hud = SceneHud())
                    hud->ShowRoomControls();
            }
            return;
        case GameUDPEndpoints::StartingSoon:
            // Set before the HUD refreshes, because the view is derived from the state.
            _gameState = State::Starting;
            if (auto* hud = SceneHud())
                hud->UpdateViewFromState();
            return;
        default:
            return;
    }
}

// Without a session the answer is 0, the same value as a player numbered 0.
std::uint8_t GameplayManager::LocalPlayerNumber() const {
    const auto* session = MatchSession::Current();
    return session ? session->LocalPlayerNumber() : 0;
}

// Without an event bus the event is dropped, while changes already made to the model remain.
void GameplayManager::Dispatch(std::string_view name, const core::EventDataPtr& data) {
    if (auto* bus = core::EventManager::i())
        bus->Dispatch(name, data);
}

}  // namespace vexor::match
