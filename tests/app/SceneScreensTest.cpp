// The game scene's screens: in a window the real ones, without a window the
// match log's stand-ins; either way each interface the world calls has
// exactly one answerer, and it is the one the world reaches.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/MatchScreens.h"
#include "app/StationScene.h"
#include "content/StationContent.h"
#include "core/EventManager.h"
#include "core/UpdateManager.h"
#include "customization/CustomizationManager.h"
#include "engine/platform/PlatformHeadless.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Application.h"
#include "engine/scene/Node.h"
#include "frontend/ShareRoomCode.h"
#include "hud/GameStartEndUI.h"
#include "hud/PlayerListUI.h"
#include "hud/UI.h"
#include "match/AvatarPrefab.h"
#include "match/GameplayManager.h"
#include "match/MatchLog.h"
#include "match/PlayerController.h"
#include "match/World.h"
#include "meetings/BannerUI.h"
#include "meetings/ChatSystemUI.h"
#include "meetings/EmergencyMeetingUI.h"
#include "sabotage/SabotageManager.h"
#include "tasks/TaskManager.h"

namespace vexor::app {
namespace {

using Kind = MatchScreens::Kind;

// Each test runs once per Kind, against a complete station scene built from the real content
// files. Tests that concern only one kind branch on GetParam() or skip.
class SceneScreensTest : public ::testing::TestWithParam<Kind> {
  protected:
    // The order matters: settings and platform services come first, then the managers, then the
    // content and the prefabs, and the scene that uses them last. A failed ASSERT here makes
    // GoogleTest skip the test body, so the tests may use world without a null check.
    void SetUp() override {
        engine::Settings::SetCurrent(std::make_unique<engine::Settings>());
        engine::PlatformServices::SetCurrent(std::make_unique<engine::PlatformHeadless>());
        core::EventManager::Make();
        core::UpdateManager::Make();
        customization::CustomizationManager::Make();
        const auto root = content::FindDataRoot();
        ASSERT_TRUE(root);
        auto loaded =
            content::StationMap::Load(*root / content::kConfigsFolder / content::kStationMapFile);
        ASSERT_TRUE(loaded.ok()) << loaded.error().ToString();
        map = std::move(loaded.value());
        auto clips = match::AvatarPrefab::LoadClips(*root);
        ASSERT_TRUE(clips.ok()) << clips.error();
        // The clips are moved into the registration, so the local result must not be read
        // afterwards.
        match::AvatarPrefab::Register(app.App(), map.avatar, std::move(clips.value()));
        MatchScreens::RegisterPrefabs(app.App());
        world = &StationScene::Build(app.App(), map, GetParam());
        // One frame runs before the tests look at the scene.
        app.Step();
    }
    // The nodes go first, while the platform services and settings they may use are still
    // installed. The application object itself outlives this call, and world dangles from the
    // first line on.
    void TearDown() override {
        app.GetEngine().DestroyAllNodes();
        engine::PlatformServices::SetCurrent(nullptr);
        engine::Settings::SetCurrent(nullptr);
    }

    // Every component answering `Hook` where the world looks.
    template <typename Hook>
    std::vector<Hook*> Answerers() const {
        // The search has two parts because screens may stand outside the world's own node. Passing
        // true includes inactive nodes, so a closed screen still counts. A component reachable
        // both ways would be listed twice and fail the count in ExpectOne.
        std::vector<Hook*> found = world->GetNode().GetComponentsInChildren<Hook>(true);
        for (const auto& screen : world->References().screens)
            for (Hook* hook : screen->GetComponentsInChildren<Hook>(true))
                found.push_back(hook);
        return found;
    }

    // The one answerer of `Hook`, which the world reaches, is a `Real` in a
    // window and a `StandIn` without.
    template <typename Hook, typename Real, typename StandIn>
    void ExpectOne(Hook* reached) const {
        // Hook is the interface the world calls, Real its implementation in a window and StandIn
        // the one without. The caller passes what the world's getter returned as reached.
        const std::vector<Hook*> found = Answerers<Hook>();
        // The ASSERT leaves only this helper, which keeps front() off an empty list; the calling
        // test goes on to its next interface.
        ASSERT_EQ(found.size(), 1u) << typeid(Hook).name();
        // Same address, not merely the same type: a second instance of the right class would not
        // do.
        EXPECT_EQ(found.front(), reached) << typeid(Hook).name();
        if (GetParam() == Kind::Window)
            EXPECT_NE(dynamic_cast<Real*>(found.front()), nullptr) << typeid(Hook).name();
        else
            EXPECT_NE(dynamic_cast<StandIn*>(found.front()), nullptr) << typeid(Hook).name();
    }

    engine::TestApplication app;
    content::StationMap map;
    // Owned by the scene, not by the fixture.
    match::World* world = nullptr;
};

TEST_P(SceneScreensTest, EachInterfaceHasExactlyOneAnswererAndTheWorldReachesIt) {
    // The getter supplies the pointer the world would call, and the template arguments say what
    // may stand behind it for each kind.
    ExpectOne<match::MatchHud, hud::UI, match::LogHud>(world->GetGameUI());
    ExpectOne<match::MatchStartEndScreen, hud::GameStartEndUI, match::LogStartEndScreen>(
        world->GetGameStartEndUI());
    ExpectOne<match::MatchMeeting, meetings::ChatSystemUI, match::LogMeeting>(
        world->GetChatSystem());
    ExpectOne<match::MatchBanner, meetings::BannerUI, match::LogBanner>(world->GetBannerUI());
    ExpectOne<match::MatchEmergencyPanel, meetings::EmergencyMeetingUI, match::LogEmergencyPanel>(
        world->GetEmergencyPanel());
    ExpectOne<match::MatchTasks, tasks::TaskManager, match::LogTasks>(world->GetTaskManager());
    ExpectOne<match::MatchSabotage, sabotage::SabotageManager, match::LogSabotage>(
        world->GetSabotageManager());
    // The match is printed either way.
    EXPECT_EQ(world->GetNode().GetComponentsInChildren<match::MatchLog>(true).size(), 1u);
}

TEST_P(SceneScreensTest, TheAvatarSlotsStayTheWorldsChildrenAfterTheScreens) {
    ASSERT_EQ(world->GetPlayerControllers().size(), map.spawnPoints.size());
    // Player numbers start at 1, not 0. With three spawn points the controllers 1 to 3 must sit on
    // nodes Player1 to Player3.
    for (std::size_t n = 1; n <= map.spawnPoints.size(); ++n)
        EXPECT_EQ(world->GetPlayerController(static_cast<int>(n))->GetNode().Name(),
                  "Player" + std::to_string(n));
    // The local avatar is steered by the stick of the scene's HUD.
    ASSERT_NE(world->References().joystick.Get(), nullptr);
    // Without a window there is no hud::UI to compare with, so there only the presence of a stick
    // is checked.
    if (GetParam() == Kind::Window) {
        auto* hud = dynamic_cast<hud::UI*>(world->GetGameUI());
        ASSERT_NE(hud, nullptr);
        EXPECT_EQ(world->References().joystick.Get(), hud->GetJoystick());
    }
}

TEST_P(SceneScreensTest, InAWindowTheTaskManagerHoldsTheRoomsAndTheLobbyHasItsList) {
    auto* manager = dynamic_cast<tasks::TaskManager*>(world->GetTaskManager());
    if (GetParam() == Kind::Headless) {
        EXPECT_EQ(manager, nullptr);
        // Without a task manager the rooms stay at their place under the station.
        EXPECT_NE(app.GetEngine().Find("Station/Rooms"), nullptr);
        return;
    }
    ASSERT_NE(manager, nullptr);
    // In a window the rooms are the manager's own children instead, one for each room of the map,
    // and nothing is left at the old path.
    EXPECT_EQ(app.GetEngine().Find("Station/Rooms"), nullptr);
    EXPECT_EQ(manager->GetNode().ChildCount(), map.rooms.size());
    // Every task object is found by its number.
    for (const content::Room& room : map.rooms)
        for (const content::TaskObject& object : room.tasks)
            EXPECT_NE(manager->GetTaskObject(object.id), nullptr) << object.Name();
    // The list waits, closed, in the lobby's wait screens with its button.
    auto* hud = dynamic_cast<hud::UI*>(world->GetGameUI());
    ASSERT_NE(hud, nullptr);
    engine::Node* wait = hud->parts.waitUI.Get();
    ASSERT_NE(wait, nullptr);
    // The list is inactive, so the search has to include inactive nodes to find it.
    auto* list = wait->GetComponentInChildren<hud::PlayerListUI>(true);
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->GetNode().ActiveSelf());
    EXPECT_NE(wait->FindChild(MatchScreens::kPlayersButton), nullptr);
}

TEST_P(SceneScreensTest, InAWindowTheHudsLinksReachTheirScreens) {
    if (GetParam() == Kind::Headless)
        GTEST_SKIP() << "no HUD without a window";
    auto* hud = dynamic_cast<hud::UI*>(world->GetGameUI());
    ASSERT_NE(hud, nullptr);
    // The link is checked before it is called, so an unconnected one fails the test here instead
    // of breaking the call. The effect is then read from the screen's own instance, which shows
    // that the link leads there.
    ASSERT_TRUE(hud->links.showSabotageMap);
    hud->links.showSabotageMap();
    EXPECT_TRUE(sabotage::SabotageManager::Instance()->IsSabotageMapShown());
    ASSERT_TRUE(hud->links.showEmergencyPopup);
    hud->links.showEmergencyPopup();
    EXPECT_TRUE(meetings::EmergencyMeetingUI::instance->PopupShown());
}

TEST_P(SceneScreensTest, InAWindowTheRoomCodeButtonSharesTheRoomsLink) {
    if (GetParam() == Kind::Headless)
        GTEST_SKIP() << "no HUD without a window";
    auto* gm = match::GameplayManager::Make();
    // The room is set before the click, since the link is made from it.
    gm->GameSettings.RoomID = "ROOM42";
    auto* hud = dynamic_cast<hud::UI*>(world->GetGameUI());
    ASSERT_NE(hud, nullptr);
    hud->OnClickRoomCode();
    // The result is read only after two further frames, not straight after the click.
    app.Step();
    app.Step();
    // The expected link comes from RoomLink itself, so this test covers the path from the button
    // to the share and not the link's format. In the shared text the link must be the last line.
    const std::string link = frontend::ShareRoomCode::RoomLink("ROOM42");
    EXPECT_EQ(hud->ShareableLink, link);
    // Without a share sheet the shared text lands on the clipboard.
    EXPECT_TRUE(engine::PlatformServices::Current().ClipboardText().ends_with("\n" + link));
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneScreensTest, ::testing::Values(Kind::Headless, Kind::Window),
                         [](const auto& info) {
                             // GoogleTest needs unique names made of letters, digits or
                             // underscores; these end up as the suffix of each test's name.
                             return info.param == Kind::Window ? "Window" : "Headless";
                         });

}  // namespace
}  // namespace vexor::app
