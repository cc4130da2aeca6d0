#pragma once

#include <cstdint>
#include <span>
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
};

// The meeting screen and its chat.
class MatchMeeting {
  public:
    virtual ~MatchMeeting() = default;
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
    virtual void ShowPublicWaitView() = 0;
    virtual void ShowRoomControls() = 0;
    virtual void UpdateViewFromState() = 0;
};

}  // namespace vexor::match
