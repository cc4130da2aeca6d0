#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/EventData.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "match/MatchHooks.h"

namespace vexor::engine {
class CameraFollow;
class Node;
class VirtualJoystick;
}  // namespace vexor::engine

namespace vexor::match {

class PlayerController;
class VentSystem;

// The root component of the game scene. It owns the avatar slots (the
// world node's children from index 1 on, slot n for player n), the local
// player's light and sensor and the dead bodies, and turns match events
// into what happens on the map: players appearing and leaving, roles,
// kills, bodies, ghosts, vent moves, meetings and the game-end sequence. Its
// fixed step moves the remote avatars and sends the local player's input.
// It makes the snapshot store while it lives and receives its accepted
// world states. The scene's other match components live under the world's
// node; the world finds them when asked, so they go with the scene.
class World final : public engine::Behaviour, public MatchWorld {
  public:
    // What the scene data gives the world.
    struct SceneReferences {
        engine::Ref<engine::Node> emergencyButton;
        engine::Ref<VentSystem> ventSystem;
        // Resource path of a dead body: its first child carries the sprite.
        std::string deadBodyTemplate;
        engine::Ref<engine::Node> characterLight;
        engine::Ref<engine::Node> characterSensor;
        // Groups of wall colliders; each group's first collider is the
        // boundary, which stays solid for ghosts.
        engine::Ref<engine::Node> colliders;
        // Children carry the light colliders that block vision.
        engine::Ref<engine::Node> boundary;
        engine::Ref<engine::Node> lobbyBlockers;
        // The rig following the local avatar; without one the main camera
        // is attached to the avatar.
        engine::Ref<engine::CameraFollow> virtualCamera;
        engine::Ref<engine::Node> mainCamera;
        // The HUD's stick that steers the local avatar.
        engine::Ref<engine::VirtualJoystick> joystick;
        std::string ambience;
        std::vector<engine::Ref<engine::Node>> cameraBlinks;
        // Screens on root canvases of their own (only those are laid out as
        // screens): their components answer as if they were the world's.
        std::vector<engine::Ref<engine::Node>> screens;
    };

    // A ghost sees this far.
    static constexpr float kGhostVisionRadius = 20;
    static constexpr float kNoticeSeconds = 5;
    static constexpr float kAmbienceVolume = 0.3f;

    explicit World(SceneReferences references = {});

    // The world of the current game scene, null when there is none.
    static World* i() { return s_Instance; }

    // The scene's components, null while the scene has none.
    MatchTasks* GetTaskManager() const { return Find<MatchTasks>(); }
    MatchSabotage* GetSabotageManager() const { return Find<MatchSabotage>(); }
    MatchMeeting* GetChatSystem() const { return Find<MatchMeeting>(); }
    MatchHud* GetGameUI() const { return Find<MatchHud>(); }
    MatchBanner* GetBannerUI() const { return Find<MatchBanner>(); }
    MatchStartEndScreen* GetGameStartEndUI() const { return Find<MatchStartEndScreen>(); }
    MatchEmergencyPanel* GetEmergencyPanel() const { return Find<MatchEmergencyPanel>(); }

    // The avatar of slot `number`, null outside 1..slots.
    PlayerController* GetPlayerController(int number) const;
    const std::vector<engine::Ref<PlayerController>>& GetPlayerControllers() const {
        return _players;
    }
    PlayerController* CurrentPlayer() const { return _currentPlayer.Get(); }
    const SceneReferences& References() const { return _scene; }

    // MatchWorld
    void OnEmergencyMeetingBroadcast(std::span<const std::uint8_t> message) override;
    void OnReportBodyBroadcast(std::span<const std::uint8_t> message) override;
    bool UIBusy() const override { return _uiBusy; }
    void SetCameraBlinkLights(bool on) override { EnableCameraLights(on); }
    void SetLocalPlayerInputEnabled(bool enabled) override;
    bool IsLocalPlayerDead() const override;

    // An accepted world state from the snapshot store, already verified.
    void OnWorldState(std::uint16_t sequenceID, std::span<const std::uint8_t> buffer);

    // Requests from the HUD and the vent arrows; the server's answer moves
    // the avatars.
    void KillPlayer(std::uint8_t playerNumber);
    void EnterVent(std::uint8_t ventNumber);
    // Vent arrows carry an int; the request takes its low 8 bits.
    void NavigateToVent(int number);
    void ExitVent(std::uint8_t ventNumber);
    // Bodies go at once, before the server answers.
    void ReportDeadBody(std::uint8_t playerNumber);

    // Objects removed at the next meeting: bodies and dead players' pets.
    void AddDeadBodies(engine::Node& object);
    void RemoveAllDeadbodies();
    // The kill animation is over: a held game end may show its screen.
    void SetWaitKillAnimeFalse() { _waitTillKillAnime = false; }
    bool WaitingForKillAnimation() const { return _waitTillKillAnime; }

    void EnableCameraLights(bool enable);
    // After a meeting: avatars back at their spawn points, the HUD of the
    // local role.
    void ResetWorld();
    void ResetPlayers();
    void MakeAllGhostsVisible();
    void DisableWalls();
    engine::Node* SpawnDeadBody(float x, float y, float z);

    bool LocalPlayerInputEnabled() const;
    int NumPlayers() const { return _numPlayers; }
    // The remote players present, packed at the front.
    std::span<const int> OtherPlayers() const;
    std::uint16_t SendSequence() const { return _sendSequence; }

    // One fixed step, registered with the update manager from the first
    // join on: remote avatars glide, the local one sends its input.
    void _FixedUpdate();

  protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    // The world's subtree first, then the screens.
    template <typename Component>
    Component* Find() const {
        if (auto* found = GetNode().GetComponentInChildren<Component>(true))
            return found;
        for (const auto& screen : _scene.screens)
            if (const engine::Node* node = screen.Get())
                if (auto* found = node->GetComponentInChildren<Component>(true))
                    return found;
        return nullptr;
    }
    void Subscribe(bool listen);
    void CollectAvatars();
    void InitialiseOnce();
    void ActivateLocalPlayer(PlayerController& avatar);
    void SetVisionRadius(float radius);
    void BecomeGhost();
    void HideFromTheLiving(PlayerController& avatar);
    void DisconnectTransport();
    void OpenMeeting(bool report, std::uint8_t subject, std::uint8_t caller, int timeToVote);
    engine::Routine EndSequence();

    void OnPlayerJoined(const core::EventDataPtr& data);
    void OnPlayerLeft(const core::EventDataPtr& data);
    void OnGameStarted(const core::EventDataPtr& data);
    void OnGameEnded(const core::EventDataPtr& data);
    void OnPlayerKilled(const core::EventDataPtr& data);
    void OnPlayerEjected(const core::EventDataPtr& data);
    void OnEnterVent(const core::EventDataPtr& data);
    void OnNavigateToVent(const core::EventDataPtr& data);
    void OnExitVent(const core::EventDataPtr& data);
    void OnPlayerCustomized(const core::EventDataPtr& data);
    void OnPlayerHatPetCustomized(const core::EventDataPtr& data);
    void OnMeetingScreenClosed(const core::EventDataPtr& data);
    void OnStartScreenClosed(const core::EventDataPtr& data);

    static inline World* s_Instance = nullptr;

    SceneReferences _scene;
    std::vector<engine::Ref<PlayerController>> _players;
    engine::Ref<PlayerController> _currentPlayer;
    std::vector<int> _otherPlayers;
    int _numPlayers = 0;
    std::uint16_t _sendSequence = 0;
    std::vector<engine::Ref<engine::Node>> _deadBodies;
    bool _uiBusy = false;
    bool _waitTillKillAnime = false;
    bool _fixedUpdateRegistered = false;
    // The end sequence runs once, however often the end is announced.
    bool _gameEnded = false;
};

}  // namespace vexor::match
