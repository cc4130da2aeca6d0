#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/EventData.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "match/MatchHooks.h"

namespace vexor::match {

// The root component of the game scene. This is its start-up and match
// bookkeeping: it sends the join request when the scene starts, closes the
// router once the match begins, opens the meeting screen on a report or an
// emergency call, holds the game end back while that screen is up and ends
// the transport when the game is over. Avatars, bodies and vents build on it.
// The scene's other match components are components on the world's node or
// below it; the world finds them when asked, so they go with the scene.
class World final : public engine::Behaviour, public MatchWorld {
  public:
    // The world of the current game scene, null when there is none.
    static World* i() { return s_Instance; }

    // The scene's components, null while the scene has none.
    MatchTasks* GetTaskManager() const { return Find<MatchTasks>(); }
    MatchSabotage* GetSabotageManager() const { return Find<MatchSabotage>(); }
    MatchMeeting* GetChatSystem() const { return Find<MatchMeeting>(); }
    MatchHud* GetGameUI() const { return Find<MatchHud>(); }

    // MatchWorld
    void OnEmergencyMeetingBroadcast(std::span<const std::uint8_t> message) override;
    void OnReportBodyBroadcast(std::span<const std::uint8_t> message) override;
    bool UIBusy() const override { return _uiBusy; }
    void SetCameraBlinkLights(bool on) override { _cameraLights = on; }
    void SetLocalPlayerInputEnabled(bool enabled) override { _inputEnabled = enabled; }
    bool IsLocalPlayerDead() const override;

    bool LocalPlayerInputEnabled() const { return _inputEnabled; }
    int NumPlayers() const { return _numPlayers; }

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

  protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    template <typename Component>
    Component* Find() const {
        return GetNode().GetComponentInChildren<Component>(true);
    }
    void OnPlayerJoined(const core::EventDataPtr& data);
    void OnPlayerLeft(const core::EventDataPtr& data);
    void OnGameStarted(const core::EventDataPtr& data);
    void OnGameEnded(const core::EventDataPtr& data);
    void OnMeetingScreenClosed(const core::EventDataPtr& data);
    void OnStartScreenClosed(const core::EventDataPtr& data);
    void Subscribe(bool listen);
    void InitialiseOnce();
    void DisconnectTransport();
    void OpenMeeting(bool report, std::uint8_t subject, std::uint8_t caller, int timeToVote);

    static inline World* s_Instance = nullptr;

    std::vector<engine::Ref<engine::Node>> _deadBodies;
    int _numPlayers = 0;
    bool _waitTillKillAnime = false;
    bool _uiBusy = false;
    bool _inputEnabled = true;
    bool _cameraLights = false;
};

}  // namespace vexor::match
