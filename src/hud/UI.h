#pragma once

#include <span>
#include <string>

#include "core/EntityType.h"
#include "core/EventData.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "hud/HudLinks.h"
#include "match/MatchHooks.h"

namespace vexor::engine {
class Button;
class Node;
class Text;
class VirtualJoystick;
}  // namespace vexor::engine

namespace vexor::hud {

class ActionButton;
struct ActionBinding;
class ChatActionButton;
class SabotageActionButton;

// The in-match heads-up display: the lobby wait screens and countdown, the
// private room's controls, the room code and its share, the notice line,
// the joystick and the action buttons. Which buttons show, light up or cool
// down follows the match state and role, the local sensor's "g-ston" and
// "g-stoff", and the calls of the world and the match's screens. Built by
// BuildGameUI, which fills the references below; one per game scene. The
// component sits under the world, which reaches it as its MatchHud; what it
// shows lives on a root canvas of its own, as the screen lays out only
// those.
class UI final : public engine::Behaviour, public match::MatchHud {
  public:
    struct Parts {
        // The root canvas the HUD draws in; destroyed with the UI.
        engine::Ref<engine::Node> screen;
        engine::Ref<engine::Text> networkStats;
        engine::Ref<engine::Text> roomDetails;
        engine::Ref<engine::Node> gameplayUI;
        engine::Ref<engine::Node> vexorActions;
        engine::Ref<engine::Node> agentActions;
        engine::Ref<engine::Node> waitUI;
        engine::Ref<engine::Node> initialWait;
        engine::Ref<engine::Node> finalWait;  // with a child text "WaitTime"
        engine::Ref<engine::Text> playerCountLabel;
        engine::Ref<engine::Node> customizeButton;
        engine::Ref<engine::Text> roomCode;
        engine::Ref<engine::Node> privateRoomLabel;
        engine::Ref<engine::Node> roomControls;  // the host's
        engine::Ref<engine::Button> startButton;
        engine::Ref<engine::Node> invitePopup;
        engine::Ref<engine::Node> roomControlCanvas;
        engine::Ref<engine::Text> noticeText;
        engine::Ref<engine::VirtualJoystick> joystick;
    };
    struct Buttons {
        engine::Ref<ActionButton> kill;
        engine::Ref<ActionButton> vent;
        engine::Ref<SabotageActionButton> sabotage;
        engine::Ref<ActionButton> use;
        engine::Ref<ActionButton> report;
        engine::Ref<ActionButton> emergency;
        engine::Ref<ActionButton> map;
        engine::Ref<ChatActionButton> chat;
        engine::Ref<ActionButton> camera;
        engine::Ref<ActionButton> radar;
    };
    static constexpr std::string_view kShareTitle = "Share via";

    Parts parts;
    Buttons buttons;
    HudLinks links;
    std::string ShareableLink;

    // The text offered to the share sheet.
    static std::string ShareText(std::string_view playerName, std::string_view roomID,
                                 std::string_view link);

    // --- Called by the world and the match's screens -----------------------
    void Init() override;
    void SetViewBasedOnGameState(bool playerDisconnected);
    void ShowWaitUI(bool showInitial, bool showFinal, bool showRoomControls);
    void ShowRoomControls() override;
    void ShowGameplayUI(bool isVexor);
    void HideGameplayUI();
    void HideWaitUI();
    void UpdateRoomDetails();
    void ToggleRoomType();
    void DisablePrimaryActions();
    void EnablePrimaryActions();
    void ActivateKillCooldown(bool postEmergency);
    void PauseKillCooldown();
    void UnpauseKillCooldown();
    bool IsKillCooldownActive() const;
    void ShowNotice(std::string_view text, float timeoutSeconds) override;
    void NotifyLobbyChat(bool notify);
    void ToggleWorldMap(bool activeState, MapMode viewMode);
    void ToggleWorldMap() { ToggleWorldMap(true, MapMode::CurrentPlayerOnly); }
    void ReleaseAdmin();
    void ReleaseCamera();
    void ToggleSecurityCamera(bool activeState);
    void ToggleWardrobe();
    void RemoveDataFromUseButton(engine::Node* object, int id, core::EntityType entityType);
    void EnableUseButton();
    void DisableSabotageButton(float time);
    void DisableSabotageButton(bool disable);
    bool IsSensorAccess() const { return _isSensorAccess; }
    void SetSensorAccess(bool access) { _isSensorAccess = access; }
    bool IsCameraAccess() const { return _isCameraAccess; }
    void SetCameraAccess(bool access) { _isCameraAccess = access; }
    engine::VirtualJoystick* GetJoystick() const { return parts.joystick.Get(); }
    float LobbyTimeLeft() const { return _timeInSeconds; }
    engine::Text* WaitTimeLabel() const { return _waitTimeLabel.Get(); }

    // --- Click handlers ---------------------------------------------------
    void OnClickKill();
    void OnClickSabotage();
    void OnClickVent();
    void OnClickDoTask();
    void OnClickReport();
    void OnClickCamera();
    void OnClickRadar();
    void OnClickEmergency();
    void OnClickSettings();
    void OnClickStart();
    void OnClickPublicRoomYes();
    void OnClickRoomCode();
    void OnClickChat();
    void OnClickMap();

    // Writes each binding's key into the badge of the button it presses.
    void ShowBindings(std::span<const ActionBinding> bindings);

    // --- MatchHud ---------------------------------------------------------
    bool CameraAccessRequested() const override { return _isCameraAccess; }
    void ClearCameraAccess() override { _isCameraAccess = false; }
    void OpenCameraView() override { ToggleSecurityCamera(true); }
    void CloseCameraView() override;
    void OpenSensorsMap() override { ToggleWorldMap(true, MapMode::Alive); }
    void CloseSensorsMap() override { ToggleWorldMap(false, MapMode::Alive); }
    void ClearSensorAccess() override { _isSensorAccess = false; }
    void ReleaseConsoles() override;
    void ShowPublicWaitView() override { ToggleRoomType(); }
    void UpdateViewFromState() override { SetViewBasedOnGameState(false); }
    void SetPrimaryActionsEnabled(bool enabled) override;
    void StartKillCooldown(float seconds) override;
    void SetKillCooldownPaused(bool paused) override;
    void DisableKillButton() override;
    void EnableVentButton() override;
    void ShowVentButtonNormal() override;
    void EnableSabotageButtonUnlessCooling() override;
    void HideVexorButtons() override;
    void ShowGameplayHud(bool vexor) override { ShowGameplayUI(vexor); }

  protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

  private:
    bool ActionsBlocked() const;
    void Subscribe(bool listen);
    void OnPlayerJoined(const core::EventDataPtr& data);
    void OnPlayerLeft(const core::EventDataPtr& data);
    void OnGameStarted(const core::EventDataPtr& data);
    void OnSensorOn(const core::EventDataPtr& data);
    void OnSensorOff(const core::EventDataPtr& data);
    void OnPlayerKilled(const core::EventDataPtr& data);
    void OnShareLinkReady(const core::EventDataPtr& data);
    void WritePlayerCount();
    void RestoreRoleButton();
    engine::Routine StartShareIntent();

    engine::Ref<engine::Text> _waitTimeLabel;
    float _timeInSeconds = 0;
    bool _isCameraAccess = false;
    bool _isSensorAccess = false;
};

}  // namespace vexor::hud
