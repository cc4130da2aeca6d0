#pragma once

#include <flatbuffers/flatbuffers.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/Math.h"
#include "engine/anim/Animator.h"
#include "engine/bodies/Collider2D.h"
#include "engine/bodies/RigidBody2D.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"
#include "engine/scene/SpriteRenderer.h"
#include "engine/ui/Text.h"
#include "engine/ui/VirtualJoystick.h"
#include "match/NameTags.h"
#include "match/SensedPlayer.h"
#include "net/game/SnapshotManager.h"
#include "schema/game_generated.h"

namespace vexor::match {

class PetController;
class PlayerSensor;

// One avatar slot of the world, occupied by a player or not.
//
// The local player's avatar moves at once on its own input (one physics step
// of 1/60 s per input) and sends every input the server has not confirmed;
// when the server's position for a confirmed input differs from the
// prediction, it snaps there and replays the inputs after it. A remote
// player's avatar glides toward the newest position of the world states.
//
// The avatar also shows its player's name, number, colour and hat, plays the
// vent, death and kill animations and sounds, and turns into a ghost. Its
// parts are found by the paths below, so a prefab builder adds this
// component after the children. Main thread only; the world drives both
// fixed steps.
class PlayerController final : public engine::Behaviour, public SensedPlayer {
  public:
    // The most inputs applied ahead of the server's confirmation.
    static constexpr std::uint32_t kTolerance = 25;
    static constexpr std::uint32_t kClientStateBufferSize = 1024;
    static constexpr std::size_t kInputSlots = 64;
    static constexpr float kLerpDuration = 1.0f / 30.0f;
    static constexpr float kWalkSpeed = 5;
    static constexpr int kIdleFramesToStop = 5;
    static constexpr float kGhostAlpha = 0.5f;
    static constexpr std::string_view kGhostSprite = "ghost";  // the wavy-bottomed body
    static constexpr int kGhostSortingOrder = 10000;
    static constexpr int kGhostLabelSortingOrder = 11000;

    // The parts of the avatar's tree.
    static constexpr std::string_view kSpritePath = "Sprite";  // the first child
    static constexpr std::string_view kHatPath = "Sprite/Hat";
    static constexpr std::string_view kLabelsPath = "Labels";  // the second child
    static constexpr std::string_view kNameLabelPath = "Labels/Name/NameLabel";
    static constexpr std::string_view kNumberHolderPath = "Labels/Number";
    static constexpr std::string_view kNumberLabelPath = "Labels/Number/NumberLabel";
    static constexpr std::string_view kGhostsLayer = "Ghosts";

    // Cues of the avatar's animation clips.
    static constexpr std::string_view kFootstepCue = "PlaySound";
    static constexpr std::string_view kStopFootstepCue = "StopSound";
    static constexpr std::string_view kHideBodyCue = "HideBody";
    static constexpr std::string_view kShowBodyCue = "ShowBody";

    struct ClientState {
        Vec3 Position;
    };

    // Set by the world.
    std::int32_t Number = 0;
    bool Activated = false;
    std::int32_t HatNumber = 0;
    // The prediction id the server last reported.
    std::uint32_t LastReceivedClientPredictionID = 0;

    // --- Appearance -------------------------------------------------------
    // The pet index is not applied here; SetPet attaches one.
    void SetData(std::string_view name, int colorIndex, int hatIndex, int petIndex);
    void SetColor(int colorIndex);
    void SetHat(int number);
    void SetPet(int index);
    // Shows another identity without changing the stored one (number 0
    // hides the number).
    void SetClearanceData(std::string_view name, int colorIndex, int number);
    void SetDeadBodyToPlayerColor(engine::Node& body) const;
    void SetAsVexor();
    void SetAsCrew();
    // The name tag (number over name) in the world while it shows, and its
    // opacity, which NameTagFader lowers where tags crowd.
    std::optional<NameTag> Tag() const;
    float TagAlpha() const;
    void SetTagAlpha(float alpha);
    // Where the avatar stands when the scene begins and after every reset;
    // puts it there.
    void SetSpawnPosition(Vec2 position);

    // --- Role and status --------------------------------------------------
    void SetDead(bool dead) { _dead = dead; }
    bool IsAlive() const override { return !_dead; }
    bool IsVexor() const override { return _isVexor; }
    bool IsVenting() const override { return _isVenting; }
    bool GetIsCurrentPlayer() const override { return _isCurrentPlayer; }
    const std::string& GetName() const { return _playerName; }
    int GetColorIndex() const { return _colorIndex; }
    engine::Node* GetCurrentVent() const { return _currentVent.Get(); }
    PetController* GetPet() const { return pet.Get(); }
    // Back to the spawn point; a hard reset also revives.
    void Reset(bool hardReset);
    void ConvertToGhost();

    // --- Local control ----------------------------------------------------
    void SetIsCurrentPlayer(bool value, engine::VirtualJoystick* joystick);
    void ActivateSensor(PlayerSensor& sensor);
    void EnableInput();
    void DisableInput();
    bool IsInputDisabled() const { return _inputDisabled; }
    // One fixed step of the local player: true when an input was applied,
    // which advanced the physics world.
    bool ReadAndSendInputState(std::uint16_t sendSequence);
    // Before a step that applied no input: the body sits the step out, as the
    // server keeps an avatar without an input, so a wall it is pressed into
    // does not push it off where the server has it.
    void RestBody();
    // Reconciliation with the server's state of this avatar.
    void OnReceiveState(const UDPPackets::PlayerState& serverPlayerState);
    // The id of the next input, which counts the inputs applied so far.
    std::uint32_t ClientPredictionID() const { return _clientPredictionID; }
    // Server states that moved the avatar off its prediction.
    std::uint64_t Corrections() const { return _corrections; }
    // Server states ignored for naming inputs this avatar never sent, or a
    // position that is not a number.
    std::uint64_t IgnoredStates() const { return _ignoredStates; }

    // --- Remote control ---------------------------------------------------
    // A new target; an unfinished glide ends on its target first.
    void SetSnapshotA(const net::game::SnapshotManager::PlayerSnapshot& snapshot,
                      std::uint16_t sequenceID);
    bool StartLerping(float startTime);
    void PerformUpdate();
    bool IsLerping() const { return _isLerping; }

    // --- Vents ------------------------------------------------------------
    void EnterVent(engine::Node& vent);
    void NavigateToVent(engine::Node& vent);
    void ExitVent(engine::Node& vent);

    // --- Sounds -----------------------------------------------------------
    void PlaySound();
    void StopSound();
    // On the victim.
    void PlayKillSound();
    void PlayKillSplash();

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    engine::Routine MoveSmoothly(engine::Ref<engine::Node> object, Vec3 from, Vec3 to,
                                 float timeToMove);
    bool ApplyInput();
    void SendUnconfirmedInputs();
    void doMove(ClientState& state, Vec2 input);
    void Face(float direction);
    void SetSpeed(float speed);
    void StopWalkAnimation();
    void ShowLabels(bool show);
    void RestartAnimator(std::string_view state);
    void OnAnimationCue(std::string_view cue);
    const std::string& FootstepSource();
    float SoundVolume(float local, float remote) const;
    Vec3 Position() const;
    void SetPosition(Vec3 position);

    // Parts of the avatar.
    engine::Ref<engine::Animator> _animator;
    engine::Ref<engine::Node> _spriteTransform;
    engine::Ref<engine::SpriteRenderer> _bodySprite;
    engine::Ref<engine::Text> _playerNameLabel;
    engine::Ref<engine::Text> _playerNumberLabel;
    engine::Ref<engine::Node> _numberHolder;
    engine::Ref<engine::SpriteRenderer> _playerHat;
    engine::Ref<engine::Collider2D> Collider;
    engine::Ref<engine::RigidBody2D> PhysicsBody;
    engine::Ref<PetController> pet;
    std::string _footstepsAudio;
    std::string _killAudio;
    std::string _killSplashSound;
    std::uint64_t _cueListener = 0;

    // Identity.
    std::string _playerName;
    std::int32_t _colorIndex = 0;
    std::int32_t _petIndex = 0;

    // Role and status.
    bool _isVexor = false;
    bool _dead = false;
    bool _isVenting = false;
    engine::Ref<engine::Node> _currentVent;
    engine::RoutineHandle _ventGlide;

    // Local control.
    bool _isCurrentPlayer = false;
    engine::Ref<engine::VirtualJoystick> _joystick;
    float _movementSpeed = 0;
    Vec2 _movementInput;
    bool _inputDisabled = false;
    engine::Ref<PlayerSensor> _sensor;
    Vec2 _spawnPosition;

    // Prediction.
    std::uint32_t _clientPredictionID = 0;
    std::array<Vec2, kClientStateBufferSize> _inputStateBuffer{};
    std::array<ClientState, kClientStateBufferSize> _clientStateBuffer{};
    flatbuffers::FlatBufferBuilder _inputStateBuilder{1024};
    std::array<flatbuffers::Offset<UDPPackets::Vector2>, kInputSlots> _inputsBuffer{};
    std::uint64_t _corrections = 0;
    std::uint64_t _ignoredStates = 0;

    // Interpolation of a remote avatar.
    std::optional<net::game::SnapshotManager::PlayerSnapshot> _snapshotA;
    bool _isLerping = false;
    // Game time in double: a float would blur a 1/30 s glide after hours.
    double _timeStartedLerping = 0;
    float _lerpDuration = kLerpDuration;
    bool _idle = false;
    std::int32_t _idleFrames = 0;

    // Sound.
    std::string _audioClip;

    static_assert(kTolerance <= kInputSlots, "every unconfirmed input needs an offset slot");
    static_assert(kTolerance < kClientStateBufferSize, "ring entries in use are never reused");
};

}  // namespace vexor::match
