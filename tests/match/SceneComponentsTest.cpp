// The match state machine reaches the game scene's components through the
// world of the scene that is loaded now: a second match, in a reloaded
// scene, talks to the new components and never to those of the first.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/EventManager.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Application.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneManager.h"
#include "match/GameplayManager.h"
#include "match/MatchHooks.h"
#include "match/MatchSession.h"
#include "match/World.h"
#include "schema/game_generated.h"
#include "support/OfflineSession.h"

namespace {

using namespace vexor;
using protocol::GameUDPEndpoints;
using Bytes = std::vector<std::uint8_t>;

// Runs matches against a small "Game" scene, a World node with a Screens child that records the
// calls it gets, and against an empty menu scene. A test enters a scene, joins, and hands
// serialized messages to the GameplayManager, which outlives the scenes; the calls that arrive are
// compared as one ordered list. Every load of "Game" raises a counter that names the new Screens,
// so each entry tells which scene's component was reached. The list and the counter belong to the
// fixture and survive scene changes.
template <typename Build>
Bytes Finish(Build build) {
    flatbuffers::FlatBufferBuilder fbb(256);
    fbb.Finish(build(fbb));
    return Bytes(fbb.GetBufferPointer(), fbb.GetBufferPointer() + fbb.GetSize());
}

using Session = vexor::testing::OfflineSession;

// The scene's screens, each call written down with the name of its match.
// The record lives in the test, so a call that reached a destroyed
// component shows as a wrong name here, and under ASan as a use after free.
class Screens final : public engine::Behaviour,
                      public match::MatchTasks,
                      public match::MatchSabotage,
                      public match::MatchMeeting,
                      public match::MatchHud {
  public:
    // Keeps a reference to the caller's list, which must therefore outlive the component; the name
    // is its own copy.
    Screens(std::vector<std::string>& calls, std::string match)
        : _calls(calls), _match(std::move(match)) {}

    // Four of these overrides write a note, one for each message that SendOneForEachComponent
    // sends. The others leave no trace, so a call to them does not disturb the comparison with
    // AllOf.
    void AssignTasks(const UDPPackets::GameStart&, bool) override {}
    void SetCurrentTaskActive(bool) override { Note("task"); }
    void UpdateTaskCompleteStatus(const UDPPackets::TaskCompleteStatus&) override {}
    void UpdateTaskCompleteStatus(int) override {}
    void UpdateSabotageTaskCompleteStatus(const UDPPackets::SabotageTaskEndAck&) override {}
    void Sabotage(std::uint8_t) override { Note("sabotage"); }
    void FinishSabotage(std::uint8_t) override {}
    void TaskComplete(std::uint8_t) override {}
    void ShowChatUI(bool, std::uint8_t, std::uint8_t, int) override {}
    void AddNewMessage(std::string_view, std::uint64_t, std::uint8_t) override {}
    void ShowVote(std::uint8_t, int) override {}
    void StartVotingSession(int) override { Note("voting"); }
    void ShowVotingResult(std::span<const int>, bool) override {}
    bool CameraAccessRequested() const override { return false; }
    void ClearCameraAccess() override {}
    void OpenCameraView() override {}
    void CloseCameraView() override {}
    void OpenSensorsMap() override {}
    void CloseSensorsMap() override {}
    void ClearSensorAccess() override {}
    void ReleaseConsoles() override {}
    void ShowPublicWaitView() override {}
    void ShowRoomControls() override {}
    void UpdateViewFromState() override { Note("hud"); }
    void Init() override {}
    void ShowNotice(std::string_view, float) override {}
    void SetPrimaryActionsEnabled(bool) override {}
    void StartKillCooldown(float) override {}
    void SetKillCooldownPaused(bool) override {}
    void DisableKillButton() override {}
    void EnableVentButton() override {}
    void ShowVentButtonNormal() override {}
    void EnableSabotageButtonUnlessCooling() override {}
    void HideVexorButtons() override {}
    void ShowGameplayHud(bool) override {}
    void ResetSabotageForGhost() override {}
    void RemoveLightColliders() override {}

  private:
    // Gives entries such as "match 1 task", the form that AllOf builds.
    void Note(const char* what) { _calls.push_back(_match + " " + what); }

    std::vector<std::string>& _calls;
    std::string _match;
};

class SceneComponentsTest : public ::testing::Test {
  protected:
    // Settings, event manager and session are in place before a scene can be loaded, so the
    // components of the scene find them when they are created.
    void SetUp() override {
        engine::Settings::SetCurrent(std::make_unique<engine::Settings>());
        core::EventManager::Make();
        match::MatchSession::SetCurrent(std::make_unique<Session>());
        auto& scenes = app.Scenes();
        scenes.Register("MainMenu", [](engine::Engine&) {});
        scenes.Register("Game", [this](engine::Engine& engine) {
            engine::Node* world = engine.CreateNode("World");
            world->AddComponent<match::World>();
            // The counter is raised inside the scene's builder, so it grows with each load and not
            // when the scene is registered. The first load makes "match 1", the reload "match 2".
            world->CreateChild("Screens")->AddComponent<Screens>(
                calls, "match " + std::to_string(++matches));
        });
    }
    void TearDown() override {
        // The nodes go first, while session and settings are still set, so a component that uses
        // them on its way out does not meet a null.
        app.GetEngine().DestroyAllNodes();
        match::MatchSession::SetCurrent(nullptr);
        engine::Settings::SetCurrent(nullptr);
    }

    void Enter(std::string_view scene) {
        ASSERT_TRUE(app.Scenes().Load(scene));
        // The step lets the change of scene finish before the active scene is checked and before a
        // test looks for the new components or the absence of the old ones.
        app.Step();
        ASSERT_EQ(app.Scenes().ActiveScene(), scene);
    }

    void Join() {
        // FlatBuffers does not allow a string or table to be started inside an unfinished table.
        // The settings are built first, and the string is an argument, so it is complete before
        // CreateJoinMatchAck opens its own table.
        const Bytes answer = Finish([](auto& fbb) {
            auto settings = UDPPackets::CreateOnlineGameSettings(fbb, 1, 10, 4);
            return UDPPackets::CreateJoinMatchAck(fbb, true, 0, 1, fbb.CreateString("ROOM42"),
                                                  settings);
        });
        match::GameplayManager::Make()->ApplyJoinAnswer(
            *flatbuffers::GetRoot<UDPPackets::JoinMatchAck>(answer.data()));
    }

    // One message for each of the screens.
    void SendOneForEachComponent() {
        auto* gm = match::GameplayManager::i();
        // Must also hold in the menu, where no World exists: the messages are to be dropped by a
        // living manager, not by the lack of one.
        ASSERT_NE(gm, nullptr);
        // The order of the four messages is the order of the entries in AllOf, and the vectors are
        // compared element by element, so both have to be changed together.
        gm->OnMessage(GameUDPEndpoints::TaskStart,
                      Finish([](auto& fbb) { return UDPPackets::CreateTaskStartAck(fbb, true); }),
                      0);
        gm->OnMessage(GameUDPEndpoints::Sabotage,
                      Finish([](auto& fbb) { return UDPPackets::CreateSabotage(fbb, 3); }), 0);
        gm->OnMessage(GameUDPEndpoints::StartVoting,
                      Finish([](auto& fbb) { return UDPPackets::CreateStartVoting(fbb, 20); }), 0);
        gm->OnMessage(GameUDPEndpoints::StartingSoon, {}, 0);
    }

    static std::vector<std::string> AllOf(const std::string& match) {
        return {match + " task", match + " sabotage", match + " voting", match + " hud"};
    }

    // Declared before app and so destroyed after it, which keeps the reference held by a Screens
    // valid for as long as the application can own one.
    std::vector<std::string> calls;
    int matches = 0;
    engine::TestApplication app;
};

TEST_F(SceneComponentsTest, ASecondMatchReachesTheReloadedScenesComponentsOnly) {
    Enter("Game");
    Join();
    SendOneForEachComponent();
    EXPECT_EQ(calls, AllOf("match 1"));

    // Back to the menu: the first scene's components are gone, and what
    // would have concerned them is dropped.
    Enter("MainMenu");
    ASSERT_EQ(match::World::i(), nullptr);
    // Emptied after the change of scene, so that only calls caused by messages sent in the menu
    // could show up.
    calls.clear();
    SendOneForEachComponent();
    EXPECT_TRUE(calls.empty());

    Enter("Game");
    Join();
    SendOneForEachComponent();
    // Exact equality covers both sides: each new component is reached once, and no entry of "match
    // 1" comes in again.
    EXPECT_EQ(calls, AllOf("match 2"));
}

TEST_F(SceneComponentsTest, AComponentDestroyedWithItsSceneStillUpIsNotReached) {
    Enter("Game");
    Join();
    // Only the child goes and the World stays, unlike in the menu. The messages still find a
    // world, which must no longer lead to the destroyed component. The step after it lets the
    // removal finish before they are sent.
    app.GetEngine().Find("World/Screens")->Destroy();
    app.Step();
    SendOneForEachComponent();
    EXPECT_TRUE(calls.empty());
    EXPECT_NE(match::World::i(), nullptr);
}

}  // namespace
