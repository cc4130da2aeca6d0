#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/EventData.h"
#include "engine/scene/Behaviour.h"
#include "match/MatchHooks.h"

namespace vexor::match {

// The stand-in for the match's screens, a component of the game scene under
// its world: it prints the match as it goes (players, countdown, role,
// kills, meetings, votes, notices, the end and its reason) and plays the
// screens' parts in time: the kill banner ends after kBannerSeconds, the
// role reveal closes after kStartScreenSeconds, and the meeting screen
// resets the world and closes once the votes are shown. The real screens
// replace it piece by piece.
class MatchLog final : public engine::Behaviour,
                       public MatchTasks,
                       public MatchSabotage,
                       public MatchMeeting,
                       public MatchHud,
                       public MatchBanner,
                       public MatchStartEndScreen,
                       public MatchEmergencyPanel {
  public:
    static constexpr float kBannerSeconds = 2;
    static constexpr float kStartScreenSeconds = 5;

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
    void ResetSabotageForGhost() override {}
    void RemoveLightColliders() override {}
    // MatchMeeting
    void Init() override {}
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
    void ShowNotice(std::string_view text, float seconds) override;
    void SetPrimaryActionsEnabled(bool) override {}
    void StartKillCooldown(float seconds) override;
    void SetKillCooldownPaused(bool) override {}
    void DisableKillButton() override {}
    void EnableVentButton() override {}
    void ShowVentButtonNormal() override {}
    void EnableSabotageButtonUnlessCooling() override {}
    void HideVexorButtons() override {}
    void ShowGameplayHud(bool) override {}
    // MatchBanner
    void ShowKillBanner(const Kill& kill, std::function<void()> onFinished) override;
    // MatchStartEndScreen
    void SetView(MainView main, SubView sub) override;
    void Show() override;
    // MatchEmergencyPanel
    void SetTimer(float) override {}

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    void Subscribe(bool listen);
    void OnPlayerJoined(const core::EventDataPtr& data);
    void OnGameStarted(const core::EventDataPtr& data);
    void OnPlayerKilled(const core::EventDataPtr& data);
    void OnPlayerEjected(const core::EventDataPtr& data);
    void ShowEnd();
    std::string Who(int number) const;

    int _totalTasks = 0;
    MainView _view = MainView::GameStart;
    SubView _subView = SubView::Crew;
};

}  // namespace vexor::match
