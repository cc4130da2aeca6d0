#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/EventData.h"
#include "engine/scene/Behaviour.h"
#include "match/MatchHooks.h"

namespace vexor::match {

// The headless stand-in for the match's screens, a component of the game
// scene under its world: it prints the match as it goes (players, countdown,
// role, kills, meetings, votes, the end and its reason) and plays the
// meeting screen's part by closing it once the votes are shown. The windowed
// screens replace it piece by piece.
class MatchLog final : public engine::Behaviour,
                       public MatchTasks,
                       public MatchSabotage,
                       public MatchMeeting,
                       public MatchHud {
  public:
    // Called once the end of the match has been printed.
    std::function<void(const core::EventGameEndData&)> onFinished;

    // The end screen caption for a result, as the end screen words it.
    static std::string EndCaption(std::uint8_t winnerGroup, std::uint8_t reason);

    // MatchTasks
    void AssignTasks(const UDPPackets::GameStart& message, bool localPlayerVexor) override;
    void SetCurrentTaskActive(bool active) override;
    void UpdateTaskCompleteStatus(const UDPPackets::TaskCompleteStatus& message) override;
    void UpdateTaskCompleteStatus(int tasksDone) override;
    void UpdateSabotageTaskCompleteStatus(const UDPPackets::SabotageTaskEndAck& message) override;
    // MatchSabotage
    void Sabotage(std::uint8_t sabotageId) override;
    void FinishSabotage(std::uint8_t sabotageId) override;
    void TaskComplete(std::uint8_t taskId) override;
    // MatchMeeting
    void ShowChatUI(bool report, std::uint8_t subject, std::uint8_t caller,
                    int timeToVote) override;
    void AddNewMessage(std::string_view message, std::uint64_t time,
                       std::uint8_t playerNumber) override;
    void ShowVote(std::uint8_t playerNumber, int votingTime) override;
    void StartVotingSession(int votingTime) override;
    void ShowVotingResult(std::span<const int> votes, bool vexor) override;
    // MatchHud
    bool CameraAccessRequested() const override { return false; }
    void ClearCameraAccess() override {}
    void OpenCameraView() override {}
    void CloseCameraView() override {}
    void OpenSensorsMap() override {}
    void CloseSensorsMap() override {}
    void ClearSensorAccess() override {}
    void ShowPublicWaitView() override;
    void ShowRoomControls() override;
    void UpdateViewFromState() override;

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    void Subscribe(bool listen);
    void OnPlayerJoined(const core::EventDataPtr& data);
    void OnPlayerLeft(const core::EventDataPtr& data);
    void OnGameStarted(const core::EventDataPtr& data);
    void OnPlayerKilled(const core::EventDataPtr& data);
    void OnPlayerEjected(const core::EventDataPtr& data);
    void OnGameEnded(const core::EventDataPtr& data);
    std::string Who(int number) const;

    int _totalTasks = 0;
};

}  // namespace vexor::match
