#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace UDPPackets {
struct GameStart;
struct TaskCompleteStatus;
struct SabotageTaskEndAck;
}  // namespace UDPPackets

namespace vexor::match {

// What the match state machine tells the components of the game scene. The
// world is the scene's root component (World::i()); the others live under
// the world's node and are looked up through it each time a message needs
// them, so nothing that outlives the scene holds on to one. An absent one
// means the component does not exist (yet), and what concerns it is
// dropped.

// The world of the game scene: avatars, bodies, the meeting screen.
class MatchWorld {
  public:
    virtual ~MatchWorld() = default;
    virtual void OnEmergencyMeetingBroadcast(std::span<const std::uint8_t> message) = 0;
    virtual void OnReportBodyBroadcast(std::span<const std::uint8_t> message) = 0;
    // A meeting screen is up: the game end waits for it to close.
    virtual bool UIBusy() const = 0;
    virtual void SetCameraBlinkLights(bool on) = 0;
    virtual void SetLocalPlayerInputEnabled(bool enabled) = 0;
    virtual bool IsLocalPlayerDead() const = 0;
};

class MatchTasks {
  public:
    virtual ~MatchTasks() = default;
    virtual void AssignTasks(const UDPPackets::GameStart& message, bool localPlayerVexor) = 0;
    virtual void SetCurrentTaskActive(bool active) = 0;
    virtual void UpdateTaskCompleteStatus(const UDPPackets::TaskCompleteStatus& message) = 0;
    // The crew-wide steps done after a departure.
    virtual void UpdateTaskCompleteStatus(int tasksDone) = 0;
    virtual void UpdateSabotageTaskCompleteStatus(
        const UDPPackets::SabotageTaskEndAck& message) = 0;
};

class MatchSabotage {
  public:
    virtual ~MatchSabotage() = default;
    virtual void Sabotage(std::uint8_t sabotageId) = 0;
    virtual void FinishSabotage(std::uint8_t sabotageId) = 0;
    virtual void TaskComplete(std::uint8_t taskId) = 0;
    // The local player became a ghost: its sabotage effects and buttons go.
    virtual void ResetSabotageForGhost() = 0;
    // Closed doors no longer stop a ghost or its light.
    virtual void RemoveLightColliders() = 0;
};

// The meeting screen and its chat.
class MatchMeeting {
  public:
    virtual ~MatchMeeting() = default;
    // Once, when the first player joins.
    virtual void Init() = 0;
    // Opens the meeting screen: a body report names the dead player and the
    // reporter, an emergency call the subject and the caller.
    virtual void ShowChatUI(bool report, std::uint8_t subject, std::uint8_t caller,
                            int timeToVote) = 0;
    virtual void AddNewMessage(std::string_view message, std::uint64_t time,
                               std::uint8_t playerNumber) = 0;
    virtual void ShowVote(std::uint8_t playerNumber, int votingTime) = 0;
    virtual void StartVotingSession(int votingTime) = 0;
    virtual void ShowVotingResult(std::span<const int> votes, bool vexor) = 0;
};

// The in-match HUD.
class MatchHud {
  public:
    virtual ~MatchHud() = default;
    // Set while this client asked for the camera and waits for the answer.
    virtual bool CameraAccessRequested() const = 0;
    virtual void ClearCameraAccess() = 0;
    virtual void OpenCameraView() = 0;
    virtual void CloseCameraView() = 0;
    virtual void OpenSensorsMap() = 0;
    virtual void CloseSensorsMap() = 0;
    virtual void ClearSensorAccess() = 0;
    // A meeting starts: ask the server to release the cameras and the admin
    // map this client asked for; their answers close the views.
    virtual void ReleaseConsoles() = 0;
    virtual void ShowPublicWaitView() = 0;
    virtual void ShowRoomControls() = 0;
    virtual void UpdateViewFromState() = 0;

    // What the world drives. Init runs once, when the first player joins.
    virtual void Init() = 0;
    virtual void ShowNotice(std::string_view text, float seconds) = 0;
    // The kill, report, use and vent buttons, while a request is answered.
    virtual void SetPrimaryActionsEnabled(bool enabled) = 0;
    virtual void StartKillCooldown(float seconds) = 0;
    // Pausing or resuming a cooldown that is not running does nothing.
    virtual void SetKillCooldownPaused(bool paused) = 0;
    virtual void DisableKillButton() = 0;
    virtual void EnableVentButton() = 0;
    virtual void ShowVentButtonNormal() = 0;
    virtual void EnableSabotageButtonUnlessCooling() = 0;
    // A Vexor ghost has no kill, vent, report or emergency button.
    virtual void HideVexorButtons() = 0;
    // The gameplay buttons of the local role, after a meeting.
    virtual void ShowGameplayHud(bool vexor) = 0;
};

// The kill banner.
class MatchBanner {
  public:
    virtual ~MatchBanner() = default;
    struct Kill {
        std::uint8_t killer = 0;
        int killerColor = 0;
        int killerHat = 0;
        int victimColor = 0;
        int victimHat = 0;
        std::string heading;
    };
    // `onFinished` runs once the banner has played and hidden itself.
    virtual void ShowKillBanner(const Kill& kill, std::function<void()> onFinished) = 0;
};

// The role reveal and the end screen (one screen, two views). The start
// view announces "ui-gseuc" once it has closed.
class MatchStartEndScreen {
  public:
    enum class MainView { GameStart = 0, GameEnd = 1 };
    enum class SubView { Crew = 0, Vexor = 1 };
    virtual ~MatchStartEndScreen() = default;
    virtual void SetView(MainView main, SubView sub) = 0;
    virtual void Show() = 0;
};

// The emergency-meeting panel.
class MatchEmergencyPanel {
  public:
    virtual ~MatchEmergencyPanel() = default;
    // Once, when the first player joins.
    virtual void Init() = 0;
    // Seconds before the emergency button can be used again.
    virtual void SetTimer(float seconds) = 0;
};

}  // namespace vexor::match
