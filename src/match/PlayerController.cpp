/*
 * Moves and dresses one avatar. A local step runs ReadAndSendInputState: ApplyInput stores the
 * input in a ring, doMove steps the physics, and SendUnconfirmedInputs sends what the server has
 * yet to confirm; OnReceiveState later moves the confirmed id on and replays the rest if the
 * positions differ. A remote avatar takes a target in SetSnapshotA, is started by StartLerping and
 * moves in PerformUpdate. Both paths share the node's world position, and _isVenting holds both
 * off while a vent glide owns that position. Awake must run first, because it finds the parts; a
 * part that is missing leaves an empty reference, so users test it before use.
 */
#include "match/PlayerController.h"

#include <algorithm>
#include <cmath>

#include "audio/SoundClips.h"
#include "audio/SoundManager.h"
#include "common/Log.h"
#include "core/Constants.h"
#include "core/Ease.h"
#include "core/Ease3.h"
#include "engine/anim/Tween.h"
#include "engine/bodies/Physics2D.h"
#include "engine/scene/Application.h"
#include "engine/scene/Resources.h"
#include "match/GameplayManager.h"
#include "match/HatTable.h"
#include "match/PetController.h"
#include "match/PlayerSensor.h"
#include "match/World.h"
#include "presentation/ZOrderSorter.h"
#include "presentation/ZOrderSorterUI.h"
#include "protocol/PacketHelper.h"

namespace vexor::match {
namespace {

using Palette = core::Game::Constants;

// The server moves avatars by the same step (server/game/StationMovement).
constexpr float kFixedStep = 1.0f / 60.0f;
// Scales an input with both axes at full: (1, 1) becomes (0.7, 0.7), about 0.99 long, so a
// diagonal is no faster than a straight walk.
constexpr float kDiagonal = 0.7f;
// Compared with a squared length, so an input shorter than 0.00001 counts as rest.
constexpr float kRestSquared = 1e-10f;
// Also a squared distance: positions within 0.001 units are the same, both for reconciliation and
// for starting a glide.
constexpr double kSamePositionSquared = 1e-6;
constexpr float kFacingThreshold = 0.001f;
constexpr Vec3 kLabelsWithHat{0, 1, 0};
constexpr float kHatFadeSeconds = 1;
constexpr float kVentGlideSeconds = 0.5f;
constexpr float kSoundDistance = 15;
constexpr float kLocalFootsteps = 0.2f;
constexpr float kRemoteFootsteps = 0.05f;
constexpr float kLocalKill = 0.5f;
constexpr float kRemoteKill = 0.3f;
constexpr std::string_view kPetPrefab = "Pets/Pet";

// Id 1025 lands in slot 1. The ring size divides 2^32, so slots stay consecutive even when the id
// wraps to 0.
std::size_t Slot(std::uint32_t id) {
    return id % PlayerController::kClientStateBufferSize;
}

// Null for an index outside the palette; callers then keep the colour that is already shown.
const Color* PaletteColor(int colorIndex) {
    if (colorIndex < 0 || colorIndex >= static_cast<int>(Palette::CharacterColors.size())) {
        Log::Warning("avatar", "no palette colour ", colorIndex);
        return nullptr;
    }
    return &Palette::CharacterColors[static_cast<std::size_t>(colorIndex)];
}

// An unknown clip counts as 0 seconds, so a call delayed by its length gets no delay.
float ClipSeconds(std::string_view clip) {
    for (const auto& known : audio::SoundClips::kAll) {
        if (known.name == clip)
            return known.seconds;
    }
    return 0;
}

// Gives null both when the path leads nowhere and when the node lacks the component.
template <typename T>
engine::Ref<T> Part(const engine::Node& root, std::string_view path) {
    engine::Node* node = root.Find(path);
    return node ? node->GetComponent<T>() : nullptr;
}

}  // namespace

void PlayerController::Awake() {
    engine::Node& node = GetNode();
    _animator = GetComponent<engine::Animator>();
    _spriteTransform = node.Child(0);
    _bodySprite = Part<engine::SpriteRenderer>(node, kSpritePath);
    _playerHat = Part<engine::SpriteRenderer>(node, kHatPath);
    _playerNameLabel = Part<engine::Text>(node, kNameLabelPath);
    _playerNumberLabel = Part<engine::Text>(node, kNumberLabelPath);
    _numberHolder = node.Find(kNumberHolderPath);
    Collider = GetComponent<engine::Collider2D>();
    PhysicsBody = GetComponent<engine::RigidBody2D>();
    _footstepsAudio = audio::SoundClips::kFootsteps;
    _killAudio = audio::SoundClips::kKill;
    _killSplashSound = audio::SoundClips::kKillSplash;
    // The listener captures this, so its id is kept for OnDestroy to remove it; otherwise the
    // animator could call into a destroyed avatar.
    if (auto* animator = _animator.Get())
        _cueListener = animator->onEvent.Add([this](std::string_view cue) { OnAnimationCue(cue); });
    _idleFrames = 0;
    _dead = false;
    _movementInput = {};
    const Vec3 at = Position();
    _spawnPosition = {at.x, at.y};
    _inputDisabled = false;
    _clientPredictionID = 0;
    LastReceivedClientPredictionID = 0;
    // Comes after the label lookup, because it colours the name label as well as clearing the
    // role.
    SetAsCrew();
}

void PlayerController::OnDestroy() {
    if (auto* animator = _animator.Get())
        animator->onEvent.Remove(_cueListener);
}

// --- Appearance ---------------------------------------------------------

void PlayerController::SetData(std::string_view name, int colorIndex, int hatIndex, int) {
    _playerName = name;
    if (auto* label = _playerNameLabel.Get())
        label->text = _playerName;
    // Number is read here rather than passed in, so it has to be set before this call.
    if (auto* label = _playerNumberLabel.Get())
        label->text = std::to_string(Number);
    SetColor(colorIndex);
    // Index 0 leaves the present hat alone; taking one off needs SetHat(0).
    if (hatIndex != 0)
        SetHat(hatIndex);
}

void PlayerController::SetColor(int colorIndex) {
    const Color* color = PaletteColor(colorIndex);
    if (!color)
        return;
    // Stored only once the colour is known to exist, so a bad index changes neither the stored
    // colour nor the shown one.
    _colorIndex = colorIndex;
    // The alpha is carried over so that recolouring a ghost keeps it translucent.
    if (auto* body = _bodySprite.Get())
        body->color = {color->r, color->g, color->b, body->color.a};
}

void PlayerController::SetHat(int number) {
    if (number == HatNumber)
        return;
    HatNumber = number;
    auto* hat = _playerHat.Get();
    if (!hat)
        return;
    if (number == 0) {
        hat->GetNode().SetActive(false);
        return;
    }
    const HatTable::Look look = HatTable::Of(number);
    engine::Node& hatNode = hat->GetNode();
    hatNode.SetActive(true);
    hat->sprite = look.sprite;
    hat->color = {1, 1, 1, 1};
    hatNode.SetLocalPosition({look.position.x, look.position.y, 0});
    hatNode.SetLocalScale({look.scale, look.scale, 0});
    // The second child holds the labels; they move up one unit to clear the hat.
    if (engine::Node* labels = GetNode().Child(1))
        labels->SetLocalPosition(kLabelsWithHat);
}

void PlayerController::SetPet(int index) {
    if (index == _petIndex)
        return;
    // Stored before loading, so a pet that fails to load is not tried again until a different
    // index is asked for.
    _petIndex = index;
    if (auto* current = pet.Get())
        current->GetNode().Destroy();
    pet.Reset();
    if (index == 0)
        return;
    auto* app = engine::Application::Current();
    if (!app)
        return;
    engine::Resources& resources = app->GetResources();
    auto made = resources.Instantiate(kPetPrefab, GetNode().Parent());
    if (!made)
        return;
    engine::Node& petNode = *made.value();
    // Kept inactive while the look is attached and the position set, so the pet does not show half
    // built or at the prefab's own place.
    petNode.SetActive(false);
    auto* controller = petNode.GetComponent<PetController>();
    // The look is instantiated under the pet's node, so destroying that node on failure leaves
    // nothing behind, and pet stays empty.
    if (!controller || !resources.Instantiate("Pets/" + std::to_string(index), &petNode)) {
        Log::Warning("avatar", "no pet ", index, " for player ", Number);
        petNode.Destroy();
        return;
    }
    pet = controller;
    controller->Enable();
    const Vec3 at = Position();
    // The pet starts on the avatar with an empty queue, so it has no old trail to walk.
    controller->Reset({at.x, at.y});
    petNode.SetActive(true);
}

// Writes to the labels and the sprite alone. GetName, GetColorIndex and the colour of a dead body
// still give the real identity.
void PlayerController::SetClearanceData(std::string_view name, int colorIndex, int number) {
    if (auto* label = _playerNameLabel.Get())
        label->text = name;
    if (const Color* color = PaletteColor(colorIndex); color && _bodySprite) {
        _bodySprite->color = {color->r, color->g, color->b, _bodySprite->color.a};
    }
    if (auto* holder = _numberHolder.Get())
        holder->SetActive(number != 0);
    if (auto* label = _playerNumberLabel.Get())
        label->text = number != 0 ? std::to_string(number) : std::string();
}

// Uses the stored colour index, not the colour on the sprite, so a body keeps its owner's colour
// even while SetClearanceData shows another.
void PlayerController::SetDeadBodyToPlayerColor(engine::Node& body) const {
    engine::Node* first = body.Child(0);
    auto* sprite = first ? first->GetComponent<engine::SpriteRenderer>() : nullptr;
    if (const Color* color = PaletteColor(_colorIndex); color && sprite)
        sprite->color = {color->r, color->g, color->b, sprite->color.a};
}

void PlayerController::SetAsVexor() {
    _isVexor = true;
    if (auto* label = _playerNameLabel.Get())
        label->color = Palette::VexorNameChatColor;
}

void PlayerController::SetAsCrew() {
    _isVexor = false;
    if (auto* label = _playerNameLabel.Get())
        label->color = Palette::AgentNameChatColor;
}

std::optional<NameTag> PlayerController::Tag() const {
    // A glyph of the tag's sans face is about this much of its size wide.
    static constexpr float kGlyphWidth = 0.55f;
    const engine::Text* name = _playerNameLabel.Get();
    // Hidden labels give no tag, which covers an avatar in a vent, since EnterVent switches the
    // label nodes off.
    if (!name || name->text.empty() || !name->GetNode().ActiveInHierarchy())
        return std::nullopt;
    const Vec3 at = name->GetNode().WorldPosition();
    // The absolute value keeps the size positive if a parent is mirrored.
    const float em = name->fontSize * std::fabs(name->GetNode().LossyScale().x);
    // An estimate from the byte count: 8 bytes at an em of 0.5 give 8 * 0.5 * 0.55 = 2.2, so the
    // tag gets a half width of 1.1. A name with multi-byte characters comes out wider than it
    // looks.
    const float width = static_cast<float>(name->text.size()) * em * kGlyphWidth;
    // The number sits a line above the name: the tag spans both.
    return NameTag{{at.x, at.y + em * 0.5f}, {width / 2, em * 1.1f}};
}

float PlayerController::TagAlpha() const {
    const engine::Text* name = _playerNameLabel.Get();
    return name ? name->color.a : 1.0f;
}

// Name and number fade together, which lets TagAlpha read the name label alone.
void PlayerController::SetTagAlpha(float alpha) {
    for (engine::Text* label : {_playerNameLabel.Get(), _playerNumberLabel.Get()})
        if (label)
            label->SetAlpha(alpha);
}

void PlayerController::SetSpawnPosition(Vec2 position) {
    _spawnPosition = position;
    SetPosition({position.x, position.y, 0});
}

void PlayerController::Reset(bool hardReset) {
    // A soft reset leaves a dead player dead, and the pet then stays without updates, as both step
    // methods feed it only while IsAlive.
    if (hardReset)
        _dead = false;
    _idleFrames = 0;
    _movementInput = {};
    SetPosition({_spawnPosition.x, _spawnPosition.y, 0});
    if (auto* current = pet.Get())
        current->Reset(_spawnPosition);
}

// Changes looks, layer and sorting but not _dead; that is SetDead's job. Each part is handled on
// its own, so a missing layer or sprite does not stop the rest.
void PlayerController::ConvertToGhost() {
    engine::Node& node = GetNode();
    if (const int layer = GetEngine().NameToLayer(kGhostsLayer); layer >= 0) {
        node.SetLayer(layer);
    } else {
        Log::Warning("avatar", "no layer \"", kGhostsLayer, "\": the ghost keeps its layer");
    }
    if (auto* hat = _playerHat.Get())
        hat->GetNode().SetActive(false);
    if (auto* body = _bodySprite.Get()) {
        body->sprite = std::string(kGhostSprite);
        body->SetAlpha(kGhostAlpha);
    }
    RestartAnimator("Death");
    // The pet does not follow the ghost: it is told of the death and its node is handed to the
    // world along with the dead bodies.
    if (auto* current = pet.Get()) {
        current->SetPlayerDead();
        if (auto* world = World::i())
            world->AddDeadBodies(current->GetNode());
    }
    if (engine::Node* sprite = _spriteTransform.Get()) {
        for (auto* sorter : sprite->GetComponentsInChildren<presentation::ZOrderSorter>(true))
            sorter->SetBaseSortingOrder(kGhostSortingOrder);
    }
    // Climbs from Labels/Name/NameLabel over Name to Labels, where the sorter sits. Changing the
    // depth of that path breaks this climb.
    engine::Node* label = _playerNameLabel ? &_playerNameLabel->GetNode() : nullptr;
    engine::Node* holder = label && label->Parent() ? label->Parent()->Parent() : nullptr;
    if (auto* sorter = holder ? holder->GetComponent<presentation::ZOrderSorterUI>() : nullptr)
        sorter->SetBaseSortingOrder(kGhostLabelSortingOrder);
}

// --- Local control ------------------------------------------------------

void PlayerController::SetIsCurrentPlayer(bool value, engine::VirtualJoystick* joystick) {
    _isCurrentPlayer = value;
    _joystick = joystick;
    // The speed is copied once, here. Without a GameplayManager it keeps its value, initially 0,
    // and doMove would then not move the body.
    if (auto* gameplay = GameplayManager::i())
        _movementSpeed = gameplay->GetGameDetails().MovementSpeed;
    GetNode().SetActive(true);
}

void PlayerController::ActivateSensor(PlayerSensor& sensor) {
    _sensor = &sensor;
    sensor.SetPlayer(this);
    sensor.SetEnabled(true);
}

void PlayerController::EnableInput() {
    if (auto* joystick = _joystick.Get())
        joystick->SetEnabled(true);
    _inputDisabled = false;
}

void PlayerController::DisableInput() {
    if (auto* joystick = _joystick.Get()) {
        joystick->Release();
        joystick->SetEnabled(false);
    }
    _movementInput = {};
    _inputDisabled = true;
    // Needed because ApplyInput, which otherwise sets the speed to 0 at rest, is skipped while
    // input is disabled.
    StopWalkAnimation();
}

bool PlayerController::ReadAndSendInputState(std::uint16_t) {
    // The pet gets the position from before this step's move, and gets it at rest too, so that it
    // can count the steps without movement.
    if (auto* current = pet.Get(); current && IsAlive())
        current->PerformUpdate(Position());
    // ApplyInput is evaluated last, so a venting or disabled avatar reads no joystick and uses up
    // no prediction id.
    const bool applied = !_isVenting && !_inputDisabled && ApplyInput();
    // Every step, also at rest: when the last message before the player
    // stopped is lost, only a resend tells the server those inputs.
    SendUnconfirmedInputs();
    _movementInput = {};
    return applied;
}

bool PlayerController::ApplyInput() {
    const auto* joystick = _joystick.Get();
    float h = joystick ? joystick->Horizontal() : 0;
    float v = joystick ? joystick->Vertical() : 0;
    // Applies only with both axes at full: (1, 0.5) passes unscaled.
    if (std::fabs(h) >= 1 && std::fabs(v) >= 1) {
        h *= kDiagonal;
        v *= kDiagonal;
    }
    _movementInput = {h, v};
    // Rest takes no id and stores nothing, so the server is never asked to confirm a step without
    // movement.
    if (h * h + v * v < kRestSquared) {
        SetSpeed(0);
        return false;
    }
    SetSpeed(kWalkSpeed);
    // A purely vertical move keeps the last facing.
    if (h != 0)
        Face(h);
    const std::uint32_t id = _clientPredictionID;
    // With 100 confirmed, ids 100 to 124 pass and 125 is refused, which leaves at most 25 inputs
    // open. The unsigned difference stays right when ids wrap. Animation and facing are already
    // set, so a stalled avatar walks on the spot.
    if (id - LastReceivedClientPredictionID > kTolerance - 1)
        return false;  // the prediction would run too far ahead of the server
    _inputStateBuffer[Slot(id)] = _movementInput;
    // Slot id holds the position before input id, and slot id + 1 the one after it. A server state
    // that confirms p inputs is therefore compared with slot p.
    doMove(_clientStateBuffer[Slot(id)], _movementInput);
    _clientPredictionID = id + 1;
    _clientStateBuffer[Slot(id + 1)].Position = Position();
    return true;
}

void PlayerController::SendUnconfirmedInputs() {
    const std::uint32_t first = LastReceivedClientPredictionID;
    // With 100 confirmed and 103 next, this sends inputs 100, 101 and 102 and names 100 as the
    // first; the others follow by order. The count stays within kTolerance, so it fits
    // _inputsBuffer.
    const std::uint32_t count = _clientPredictionID - first;
    if (count == 0)
        return;
    flatbuffers::FlatBufferBuilder& builder = _inputStateBuilder;
    builder.Clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        const Vec2 input = _inputStateBuffer[Slot(first + i)];
        // FlatBuffers forbids nesting, so each input is finished before the vector of offsets
        // starts, and the vector before the table.
        _inputsBuffer[i] = UDPPackets::CreateVector2(builder, input.x, input.y);
    }
    const auto inputs = builder.CreateVector(_inputsBuffer.data(), count);
    builder.Finish(UDPPackets::CreateInputState(builder, first, inputs));
    // The bytes belong to the reused builder and are valid until its next Clear.
    protocol::PacketHelper::SendInputState({builder.GetBufferPointer(), builder.GetSize()});
}

void PlayerController::RestBody() {
    if (auto* body = PhysicsBody.Get())
        engine::Physics2D::Current().World().SetAwake(body->Id(), false);
}

// Serves both the first prediction and the replay, so the same input takes the same path in each.
// At a speed of 3, input (1, 0) moves 3 / 60 = 0.05 units unless something blocks it. Simulate
// advances the whole physics world, not just this body.
void PlayerController::doMove(ClientState& state, Vec2 input) {
    state.Position = Position();
    auto* body = PhysicsBody.Get();
    if (!body)
        return;
    body->SetVelocity(input * _movementSpeed);
    engine::Physics2D::Current().Simulate(kFixedStep);
    // Cleared so that a later physics step does not carry the avatar further without an input.
    body->SetVelocity({});
}

void PlayerController::OnReceiveState(const UDPPackets::PlayerState& serverPlayerState) {
    const std::uint32_t p = serverPlayerState.PredictionID();
    const auto x = static_cast<float>(serverPlayerState.X());
    const auto y = static_cast<float>(serverPlayerState.Y());
    // A count past the inputs sent (or older than the unconfirmed ones) has
    // no prediction to compare with, and would replay the whole ring.
    if (_clientPredictionID - p > kTolerance || !std::isfinite(x) || !std::isfinite(y)) {
        ++_ignoredStates;
        return;
    }
    // From here on SendUnconfirmedInputs starts at p. The check above keeps the distance to the
    // next id within kTolerance: with 130 next, 105 passes, while 104 gives 26 and 131 wraps to a
    // huge number, so both are dropped.
    LastReceivedClientPredictionID = p;
    // No input is confirmed yet, and slot 0 is not written before the first one is applied.
    if (p == 0)
        return;
    ClientState& predicted = _clientStateBuffer[Slot(p)];
    if (_isVenting) {
        // The server already has the avatar at the vent the glide is heading
        // for; a snap there would show before the glide's next step.
        predicted.Position = {x, y, predicted.Position.z};
        return;
    }
    const double dx = serverPlayerState.X() - predicted.Position.x;
    const double dy = serverPlayerState.Y() - predicted.Position.y;
    // The usual outcome: the prediction held, so nothing is moved or replayed.
    if (dx * dx + dy * dy <= kSamePositionSquared)
        return;
    ++_corrections;
    predicted.Position = {x, y, predicted.Position.z};
    SetPosition(predicted.Position);
    // With p = 100 and 103 next, inputs 100 to 102 run again and rewrite slots 100 to 102; the
    // line after the loop refreshes slot 103. Testing for inequality rather than order keeps the
    // loop right across a wrap.
    for (std::uint32_t id = p; id != _clientPredictionID; ++id)
        doMove(_clientStateBuffer[Slot(id)], _inputStateBuffer[Slot(id)]);
    _clientStateBuffer[Slot(_clientPredictionID)].Position = Position();
}

// --- Remote control -----------------------------------------------------

void PlayerController::SetSnapshotA(const net::game::SnapshotManager::PlayerSnapshot& snapshot,
                                    std::uint16_t) {
    if (!std::isfinite(snapshot.Position.x) || !std::isfinite(snapshot.Position.y)) {
        ++_ignoredStates;
        return;
    }
    // A glide still under way is finished at its old target before that target is replaced, so the
    // next one starts from a position the server gave.
    if (_isLerping && _snapshotA) {
        const Vec3 at = Position();
        SetPosition({_snapshotA->Position.x, _snapshotA->Position.y, at.z});
        _isLerping = false;  // arrived
    }
    _snapshotA = snapshot;
}

bool PlayerController::StartLerping(float startTime) {
    // In a vent the vent glide moves the avatar, toward where the server
    // already puts it.
    if (!_snapshotA || _isVenting)
        return false;
    const Vec3 at = Position();
    const float dx = _snapshotA->Position.x - at.x;
    const float dy = _snapshotA->Position.y - at.y;
    // Already there: no glide starts, and the walk animation stops unless one is still running,
    // which PerformUpdate will finish.
    if (dx * dx + dy * dy < kSamePositionSquared) {
        if (!_isLerping)
            StopWalkAnimation();
        return false;
    }
    _isLerping = true;
    // Arms the idle check in PerformUpdate again, which stops the walk animation once per rest.
    _idle = false;
    _timeStartedLerping = startTime;
    _lerpDuration = kLerpDuration;
    _idleFrames = 0;
    return true;
}

void PlayerController::PerformUpdate() {
    if (_isLerping && _snapshotA) {
        _idleFrames = 0;
        const auto t =
            static_cast<float>((GetEngine().Time() - _timeStartedLerping) / _lerpDuration);
        const float k = std::clamp(t, 0.0f, 1.0f);
        const Vec2 target = _snapshotA->Position;
        Vec3 at = Position();
        // The share applies to the distance still left, not to the whole way: over 1 unit, steps
        // at t = 0.25 and 0.5 reach 0.25 and then 0.625. The avatar starts fast and slows towards
        // the target.
        at.x += k * (target.x - at.x);
        at.y += k * (target.y - at.y);
        // Judged on what is left after the move, so the landing step, with almost nothing left,
        // does not turn the sprite.
        if (std::fabs(target.x - at.x) > kFacingThreshold)
            Face(target.x - at.x);
        if (t >= 1) {
            at.x = target.x;
            at.y = target.y;
            _isLerping = false;
            // A used target is dropped, so StartLerping refuses until SetSnapshotA brings a new
            // one.
            _snapshotA.reset();
        }
        SetPosition(at);
        SetSpeed(kWalkSpeed);
    } else {
        // The walk animation runs on for a few steps after a glide, so a short gap between
        // snapshots does not make it flicker. The counter stops at the limit and cannot overflow.
        if (_idleFrames < kIdleFramesToStop)
            ++_idleFrames;
        if (_idleFrames >= kIdleFramesToStop && !_idle)
            StopWalkAnimation();
    }
    if (auto* current = pet.Get(); current && IsAlive())
        current->PerformUpdate(Position());
}

// --- Vents --------------------------------------------------------------

void PlayerController::EnterVent(engine::Node& vent) {
    _currentVent = &vent;
    // Ends a running glide at once; StartLerping then refuses new ones until ExitVent clears
    // _isVenting.
    _isLerping = false;
    _isVenting = true;
    ShowLabels(false);
    if (auto* current = pet.Get())
        current->GetNode().SetActive(false);
    RestartAnimator("Vexor_Vent");
    if (HatNumber != 0 && _playerHat) {
        engine::Tweens& tweens = engine::Tweens::Of(GetEngine());
        tweens.Kill(*_playerHat);
        // The callback holds a reference instead of a pointer, as the hat may be destroyed during
        // the fade.
        engine::Ref<engine::Node> hatNode = &_playerHat->GetNode();
        tweens.Fade(*_playerHat, 0, kHatFadeSeconds).OnComplete([hatNode] {
            if (auto* node = hatNode.Get())
                node->SetActive(false);
        });
    }
    if (auto* snapshots = net::game::SnapshotManager::i())
        snapshots->ClearSnapshots();
}

void PlayerController::NavigateToVent(engine::Node& vent) {
    _currentVent = &vent;
    // The old glide is stopped first, or two routines would write the position in turn. The new
    // one starts from wherever the avatar is, even halfway between vents.
    StopRoutine(_ventGlide);
    _ventGlide =
        StartRoutine(MoveSmoothly(&GetNode(), Position(), vent.WorldPosition(), kVentGlideSeconds));
}

void PlayerController::ExitVent(engine::Node& vent) {
    _isVenting = false;
    _currentVent.Reset();
    // Stopped before the position is set; a glide still running would pull the avatar away from
    // the exit on its next frame.
    StopRoutine(_ventGlide);
    SetPosition(vent.WorldPosition());
    ShowLabels(true);
    RestartAnimator("Vexor_VentExit");
    if (auto* current = pet.Get()) {
        const Vec3 at = Position();
        // Placed with an empty queue before it is shown, so the pet does not walk over from where
        // the avatar went in.
        current->Reset({at.x, at.y});
        current->GetNode().SetActive(true);
    }
    if (HatNumber != 0 && _playerHat) {
        engine::Tweens& tweens = engine::Tweens::Of(GetEngine());
        // The fade-out of a short visit would hide the hat after its return.
        tweens.Kill(*_playerHat);
        // A completed fade-out has switched the node off, so it is switched on before fading in.
        _playerHat->GetNode().SetActive(true);
        tweens.Fade(*_playerHat, 1, kHatFadeSeconds).SetEase(&core::Utils::Ease::CubicIn);
    }
}

engine::Routine PlayerController::MoveSmoothly(engine::Ref<engine::Node> object, Vec3 from, Vec3 to,
                                               float timeToMove) {
    const auto ease = core::Utils::Ease3::Types().at(core::Utils::EaseType::QuadInOut);
    float elapsed = 0;
    // Frames of 0.125 s over 0.5 s ease at 0, 0.25, 0.5 and 0.75, and the line after the loop sets
    // the exact end. A time of 0 skips the loop and with it the division. The node is looked up
    // each frame because it may go away between them.
    while (elapsed < timeToMove) {
        if (auto* node = object.Get())
            node->SetWorldPosition(ease(from, to, elapsed / timeToMove));
        elapsed += GetEngine().DeltaTime();
        co_await engine::EndOfFrame();
    }
    if (auto* node = object.Get())
        node->SetWorldPosition(to);
}

// --- Sounds -------------------------------------------------------------

void PlayerController::PlaySound() {
    auto* sounds = audio::SoundManager::i();
    if (!sounds)
        return;
    // A busy UI silences footsteps, including a sound that is already playing.
    if (auto* world = World::i(); world && world->UIBusy()) {
        StopSound();
        return;
    }
    const std::string& source = FootstepSource();
    // Footstep cues repeat while walking; a sound still playing is left to run instead of being
    // restarted.
    if (sounds->IsPlayingUniqueSource(source))
        return;
    sounds->PlayFromUniqueSource(source, _footstepsAudio, true,
                                 SoundVolume(kLocalFootsteps, kRemoteFootsteps),
                                 audio::SoundType::SFX, &GetNode(), kSoundDistance);
}

void PlayerController::StopSound() {
    auto* sounds = audio::SoundManager::i();
    const std::string& source = FootstepSource();
    if (sounds && sounds->IsPlayingUniqueSource(source))
        sounds->StopUniqueSource(source);
}

void PlayerController::PlayKillSound() {
    if (auto* sounds = audio::SoundManager::i()) {
        // A living onlooker hides the victim at once; its sound plays where
        // it fell, not on the hidden avatar.
        engine::Node* parent = GetNode().ActiveInHierarchy() ? &GetNode() : nullptr;
        sounds->PlayFromUniqueSource("killer" + std::to_string(Number), _killAudio, false,
                                     SoundVolume(kLocalKill, kRemoteKill), audio::SoundType::SFX,
                                     parent, kSoundDistance);
    }
    // A delayed call, unlike a routine, outlasts the hidden victim.
    if (!_isCurrentPlayer)
        Invoke(ClipSeconds(_killAudio), [this] { PlayKillSplash(); });
}

// Uses the same source name as the kill sound, and PlayKillSound delays it by that clip's length
// so the two follow each other.
void PlayerController::PlayKillSplash() {
    if (auto* sounds = audio::SoundManager::i()) {
        engine::Node* parent = GetNode().ActiveInHierarchy() ? &GetNode() : nullptr;
        sounds->PlayFromUniqueSource("killer" + std::to_string(Number), _killSplashSound, false,
                                     SoundVolume(kLocalKill, kRemoteKill), audio::SoundType::SFX,
                                     parent, kSoundDistance);
    }
    if (_isCurrentPlayer)
        return;
    // Reached even without a SoundManager, so the world's wait ends whether or not there is sound.
    if (auto* world = World::i())
        world->SetWaitKillAnimeFalse();
}

// --- Helpers ------------------------------------------------------------

void PlayerController::Face(float direction) {
    engine::Node* sprite = _spriteTransform.Get();
    if (!sprite)
        return;
    Vec3 scale = sprite->LocalScale();
    // Sets the sign and keeps the size: 1.2 with direction -0.3 becomes -1.2, and repeating the
    // call changes nothing. The labels are not under this node, so they are not mirrored.
    scale.x = std::copysign(scale.x, direction);
    sprite->SetLocalScale(scale);
}

void PlayerController::SetSpeed(float speed) {
    if (auto* animator = _animator.Get())
        animator->SetFloat("Speed", speed);
}

void PlayerController::StopWalkAnimation() {
    SetSpeed(0);
    _idle = true;
}

void PlayerController::ShowLabels(bool show) {
    if (auto* label = _playerNameLabel.Get())
        label->GetNode().SetActive(show);
    if (auto* holder = _numberHolder.Get())
        holder->SetActive(show);
}

void PlayerController::RestartAnimator(std::string_view state) {
    if (auto* animator = _animator.Get()) {
        animator->Rebind();
        animator->Play(state);
    }
}

// Hiding the body disables its renderer, not its node, so the hat below it is unaffected. Other
// cues are ignored.
void PlayerController::OnAnimationCue(std::string_view cue) {
    if (cue == kFootstepCue) {
        PlaySound();
    } else if (cue == kStopFootstepCue) {
        StopSound();
    } else if (cue == kHideBodyCue || cue == kShowBodyCue) {
        if (auto* body = _bodySprite.Get())
            body->SetEnabled(cue == kShowBodyCue);
    }
}

const std::string& PlayerController::FootstepSource() {
    // Built at the first use and then kept, so Number must be set before the first footstep; a
    // later change does not rename the source.
    if (_audioClip.empty())
        _audioClip = "Player" + std::to_string(Number);
    return _audioClip;
}

float PlayerController::SoundVolume(float local, float remote) const {
    return _isCurrentPlayer ? local : remote;
}

Vec3 PlayerController::Position() const {
    return GetNode().WorldPosition();
}

void PlayerController::SetPosition(Vec3 position) {
    GetNode().SetWorldPosition(position);
}

}  // namespace vexor::match
