#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "core/EventData.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "match/MatchHooks.h"

namespace vexor::engine {
class Node;
}

namespace vexor::match {

// The match as it goes, printed: players joining, the start and the local
// role, kills and ejections. A component of the game scene under its world.
//
// Its stand-ins below play the part of each match screen the scene has no
// component for (all of them without a window): they print what the screen
// would show and keep its timing. The kill banner ends after kBannerSeconds,
// the role reveal closes after kStartScreenSeconds, the meeting screen resets
// the world and closes once the votes are shown.
class MatchLog final : public engine::Behaviour {
  public:
    static constexpr float kBannerSeconds = 2;
    static constexpr float kStartScreenSeconds = 5;

    // The end screen caption for a result, as the end screen words it.
    static std::string EndCaption(std::uint8_t winnerGroup, std::uint8_t reason);
    // "n.Name", marked " (you)" for the local player.
    static std::string Who(int number);

    // Adds under `into` the stand-in of every MatchHooks interface that no
    // component of `world`'s subtree or of `screens` answers, so that each
    // has exactly one answerer.
    static void AddStandIns(engine::Node& into, const engine::Node& world,
                            std::span<const engine::Ref<engine::Node>> screens);

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    void Subscribe(bool listen);
    void OnPlayerJoined(const core::EventDataPtr& data);
    void OnGameStarted(const core::EventDataPtr& data);
    void OnPlayerKilled(const core::EventDataPtr& data);
    void OnPlayerEjected(const core::EventDataPtr& data);
};

class LogTasks final : public engine::Behaviour, public MatchTasks {
  public:
    void AssignTasks(const UDPPackets::GameStart& message, bool localPlayerVexor) override;
    void SetCurrentTaskActive(bool active) override;
    void UpdateTaskCompleteStatus(const UDPPackets::TaskCompleteStatus& message) override;
    void UpdateTaskCompleteStatus(int tasksDone) override;
    void UpdateSabotageTaskCompleteStatus(const UDPPackets::SabotageTaskEndAck& message) override;

  private:
    int _totalTasks = 0;
};

class LogSabotage final : public engine::Behaviour, public MatchSabotage {
  public:
    void Sabotage(std::uint8_t sabotageId) override;
    void FinishSabotage(std::uint8_t sabotageId) override;
    void TaskComplete(std::uint8_t taskId) override;
    void ResetSabotageForGhost() override {}
    void RemoveLightColliders() override {}
};

class LogMeeting final : public engine::Behaviour, public MatchMeeting {
  public:
    void Init() override {}
    void ShowChatUI(bool report, std::uint8_t subject, std::uint8_t caller,
                    int timeToVote) override;
    void AddNewMessage(std::string_view message, std::uint64_t time,
                       std::uint8_t playerNumber) override;
    void ShowVote(std::uint8_t playerNumber, int votingTime) override;
    void StartVotingSession(int votingTime) override;
    void ShowVotingResult(std::span<const int> votes, bool vexor) override;
};

class LogHud final : public engine::Behaviour, public MatchHud {
  public:
    bool CameraAccessRequested() const override { return false; }
    void ClearCameraAccess() override {}
    void OpenCameraView() override {}
    void CloseCameraView() override {}
    void OpenSensorsMap() override {}
    void CloseSensorsMap() override {}
    void ClearSensorAccess() override {}
    void ReleaseConsoles() override {}
    void ShowPublicWaitView() override;
    void ShowRoomControls() override;
    void UpdateViewFromState() override;
    void Init() override {}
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
};

class LogBanner final : public engine::Behaviour, public MatchBanner {
  public:
    void ShowKillBanner(const Kill& kill, std::function<void()> onFinished) override;
};

// The role reveal closes by itself; the end screen prints the result and
// stays.
class LogStartEndScreen final : public engine::Behaviour, public MatchStartEndScreen {
  public:
    // Called once the end of the match has been printed.
    std::function<void(const core::EventGameEndData&)> onFinished;

    void SetView(MainView main, SubView sub) override;
    void Show() override;

  private:
    void ShowEnd();

    MainView _view = MainView::GameStart;
};

class LogEmergencyPanel final : public engine::Behaviour, public MatchEmergencyPanel {
  public:
    void Init() override {}
    void SetTimer(float) override {}
};

}  // namespace vexor::match
