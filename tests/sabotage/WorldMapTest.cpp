// The map view in the sabotage scene: markers placed from the avatars' and
// task objects' world positions, the plain map following every frame, the
// admin map every 2 s and losing a victim at once.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ui/Button.h"
#include "sabotage/SabotageScene.h"
#include "sabotage/WorldMap.h"

namespace vexor::sabotage::testing {
namespace {

// Compares the markers on the map view with positions computed from the station's bounds. The
// tests move avatars and task objects in the world, open the view through the HUD's showWorldMap
// link and read the markers back. The plain map must follow after one frame, while the admin map
// may lag until its refresh but must drop a killed player without waiting. SetUp connects the link
// and starts the game before working out the scale.
class WorldMapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        view = &WorldMap::Build(*scene.mapCanvas, scene.map, *scene.hud);
        scene.hud->links.showWorldMap = [this](bool show, hud::MapMode mode) {
            view->Toggle(show, mode);
        };
        scene.Start(/*vexor=*/false);
        const content::Box bounds = scene.map.Bounds();
        centre = {bounds.center.x, bounds.center.y};
        // The smaller ratio is taken so that the whole station fits into 880 by 480. Bounds of 100
        // by 40, for example, give 8.8 and 12, so 8.8 is used for both axes.
        factor = std::min(880 / bounds.size.x, 480 / bounds.size.y);
    }

    // Where the miniature draws station point (x, y).
    Vec2 Expected(Vec3 world) const {
        // The offset from the centre is scaled. With the centre at (0, 0) and a factor of 8.8, the
        // point (1, -2) is drawn at (8.8, -17.6).
        return {(world.x - centre.x) * factor, (world.y - centre.y) * factor};
    }
    void Place(int player, Vec3 at) { scene.Avatar(player).GetNode().SetWorldPosition(at); }
    // A marker that was never made counts as hidden.
    bool Shown(const engine::Node* marker) const { return marker && marker->ActiveSelf(); }
    void ExpectAt(const engine::Node* marker, Vec3 world) const {
        ASSERT_NE(marker, nullptr);
        EXPECT_NEAR(marker->AnchoredPosition().x, Expected(world).x, 1e-3f);
        EXPECT_NEAR(marker->AnchoredPosition().y, Expected(world).y, 1e-3f);
    }
    // Hands a GameStart table straight to the task manager, bypassing OnMessage. The values are
    // catalogue ids, not object numbers. GetRoot only points into the builder's buffer, so the
    // builder must live until the call returns.
    void AssignTasks(std::vector<std::int8_t> catalogue) {
        flatbuffers::FlatBufferBuilder fbb;
        fbb.Finish(UDPPackets::CreateGameStartDirect(fbb, nullptr, &catalogue, 3, nullptr));
        scene.taskManager->AssignTasks(
            *flatbuffers::GetRoot<UDPPackets::GameStart>(fbb.GetBufferPointer()), false);
    }
    void PressClose() {
        engine::Button* button = nullptr;
        // Passing true includes inactive buttons in the search.
        for (auto* b : view->GetNode().GetComponentsInChildren<engine::Button>(true))
            if (b->GetNode().Name() == "Close")
                button = b;
        ASSERT_NE(button, nullptr);
        button->Click();
    }

    SabotageScene scene;
    WorldMap* view = nullptr;
    Vec2 centre;
    float factor = 1;
};

TEST_F(WorldMapTest, ThePlainMapShowsTheLocalPlayerAndItsOpenTasksAndFollowsEveryFrame) {
    AssignTasks({1, 2});  // task objects 3 and 13
    engine::Node* container = scene.taskManager->GetNode().FindChild("Lobby")->FindChild("Tasks");
    // The objects are moved before the map opens, so the markers have to come from these positions
    // and not from the ones at creation.
    container->FindChild("Tasks_3")->SetWorldPosition({4, 2, 0});
    container->FindChild("Tasks_13")->SetWorldPosition({-6, 1, 0});
    Place(1, {1, -2, 0});
    Place(2, {5, 5, 0});

    scene.hud->ToggleWorldMap();  // the MAP button
    ASSERT_TRUE(view->GetNode().ActiveSelf());
    EXPECT_EQ(view->TrackedPlayers(), 1u);
    EXPECT_TRUE(Shown(view->PlayerMarker(1)));
    for (int n = 2; n <= SabotageScene::kSlots; ++n)
        EXPECT_FALSE(Shown(view->PlayerMarker(n))) << n;
    ExpectAt(view->PlayerMarker(1), {1, -2, 0});
    EXPECT_TRUE(Shown(view->TaskMarker(3)));
    EXPECT_TRUE(Shown(view->TaskMarker(13)));
    EXPECT_FALSE(Shown(view->TaskMarker(14)));
    ExpectAt(view->TaskMarker(3), {4, 2, 0});
    ExpectAt(view->TaskMarker(13), {-6, 1, 0});

    Place(1, {-3, 4, 0});
    // A single frame must be enough for the plain map.
    scene.app.Step();
    ExpectAt(view->PlayerMarker(1), {-3, 4, 0});

    PressClose();  // no server round trip
    EXPECT_FALSE(view->GetNode().ActiveSelf());
    EXPECT_EQ(scene.sink.Count(GameUDPEndpoints::ReleaseSensors), 0);

    // The map key toggles: pressed on the open plain map it closes it.
    scene.hud->ToggleWorldMap();
    ASSERT_TRUE(view->GetNode().ActiveSelf());
    scene.hud->ToggleWorldMap();
    EXPECT_FALSE(view->GetNode().ActiveSelf());
    scene.hud->ToggleWorldMap();
    EXPECT_TRUE(view->GetNode().ActiveSelf());
    EXPECT_EQ(scene.sink.Count(GameUDPEndpoints::ReleaseSensors), 0);
}

TEST_F(WorldMapTest, TheAdminMapShowsTheLivingRefreshesEveryTwoSecondsAndDropsAVictimAtOnce) {
    // Each player gets its own x, so swapped markers would show.
    for (int n = 1; n <= SabotageScene::kSlots; ++n)
        Place(n, {static_cast<float>(n), 0, 0});
    // Dead before the map opens, which leaves three players to track.
    scene.gm->GetPlayer(4)->Dead = true;
    AssignTasks({1});  // task object 3
    // The plain map is opened first so that a task marker is already visible when the admin map
    // has to hide it.
    scene.hud->ToggleWorldMap();
    ASSERT_TRUE(Shown(view->TaskMarker(3)));

    scene.hud->OpenSensorsMap();  // the server granted the console
    EXPECT_FALSE(Shown(view->TaskMarker(3))) << "the admin map shows no tasks";
    EXPECT_EQ(view->TrackedPlayers(), 3u);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_TRUE(Shown(view->PlayerMarker(n))) << n;
        ExpectAt(view->PlayerMarker(n), {static_cast<float>(n), 0, 0});
    }
    EXPECT_FALSE(Shown(view->PlayerMarker(4)));

    Place(2, {7, 3, 0});
    scene.app.Step();
    // One frame after the move the marker still stands at the old place, because the refresh is
    // not due.
    ExpectAt(view->PlayerMarker(2), {2, 0, 0});
    // The extra 0.1 s carries the run safely past the refresh time.
    scene.app.Run(WorldMap::kAdminRefreshSeconds + 0.1);
    ExpectAt(view->PlayerMarker(2), {7, 3, 0});

    // The record is marked dead before the event, so a listener that checks the living sees the
    // new state. No frame runs before the checks below, so the event alone must remove the marker.
    scene.gm->GetPlayer(3)->Dead = true;
    core::EventManager::i()->Dispatch(core::EventNames::PlayerKilled,
                                      std::make_shared<core::EventKillPlayerData>(3));
    EXPECT_FALSE(Shown(view->PlayerMarker(3)));
    EXPECT_EQ(view->TrackedPlayers(), 2u);

    PressClose();  // asks the server to release the console; stays open
    EXPECT_EQ(scene.sink.Count(GameUDPEndpoints::ReleaseSensors), 1);
    EXPECT_TRUE(view->GetNode().ActiveSelf());
    // Stands for the server's agreement to the release; only now does the admin map close.
    scene.hud->CloseSensorsMap();
    EXPECT_FALSE(view->GetNode().ActiveSelf());
}

}  // namespace
}  // namespace vexor::sabotage::testing
