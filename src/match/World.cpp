/*
 * Runs the match scene: it turns match events into changes on avatars, HUD, vents and lights, and
 * local actions into packets. Awake registers the handlers and collects the avatars before Start
 * sends the join request; the first join then triggers the one-time setup, including the fixed
 * step. From there each fixed step updates the other avatars and the local input, while world
 * states bring in positions. The kill and vent requests only lock HUD actions and send; their
 * effect comes with the matching event. The handlers share the avatar slots, the list of other
 * players and the current player.
 */
#include "match/World.h"

#include <algorithm>

#include "audio/SoundManager.h"
#include "core/AnalyticsKeys.h"
#include "core/EventManager.h"
#include "core/EventNames.h"
#include "core/GameEvents.h"
#include "core/UpdateManager.h"
#include "engine/bodies/Collider2D.h"
#include "engine/bodies/Physics2D.h"
#include "engine/scene/Application.h"
#include "engine/scene/CameraFollow.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Light2D.h"
#include "engine/scene/Node.h"
#include "engine/scene/Resources.h"
#include "engine/scene/ShadowCaster.h"
#include "match/GameplayManager.h"
#include "match/MatchSession.h"
#include "match/NameTags.h"
#include "match/PlayerController.h"
#include "match/PlayerSensor.h"
#include "match/VentSystem.h"
#include "net/game/SnapshotManager.h"
#include "protocol/IncomingMessage.h"
#include "protocol/PacketHelper.h"
#include "schema/game_generated.h"

namespace vexor::match {

namespace Names = core::EventNames;
using net::game::SnapshotManager;
using protocol::GameUDPEndpoints;
using View = MatchStartEndScreen::MainView;
using SubView = MatchStartEndScreen::SubView;

namespace {

// Must stay equal to the prefix PlayerSensor tests for, since a body is recognised by its node
// name alone.
constexpr std::string_view kDeadBodyPrefix = "DeadBody";
constexpr Vec3 kDeadBodyScale{0.5f, 0.5f, 0};
// Compared with the end event's WinnerGroup; any other value shows the crew's result.
constexpr std::uint8_t kVexorsWon = 2;

template <auto Method>
void Listen(World* world, std::string_view name, bool listen) {
    // Adding and removing use the same method, name and object, so one list in Subscribe serves
    // both directions.
    auto* bus = core::EventManager::i();
    if (!bus)
        return;
    if (listen)
        bus->Listen<Method>(name, world);
    else
        bus->RemoveListener<Method>(name, world);
}

core::UpdateCallback FixedStep(World* world) {
    // Registering and unregistering both build their callback here, so that the two name the same
    // method and object.
    return core::UpdateCallback::Of<&World::_FixedUpdate>(world);
}

GamePlayer* Player(int number) {
    auto* gm = GameplayManager::i();
    return gm ? gm->GetPlayer(number) : nullptr;
}

bool Contains(const std::vector<std::uint8_t>& numbers, int number) {
    return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}

}  // namespace

World::World(SceneReferences references) : _scene(std::move(references)) {}

// Called with true from Awake and false from OnDestroy, so a handler added to this list is also
// removed before the world goes away.
void World::Subscribe(bool listen) {
    Listen<&World::OnGameStarted>(this, Names::GameStarted, listen);
    Listen<&World::OnGameEnded>(this, Names::GameEnded, listen);
    Listen<&World::OnPlayerJoined>(this, Names::PlayerJoined, listen);
    Listen<&World::OnPlayerLeft>(this, Names::PlayerDisconnected, listen);
    Listen<&World::OnPlayerKilled>(this, Names::PlayerKilled, listen);
    Listen<&World::OnPlayerEjected>(this, Names::PlayerEjected, listen);
    Listen<&World::OnEnterVent>(this, Names::EnterVent, listen);
    Listen<&World::OnNavigateToVent>(this, Names::NavigateToVent, listen);
    Listen<&World::OnExitVent>(this, Names::ExitVent, listen);
    Listen<&World::OnPlayerCustomized>(this, Names::PlayerCustomized, listen);
    Listen<&World::OnPlayerHatPetCustomized>(this, Names::PlayerHatPetCustomized, listen);
    Listen<&World::OnStartScreenClosed>(this, Names::GameStartEndUIClosed, listen);
    Listen<&World::OnMeetingScreenClosed>(this, Names::ChatUIHidden, listen);
}

void World::Awake() {
    s_Instance = this;
    SnapshotManager::Make()->SetWorldStateHandler(
        [this](std::uint16_t sequence, std::span<const std::uint8_t> state) {
            OnWorldState(sequence, state);
        });
    // Registered before the join request goes out, so the first "g-pj" finds it.
    Subscribe(true);
    CollectAvatars();
    _sendSequence = 0;
    GetNode().AddComponent<NameTagFader>();
}

// Slot k is child k, up to the first child that is no avatar.
void World::CollectAvatars() {
    _players.clear();
    // Child 0 is passed over, so the child index is the player number while the vector starts at
    // 0: player 1 is child 1 and _players[0]. The avatars must form one unbroken run, as those
    // behind a gap are not collected.
    for (std::size_t index = 1; index < GetNode().ChildCount(); ++index) {
        auto* avatar = GetNode().Child(index)->GetComponent<PlayerController>();
        if (!avatar)
            break;
        avatar->Number = static_cast<std::int32_t>(index);
        _players.emplace_back(avatar);
    }
}

void World::Start() {
    // Without a current session no join request goes out; only the analytics event is logged.
    if (auto* session = MatchSession::Current()) {
        session->SetWaitPopupOpen(true);
        protocol::PacketHelper::SendJoinMatch(session->JoinedRoomID());
        session->StartReplay(0.1f, 0.2f);
    }
    core::GameEvents::LogAnalyticsEvent(core::AnalyticsKeys::EnterLobby);
}

void World::OnDestroy() {
    // Cleared only while it still points here, since another world's Awake may have taken it over.
    if (s_Instance == this)
        s_Instance = nullptr;
    DisconnectTransport();
    // The state handler set in Awake captures this world by bare pointer, so it must not be called
    // once the world is gone.
    SnapshotManager::Destroy();
    if (auto* sounds = audio::SoundManager::i())
        sounds->ReleaseAllAudioSources();
    Subscribe(false);
    // The fixed step is registered at the first join, not in Awake; the flag keeps a world that
    // nobody joined from unregistering it.
    if (auto* updates = core::UpdateManager::i(); updates && _fixedUpdateRegistered)
        updates->UnregisterFixedUpdate(FixedStep(this));
}

void World::DisconnectTransport() {
    auto* session = MatchSession::Current();
    // Both OnGameEnded and OnDestroy come through here; with no transport left, neither the
    // disconnect nor its analytics event is repeated.
    if (!session || !session->TransportExists())
        return;
    session->DisconnectTransport();
    core::GameEvents::LogAnalyticsEvent(core::AnalyticsKeys::ClientDisconnect);
}

PlayerController* World::GetPlayerController(int number) const {
    // Numbers start at 1, so player 1 is _players[0]. Zero, negative numbers and numbers past the
    // collected avatars give null, which lets the handlers pass on event numbers without a range
    // check of their own.
    if (number < 1 || number > static_cast<int>(_players.size()))
        return nullptr;
    return _players[static_cast<std::size_t>(number - 1)].Get();
}

std::span<const int> World::OtherPlayers() const {
    // _otherPlayers keeps its full size and only its front part is in use, one entry less than the
    // player count because the local player is not listed. With _numPlayers at 4, the first three
    // entries are returned; at 0 or 1, none.
    const auto used = static_cast<std::size_t>(std::max(0, _numPlayers - 1));
    return std::span<const int>(_otherPlayers).first(std::min(used, _otherPlayers.size()));
}

bool World::IsLocalPlayerDead() const {
    // The avatar's own state comes first; until there is a local avatar, the player list entry
    // marked as current decides. If neither exists, the answer is not dead.
    if (const auto* local = CurrentPlayer())
        return !local->IsAlive();
    auto* gm = GameplayManager::i();
    if (!gm)
        return false;
    for (const auto& player : gm->GetPlayers())
        if (player.IsCurrent)
            return player.Dead;
    return false;
}

void World::SetLocalPlayerInputEnabled(bool enabled) {
    auto* local = CurrentPlayer();
    if (!local)
        return;
    if (enabled)
        local->EnableInput();
    else
        local->DisableInput();
}

bool World::LocalPlayerInputEnabled() const {
    const auto* local = CurrentPlayer();
    return local && !local->IsInputDisabled();
}

// ---- Joining and leaving ---------------------------------------------------

void World::InitialiseOnce() {
    auto* gm = GameplayManager::i();
    _deadBodies.clear();
    // Sized for the whole room at once, so that later joins only write into it. Without a gameplay
    // manager the number of avatars sets the size.
    _otherPlayers.assign(gm ? gm->GameSettings.MaxPlayers : _players.size(), 0);
    auto* session = MatchSession::Current();
    if (session)
        session->CloseRouterSession();
    if (auto* sounds = audio::SoundManager::i(); sounds && !_scene.ambience.empty())
        sounds->PlayMusic(_scene.ambience, true, kAmbienceVolume);
    // Hidden during the lobby; OnGameStarted shows it again.
    if (auto* button = _scene.emergencyButton.Get())
        button->SetActive(false);
    if (auto* updates = core::UpdateManager::i()) {
        updates->RegisterFixedUpdate(FixedStep(this));
        _fixedUpdateRegistered = true;
    }
    if (auto* hud = GetGameUI())
        hud->Init();
    if (auto* meeting = GetChatSystem())
        meeting->Init();
    if (auto* emergency = GetEmergencyPanel())
        emergency->Init();
    // Ends the wait popup that Start opened before sending the join request.
    if (session)
        session->SetWaitPopupOpen(false);
}

void World::OnPlayerJoined(const core::EventDataPtr& data) {
    auto joined = core::EventCast<core::EventDataInt>(data);
    PlayerController* avatar = joined ? GetPlayerController(joined->value) : nullptr;
    const GamePlayer* player = joined ? Player(joined->value) : nullptr;
    if (!avatar || !player)
        return;
    // The count does not include this player yet, so 0 means the first join. The setup has to come
    // before the rest, because it sizes the list that a remote player's number is written to
    // further down.
    if (_numPlayers == 0)
        InitialiseOnce();
    ++_numPlayers;
    avatar->SetData(player->Name, player->ColorIndex, player->HatNumber, player->PetNumber);
    avatar->Activated = true;
    avatar->SetDead(false);
    avatar->GetNode().SetActive(true);
    avatar->SetPet(player->PetNumber);
    if (player->IsCurrent) {
        ActivateLocalPlayer(*avatar);
        return;
    }
    // The count already includes this player, and the local player takes no entry: with the local
    // player in, the second player gets entry 0 and the third entry 1.
    const auto position = static_cast<std::size_t>(_numPlayers - 2);
    if (position < _otherPlayers.size())
        _otherPlayers[position] = joined->value;
}

void World::ActivateLocalPlayer(PlayerController& avatar) {
    engine::Node& node = avatar.GetNode();
    // A follow rig is preferred; without one, the main camera becomes a child of the avatar and so
    // moves along with it.
    if (auto* rig = _scene.virtualCamera.Get())
        rig->Follow(&node);
    else if (auto* camera = _scene.mainCamera.Get())
        camera->SetParent(&node, true);
    if (auto* light = _scene.characterLight.Get()) {
        // Read before the light gets its new parent and reused as local z, so the light centres on
        // the avatar in x and y but keeps its offset in depth.
        const float z = light->WorldPosition().z;
        light->SetParent(&node, true);
        light->SetLocalPosition({0, 0, z});
        light->SetActive(true);
    }
    _currentPlayer = &avatar;
    avatar.SetIsCurrentPlayer(true, _scene.joystick.Get());
    if (auto* sensorNode = _scene.characterSensor.Get()) {
        sensorNode->SetParent(&node, true);
        sensorNode->SetActive(true);
        sensorNode->SetLocalPosition({0, 0, 0});
        // PlayerSensor disables itself in its Awake, so activating its node does not start the
        // sensing; handing it to the avatar does.
        if (auto* sensor = sensorNode->GetComponent<PlayerSensor>())
            avatar.ActivateSensor(*sensor);
    }
    // This radius holds for the lobby; OnGameStarted sets it again once the Vexors are named.
    if (auto* gm = GameplayManager::i(); gm && !avatar.IsVexor())
        SetVisionRadius(gm->GameSettings.CrewVisionRadius);
}

void World::SetVisionRadius(float radius) {
    if (auto* light = _scene.characterLight.Get())
        for (auto* lamp : light->GetComponentsInChildren<engine::Light2D>(true))
            lamp->radius = radius;
}

void World::OnPlayerLeft(const core::EventDataPtr& data) {
    auto left = core::EventCast<core::EventPlayerDisconnectData>(data);
    PlayerController* avatar = left ? GetPlayerController(left->PlayerNumber) : nullptr;
    if (!avatar)
        return;
    _numPlayers = std::max(0, _numPlayers - 1);
    avatar->Activated = false;
    // Marked alive so that MakeAllGhostsVisible, which shows every avatar that is not alive, does
    // not bring back the slot of a player who left.
    avatar->SetDead(false);
    avatar->GetNode().SetActive(false);
    avatar->SetHat(0);
    avatar->SetPet(0);
    if (auto* hud = GetGameUI())
        hud->ShowNotice(std::to_string(left->PlayerNumber) + ". " + left->Name +
                            (left->Kicked ? " was kicked out" : " has left the game"),
                        kNoticeSeconds);
    // The last used entry fills the gap.
    const auto used = static_cast<std::size_t>(_numPlayers);
    // _numPlayers is already lowered, so it now equals the number of entries that were in use.
    // With four players and others 2, 3, 4, when 3 leaves, used is 3 and last is 2: the list
    // becomes 2, 4, 0, and OtherPlayers returns 2 and 4. If the leaver is the last entry, it is
    // simply zeroed.
    for (std::size_t n = 0; n < std::min(used, _otherPlayers.size()); ++n) {
        if (_otherPlayers[n] != left->PlayerNumber)
            continue;
        const std::size_t last = std::min(used, _otherPlayers.size()) - 1;
        _otherPlayers[n] = _otherPlayers[last];
        _otherPlayers[last] = 0;
        break;
    }
}

// ---- The fixed step and world states -----------------------------------------

void World::_FixedUpdate() {
    for (int number : OtherPlayers())
        if (auto* avatar = GetPlayerController(number))
            avatar->PerformUpdate();
    bool applied = false;
    PlayerController* local = CurrentPlayer();
    if (local)
        applied = local->ReadAndSendInputState(_sendSequence);
    // Counts fixed steps, not moves: it advances even when there is no local avatar or no input
    // was applied.
    ++_sendSequence;
    // A move already advanced the physics world by this step.
    if (applied)
        return;
    if (local)
        local->RestBody();
    // Physics advances once per fixed step, either within the local move or here; doing both would
    // run the simulation at double speed.
    engine::Physics2D::Current().Simulate(static_cast<float>(engine::Engine::kFixedDeltaTime));
}

void World::OnWorldState(std::uint16_t sequenceID, std::span<const std::uint8_t> buffer) {
    // FlatBuffers reads in place, so the state and its entries are valid only as long as the
    // buffer; what is needed later must be copied out.
    const auto* state = flatbuffers::GetRoot<UDPPackets::WorldState>(buffer.data());
    const auto* entries = state->PlayerStates();
    if (!entries)
        return;
    // Taken once for the whole state, so that all avatars in it start their interpolation from the
    // same moment.
    const auto t = static_cast<float>(GetEngine().Time());
    for (const UDPPackets::PlayerState* entry : *entries) {
        // Player numbers start at 1, so an index of 0 names no avatar.
        if (!entry || entry->PlayerIndex() == 0)
            continue;
        PlayerController* avatar = GetPlayerController(entry->PlayerIndex());
        if (!avatar)
            continue;
        // The local avatar is moved by its own input and gets the full entry to compare with; the
        // others get just a position, tagged with the sequence number, to move towards.
        if (avatar == CurrentPlayer()) {
            avatar->OnReceiveState(*entry);
            continue;
        }
        avatar->SetSnapshotA({entry->PlayerIndex(),
                              {static_cast<float>(entry->X()), static_cast<float>(entry->Y())}},
                             sequenceID);
        avatar->StartLerping(t);
    }
}

// ---- Game start and end -------------------------------------------------------

void World::OnGameStarted(const core::EventDataPtr& data) {
    auto start = core::EventCast<core::EventGameStartData>(data);
    if (!start)
        return;
    auto* screen = GetGameStartEndUI();
    auto* local = CurrentPlayer();
    // Taken from the event's list, because the avatars are not marked as Vexors until further
    // down.
    const bool localVexor = local && Contains(start->Vexors, local->Number);
    if (screen)
        screen->SetView(View::GameStart, localVexor ? SubView::Vexor : SubView::Crew);
    for (std::uint8_t number : start->Vexors)
        if (auto* avatar = GetPlayerController(number))
            avatar->SetAsVexor();
    ResetPlayers();
    // Input waits for the start screen to close.
    SetLocalPlayerInputEnabled(false);
    if (auto* blockers = _scene.lobbyBlockers.Get())
        blockers->SetActive(false);
    if (screen)
        screen->Show();
    if (auto* button = _scene.emergencyButton.Get())
        button->SetActive(true);
    core::GameEvents::LogAnalyticsEvent(core::AnalyticsKeys::GameStart, "players", _numPlayers);
    // Replaces the radius set when the local player joined, now that its role is known.
    if (auto* gm = GameplayManager::i())
        SetVisionRadius(localVexor ? gm->GameSettings.VexorVisionRadius
                                   : gm->GameSettings.CrewVisionRadius);
}

void World::OnGameEnded(const core::EventDataPtr& data) {
    auto end = core::EventCast<core::EventGameEndData>(data);
    // The event can come more than once: OnMeetingScreenClosed dispatches it again when the match
    // finished during a meeting. Only the first one disconnects and starts the end sequence.
    if (!end || _gameEnded)
        return;
    _gameEnded = true;
    DisconnectTransport();
    auto* screen = GetGameStartEndUI();
    for (std::uint8_t number : end->Vexors)
        if (auto* avatar = GetPlayerController(number))
            avatar->SetAsVexor();
    if (screen)
        screen->SetView(View::GameEnd,
                        end->WinnerGroup == kVexorsWon ? SubView::Vexor : SubView::Crew);
    StartRoutine(EndSequence());
}

// The end screen waits for a kill animation still playing.
engine::Routine World::EndSequence() {
    // The flag is set in OnPlayerKilled. Waiting in a routine leaves the frame loop running, so
    // the animation can go on and its callback can clear the flag.
    co_await engine::WaitUntil([this] { return !_waitTillKillAnime; });
    if (auto* screen = GetGameStartEndUI())
        screen->Show();
}

void World::OnStartScreenClosed(const core::EventDataPtr&) {
    SetLocalPlayerInputEnabled(true);
}

// ---- Kills, ejections, ghosts ---------------------------------------------------

engine::Node* World::SpawnDeadBody(float x, float y, float z) {
    // Null when there is no template, no application or the template cannot be instantiated;
    // OnPlayerKilled then goes on without a body.
    if (_scene.deadBodyTemplate.empty())
        return nullptr;
    auto* app = engine::Application::Current();
    if (!app)
        return nullptr;
    auto body = app->GetResources().Instantiate(_scene.deadBodyTemplate);
    if (!body)
        return nullptr;
    engine::Node* node = body.value();
    node->SetWorldPosition({x, y, z});
    node->SetLocalScale(kDeadBodyScale);
    return node;
}

void World::OnPlayerKilled(const core::EventDataPtr& data) {
    auto kill = core::EventCast<core::EventKillPlayerData>(data);
    PlayerController* victim = kill ? GetPlayerController(kill->PlayerNumber) : nullptr;
    if (!victim)
        return;
    _waitTillKillAnime = true;
    // Has to precede the ghost handling below: MakeAllGhostsVisible picks avatars by not being
    // alive, and that must include the victim.
    victim->SetDead(true);
    const Vec3 at = victim->GetNode().WorldPosition();
    // The place comes from the event, since this client's avatar may still be interpolating. Only
    // the depth is derived from the avatar: one at z 0 gives a body at z 1.
    if (engine::Node* body = SpawnDeadBody(kill->X, kill->Y, at.z + 1)) {
        // The sensor reads the number back from the name.
        body->SetName(std::string(kDeadBodyPrefix) + std::to_string(kill->PlayerNumber));
        // Listed so that RemoveAllDeadbodies can destroy it when a body is reported.
        AddDeadBodies(*body);
        victim->SetDeadBodyToPlayerColor(*body);
    }
    victim->ConvertToGhost();
    PlayerController* killer = GetPlayerController(kill->Vexor);
    if (victim == CurrentPlayer()) {
        if (auto* banner = GetBannerUI()) {
            MatchBanner::Kill shown{
                kill->Vexor,
                killer ? killer->GetColorIndex() : 0,
                killer ? killer->HatNumber : 0,
                victim->GetColorIndex(),
                victim->HatNumber,
                (killer ? killer->GetName() : std::string()) + " has killed you"};
            // The banner calls back later, when this world may already be gone, so the callback
            // holds a Ref and tests it instead of capturing this.
            engine::Ref<World> self = this;
            banner->ShowKillBanner(shown, [self] {
                if (World* world = self.Get())
                    world->SetWaitKillAnimeFalse();
            });
        } else {
            // With no banner there is no callback to clear the flag, and EndSequence would wait on
            // it without end.
            _waitTillKillAnime = false;
        }
        BecomeGhost();
    } else {
        HideFromTheLiving(*victim);
    }
    victim->PlayKillSound();
    if (killer && killer == CurrentPlayer()) {
        if (auto* hud = GetGameUI()) {
            // Releases the actions KillPlayer locked when it sent the request. The kill button is
            // switched off after that, while the cooldown runs.
            hud->SetPrimaryActionsEnabled(true);
            if (auto* gm = GameplayManager::i())
                hud->StartKillCooldown(gm->GameSettings.KillCooldownTime);
            hud->DisableKillButton();
        }
    }
}

// The local player died: walls and shadows go, the ghosts show.
void World::BecomeGhost() {
    // Comes before the loop below because it sets Activated again on ghosts that HideFromTheLiving
    // had cleared; the loop skips avatars without it, which keeps empty slots hidden.
    MakeAllGhostsVisible();
    if (auto* sabotage = GetSabotageManager())
        sabotage->ResetSabotageForGhost();
    SetVisionRadius(kGhostVisionRadius);
    DisableWalls();
    for (const auto& slot : _players)
        if (auto* avatar = slot.Get(); avatar && avatar->Activated)
            avatar->GetNode().SetActive(true);
}

// The living do not see ghosts; a dead local player does.
void World::HideFromTheLiving(PlayerController& avatar) {
    const auto* local = CurrentPlayer();
    // Asks the local avatar's state at this moment. Ghosts hidden before the local player's own
    // death are brought back by MakeAllGhostsVisible.
    if (local && !local->IsAlive())
        return;
    avatar.GetNode().SetActive(false);
    // Cleared along with the node, so that loops showing activated avatars pass over this ghost.
    avatar.Activated = false;
}

void World::OnPlayerEjected(const core::EventDataPtr& data) {
    // An ejection carries the same data type as a kill, but only PlayerNumber is read: no body is
    // spawned and no kill banner is shown.
    auto ejected = core::EventCast<core::EventKillPlayerData>(data);
    PlayerController* avatar = ejected ? GetPlayerController(ejected->PlayerNumber) : nullptr;
    if (!avatar)
        return;
    avatar->SetDead(true);
    avatar->ConvertToGhost();
    if (avatar != CurrentPlayer()) {
        HideFromTheLiving(*avatar);
        return;
    }
    // The same steps as in BecomeGhost, plus hiding the Vexor buttons. A change to what a new
    // ghost sees belongs in both places.
    MakeAllGhostsVisible();
    if (auto* sabotage = GetSabotageManager())
        sabotage->ResetSabotageForGhost();
    SetVisionRadius(kGhostVisionRadius);
    DisableWalls();
    if (auto* hud = GetGameUI(); hud && avatar->IsVexor())
        hud->HideVexorButtons();
    for (const auto& slot : _players)
        if (auto* other = slot.Get(); other && other->Activated)
            other->GetNode().SetActive(true);
}

void World::MakeAllGhostsVisible() {
    for (const auto& slot : _players) {
        auto* avatar = slot.Get();
        if (!avatar || avatar->IsAlive())
            continue;
        avatar->GetNode().SetActive(true);
        avatar->ConvertToGhost();
        avatar->Activated = true;
    }
}

void World::DisableWalls() {
    if (auto* groups = _scene.colliders.Get()) {
        for (std::size_t g = 0; g < groups->ChildCount(); ++g) {
            // Each group keeps one collider: all are disabled, then the first found is enabled
            // again, so a group of five ends with one enabled. The order of colliders within a
            // group therefore matters.
            const auto colliders =
                groups->Child(g)->GetComponentsInChildren<engine::Collider2D>(true);
            for (auto* collider : colliders)
                collider->SetEnabled(false);
            if (!colliders.empty())
                colliders.front()->SetEnabled(true);
        }
    }
    if (auto* boundary = _scene.boundary.Get())
        for (std::size_t n = 0; n < boundary->ChildCount(); ++n)
            if (auto* caster = boundary->Child(n)->GetComponent<engine::ShadowCaster>())
                caster->SetEnabled(false);
    if (auto* sabotage = GetSabotageManager())
        sabotage->RemoveLightColliders();
}

void World::AddDeadBodies(engine::Node& object) {
    _deadBodies.emplace_back(&object);
}

void World::RemoveAllDeadbodies() {
    // A listed body may have been destroyed by other means, so each Ref is tested before use.
    for (auto& body : _deadBodies)
        if (body)
            body->Destroy();
    _deadBodies.clear();
}

void World::ResetPlayers() {
    for (const auto& slot : _players)
        if (auto* avatar = slot.Get())
            avatar->Reset(false);
}

void World::ResetWorld() {
    ResetPlayers();
    auto* local = CurrentPlayer();
    if (auto* hud = GetGameUI())
        hud->ShowGameplayHud(local && local->IsVexor());
}

void World::EnableCameraLights(bool enable) {
    for (auto& blink : _scene.cameraBlinks)
        if (auto* node = blink.Get())
            node->SetActive(enable);
}

// ---- Vents and customization ---------------------------------------------------

void World::OnEnterVent(const core::EventDataPtr& data) {
    auto vent = core::EventCast<core::EventEnterVentData>(data);
    auto* system = _scene.ventSystem.Get();
    PlayerController* avatar = vent ? GetPlayerController(vent->Vexor) : nullptr;
    // Stays null when the vent system is absent, the event has another type or the number is
    // unknown. The event is then dropped as a whole, before the avatar is changed.
    engine::Node* ventNode = system && vent ? system->GetVent(vent->VentNumber) : nullptr;
    if (!avatar || !ventNode)
        return;
    avatar->EnterVent(*ventNode);
    const Vec3 at = ventNode->WorldPosition();
    // Takes x and y from the vent but sets z to 0, so that the avatar does not take on the vent's
    // depth.
    avatar->GetNode().SetWorldPosition({at.x, at.y, 0});
    if (avatar != CurrentPlayer())
        return;
    system->ShowDestinations(vent->VentNumber);
    if (auto* hud = GetGameUI()) {
        // EnterVent locked the primary actions; only the vent button is given back here, and the
        // rest waits for OnExitVent. The kill cooldown stands still for as long as the player is
        // inside.
        hud->EnableVentButton();
        hud->SetKillCooldownPaused(true);
    }
}

void World::OnNavigateToVent(const core::EventDataPtr& data) {
    auto vent = core::EventCast<core::EventNavigateToVentData>(data);
    auto* system = _scene.ventSystem.Get();
    PlayerController* avatar = vent ? GetPlayerController(vent->Vexor) : nullptr;
    engine::Node* ventNode = system && vent ? system->GetVent(vent->VentNumber) : nullptr;
    if (!avatar || !ventNode)
        return;
    auto* local = CurrentPlayer();
    // Must be read before NavigateToVent moves the avatar on, or the vent whose arrows are to be
    // hidden would be lost.
    engine::Ref<engine::Node> previous = local ? local->GetCurrentVent() : nullptr;
    avatar->NavigateToVent(*ventNode);
    if (avatar != local)
        return;
    if (auto* left = previous.Get())
        system->HideDestinations(*left);
    system->ShowDestinations(vent->VentNumber);
    if (auto* hud = GetGameUI())
        hud->EnableVentButton();
}

void World::OnExitVent(const core::EventDataPtr& data) {
    auto vent = core::EventCast<core::EventExitVentData>(data);
    auto* system = _scene.ventSystem.Get();
    PlayerController* avatar = vent ? GetPlayerController(vent->Vexor) : nullptr;
    engine::Node* ventNode = system && vent ? system->GetVent(vent->VentNumber) : nullptr;
    if (!avatar || !ventNode)
        return;
    avatar->ExitVent(*ventNode);
    if (avatar != CurrentPlayer())
        return;
    // This overload ignores the number and hides the arrows of whichever vent is active, which
    // stays remembered until another is shown.
    system->HideDestinations(vent->VentNumber);
    if (auto* hud = GetGameUI()) {
        // Undoes the lock set by ExitVent when it sent the request, and below it the cooldown
        // pause set by OnEnterVent.
        hud->SetPrimaryActionsEnabled(true);
        hud->ShowVentButtonNormal();
        hud->SetKillCooldownPaused(false);
        hud->EnableSabotageButtonUnlessCooling();
    }
}

void World::OnPlayerCustomized(const core::EventDataPtr& data) {
    auto change = core::EventCast<core::EventPlayerCustomizedData>(data);
    if (auto* avatar = change ? GetPlayerController(change->PlayerNumber) : nullptr)
        avatar->SetColor(change->ColorIndex);
}

void World::OnPlayerHatPetCustomized(const core::EventDataPtr& data) {
    auto change = core::EventCast<core::EventPlayerHatPetCustomizedData>(data);
    auto* avatar = change ? GetPlayerController(change->PlayerNumber) : nullptr;
    if (!avatar)
        return;
    avatar->SetHat(change->HatNumber);
    avatar->SetPet(change->PetIndex);
}

// ---- Requests -------------------------------------------------------------------

void World::KillPlayer(std::uint8_t playerNumber) {
    // Locked while the request is under way, so that the player cannot send another;
    // OnPlayerKilled unlocks it when the local player is the killer.
    if (auto* hud = GetGameUI())
        hud->SetPrimaryActionsEnabled(false);
    protocol::PacketHelper::SendKillPlayer(playerNumber);
}

void World::EnterVent(std::uint8_t ventNumber) {
    if (auto* hud = GetGameUI())
        hud->SetPrimaryActionsEnabled(false);
    protocol::PacketHelper::SendEnterVent(ventNumber);
}

void World::NavigateToVent(int number) {
    if (auto* hud = GetGameUI())
        hud->SetPrimaryActionsEnabled(false);
    // Vent numbers travel as 8 bits; the default network in VentSystem, which goes up to 16, fits
    // easily.
    protocol::PacketHelper::SendNavigateToVent(static_cast<std::uint8_t>(number));
}

void World::ExitVent(std::uint8_t ventNumber) {
    auto* local = CurrentPlayer();
    // Tested before the HUD is touched, so that a call from outside a vent neither locks the
    // buttons nor sends anything.
    if (!local || !local->IsVenting())
        return;
    if (auto* hud = GetGameUI())
        hud->SetPrimaryActionsEnabled(false);
    protocol::PacketHelper::SendExitVent(ventNumber);
}

void World::ReportDeadBody(std::uint8_t playerNumber) {
    // Removes every listed body, not just the reported one, and does so at once without waiting
    // for the meeting to be announced.
    RemoveAllDeadbodies();
    protocol::PacketHelper::SendReportDeadbody(playerNumber);
}

// ---- Meetings -------------------------------------------------------------------

void World::OnMeetingScreenClosed(const core::EventDataPtr&) {
    _uiBusy = false;
    auto* gm = GameplayManager::i();
    // The match may have finished while the meeting screen was open. The end is then dispatched
    // from the stored data, and input stays locked because the function returns before enabling
    // it.
    if (gm && gm->GetState() == GameplayManager::State::Finished) {
        if (auto* bus = core::EventManager::i())
            bus->Dispatch(Names::GameEnded, gm->GameEndData);
        return;
    }
    SetLocalPlayerInputEnabled(true);
    if (!gm)
        return;
    // Both cooldowns start anew when the meeting screen closes, so time spent in the meeting does
    // not count towards them.
    if (auto* hud = GetGameUI())
        hud->StartKillCooldown(gm->GameSettings.EmergencyMeetingVexorActionCooldown);
    if (auto* emergency = GetEmergencyPanel())
        emergency->SetTimer(gm->GameSettings.NextEmergencyMeetingActionCooldown);
}

void World::OpenMeeting(bool report, std::uint8_t subject, std::uint8_t caller, int timeToVote) {
    // Both meeting kinds start here; OnMeetingScreenClosed is the counterpart that clears the flag
    // and, unless the match is over, gives input back.
    _uiBusy = true;
    SetLocalPlayerInputEnabled(false);
    if (auto* meeting = GetChatSystem())
        meeting->ShowChatUI(report, subject, caller, timeToVote);
}

void World::OnEmergencyMeetingBroadcast(std::span<const std::uint8_t> message) {
    auto info = protocol::ReadIncoming<GameUDPEndpoints::EmergencyMeeting>(message);
    if (!info)
        return;
    const std::uint8_t caller = info->PlayerNumber();
    auto* session = MatchSession::Current();
    // For everyone but the caller, the subject is the local player; without a session it is 0.
    std::uint8_t subject = session ? session->LocalPlayerNumber() : 0;
    // The caller sees the first other living player as the subject.
    if (subject == caller) {
        subject = 0;
        if (auto* gm = GameplayManager::i())
            for (const auto& p : gm->GetPlayers()) {
                const auto* avatar = GetPlayerController(p.Number);
                // With players 1, 2 and 3 listed in that order and all alive, caller 2 gets
                // subject 1; if 1 is dead or has left, it gets 3. With nobody suitable, the
                // subject stays 0.
                if (avatar && avatar->IsAlive() && !p.Left && p.Number != caller) {
                    subject = p.Number;
                    break;
                }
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

}  // namespace vexor::match
