// The game scene of the windowed client with its screens, as a player sees
// it: the lobby with its player list and the wardrobe on a remapped key, the
// role reveal over everything, then the gameplay buttons.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "TestDisplay.h"
#include "app/ActionKeys.h"
#include "app/MatchScreens.h"
#include "app/StationScene.h"
#include "content/StationContent.h"
#include "core/Constants.h"
#include "core/EventManager.h"
#include "core/UpdateManager.h"
#include "customization/CustomizationManager.h"
#include "engine/platform/PlatformHeadless.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SpriteRenderer.h"
#include "engine/ui/UiLayout.h"
#include "hud/ActionBindings.h"
#include "hud/ActionButton.h"
#include "hud/GameStartEndUI.h"
#include "hud/PlayerListUI.h"
#include "hud/PopupManager.h"
#include "hud/PopupPrefabs.h"
#include "hud/UI.h"
#include "hud/UiKit.h"
#include "match/AvatarPrefab.h"
#include "match/GameplayManager.h"
#include "match/MatchSession.h"
#include "match/PlayerController.h"
#include "match/World.h"
#include "protocol/GameMessageSink.h"
#include "protocol/PacketHelper.h"
#include "sabotage/SecurityCameraManager.h"
#include "sabotage/WorldMap.h"
#include "schema/game_generated.h"
#include "support/OfflineSession.h"
#include "tasks/TaskManager.h"

namespace vexor::engine::sdl::test {
namespace {

using protocol::GameUDPEndpoints;
using Pixel = WindowFixture::Pixel;
using Popup = hud::PopupManager::Popup;

using Session = vexor::testing::OfflineSession;

// Drops every packet the game tries to send. Server replies are handed to the gameplay manager
// directly by the tests, so a request such as the one for the cameras changes nothing until its
// answer is fed in.
struct Quiet final : protocol::GameMessageSink {
    void Send(GameUDPEndpoints, std::span<const std::uint8_t>, bool) override {}
};

// Leaves out alpha and truncates rather than rounds, so 0.5 becomes 127 (0.5 * 255 = 127.5).
// Comparisons against drawn pixels therefore go through a tolerance.
Pixel Of(Color c) {
    return {static_cast<int>(c.r * 255), static_cast<int>(c.g * 255), static_cast<int>(c.b * 255)};
}

// Builds the station scene in a real window with two players, 1 being the local one. Tests drive
// it with keys, clicks and hand-made server messages, let frames pass, then judge the result by
// the laid-out rectangles and by the pixels drawn.
class GameSceneScreenTest : public ::testing::Test {
  protected:
    // A skip or a failed ASSERT leaves this method early with the later members still null. The
    // test body does not run then, but TearDown does, so it has to cope with a half-built fixture.
    void SetUp() override {
        std::string why;
        fixture = WindowFixture::Make(why);
        if (!fixture)
            GTEST_SKIP() << why;
        Settings::SetCurrent(std::make_unique<Settings>());
        PlatformServices::SetCurrent(std::make_unique<PlatformHeadless>());
        core::EventManager::Make();
        core::UpdateManager::Make();
        customization::CustomizationManager::Make();
        // The sink is a member of this fixture and is passed by address, so TearDown has to clear
        // it before the fixture goes.
        protocol::PacketHelper::SetSink(&quiet);
        match::MatchSession::SetCurrent(std::make_unique<Session>());
        const auto root = content::FindDataRoot();
        ASSERT_TRUE(root);
        auto loaded =
            content::StationMap::Load(*root / content::kConfigsFolder / content::kStationMapFile);
        ASSERT_TRUE(loaded.ok()) << loaded.error().ToString();
        map = std::move(loaded.value());
        // The clips are moved into the prefab below and cannot be read from here afterwards.
        auto clips = match::AvatarPrefab::LoadClips(*root);
        ASSERT_TRUE(clips.ok()) << clips.error();
        TestApplication& app = fixture->App();
        match::AvatarPrefab::Register(app.App(), map.avatar, std::move(clips.value()));
        hud::RegisterPopupPrefabs(app.GetResources());
        app::MatchScreens::RegisterPrefabs(app.App());
        // This builder runs when the scene is loaded, not here. It reads map and sets world
        // through the captured pointer, so both must be members, and world is checked only after a
        // frame has passed.
        app.Scenes().Register("Game", [this](Engine& engine) {
            hud::CreatePopupLayer(engine);
            world = &app::StationScene::Build(fixture->App().App(), map,
                                              app::MatchScreens::Kind::Window);
        });
        popups = hud::PopupManager::Make();
        ASSERT_TRUE(app.Scenes().Load("Game"));
        app::FollowActionKeys(fixture->GetWindow().Input());
        gm = match::GameplayManager::Make();
        gm->GameSettings.MaxPlayers = 10;
        gm->GameSettings.CrewVisionRadius = 8;
        fixture->Frame();
        ASSERT_NE(world, nullptr);
        // The world hands out its UI as a more general type. The cast gives null if the scene was
        // built with another UI, and the next line stops the setup there instead of letting the
        // tests crash.
        hud = dynamic_cast<hud::UI*>(world->GetGameUI());
        ASSERT_NE(hud, nullptr);
        // The second argument picks the colour: 2 is the entry of CharacterColors that the map
        // test later looks for in the marker.
        gm->AddPlayer(1, 2, 0, 0, false, "Me");   // yellow
        gm->AddPlayer(2, 4, 0, 0, false, "Bot");  // green
        Settle();
    }
    // The nodes are destroyed while the settings, platform services and session are still
    // installed, since components may use them on their way out. Only then are those globals
    // cleared. The fixture is null if no window could be made.
    void TearDown() override {
        app::StopFollowingActionKeys();
        if (fixture)
            fixture->GetEngine().DestroyAllNodes();
        protocol::PacketHelper::SetSink(nullptr);
        match::MatchSession::SetCurrent(nullptr);
        PlatformServices::SetCurrent(nullptr);
        Settings::SetCurrent(nullptr);
    }

    // Runs one frame more than asked, and that last one carries the screenshot name: the default
    // is 41 frames, and a count of 2 gives three.
    void Settle(const std::string& screenshot = {}, int frames = 40) {
        for (int i = 0; i < frames; ++i)
            fixture->Frame();
        fixture->Frame(screenshot);
    }
    // Looks the node up in the renderer's layout. Null means it is not on screen, and the tests
    // rely on that to check that something is hidden. Callers use the pointer before they run
    // another frame.
    const UiElement* Drawn(const Node& node) const {
        return fixture->GetWindow().Renderer().Layout().Find(node);
    }
    // The ASSERT only leaves this helper. The test is marked failed but carries on after the call.
    void Click(const Node& node) {
        const UiElement* element = Drawn(node);
        ASSERT_NE(element, nullptr) << node.Name() << " is not drawn";
        fixture->Click(element->rect.Center().x, element->rect.Center().y);
    }
    // Press and release get a frame each, so the game sees the key go down and come up in separate
    // updates.
    void Press(int key) {
        fixture->Key(key);
        fixture->Frame();
        fixture->Key(key, false);
        fixture->Frame();
    }
    // Delivers a server message without a network. The build function fills the given builder and
    // returns the root table, which must be of the type that kind stands for. The bytes belong to
    // the local builder and live only until this call returns.
    template <typename Build>
    void Receive(GameUDPEndpoints kind, Build build) {
        flatbuffers::FlatBufferBuilder fbb;
        fbb.Finish(build(fbb));
        gm->OnMessage(kind, {fbb.GetBufferPointer(), fbb.GetSize()}, 0);
    }
    // Local player 1 an Agent, past the role reveal.
    void StartAsAgent() {
        // Naming player 2 as the only vexor leaves player 1 an Agent. The wait is the reveal's
        // length plus two seconds at 60 frames a second: a reveal of 5 s would take 420 frames.
        StartGame({2});
        Settle({}, static_cast<int>((hud::GameStartEndUI::kStartSeconds + 2) * 60));
    }
    // Every other drawn pixel of a widget, row by row.
    std::vector<Pixel> PixelsOf(const Node& node) const {
        std::vector<Pixel> pixels;
        const UiElement* drawn = Drawn(node);
        if (!drawn)
            return pixels;
        // Starts one pixel inside the edge and steps by two both ways: a 100 x 60 widget gives 49
        // * 29 = 1421 samples. A widget that is not drawn gives none.
        for (float y = drawn->rect.y + 1; y < drawn->rect.y + drawn->rect.h - 1; y += 2)
            for (float x = drawn->rect.x + 1; x < drawn->rect.x + drawn->rect.w - 1; x += 2)
                pixels.push_back(fixture->At(x, y));
        return pixels;
    }
    // The first list holds the ids of the players who are vexors, the second the task ids. The
    // message also wants a set number for each task, so a list of zeros of the same length is sent
    // along.
    void StartGame(std::vector<std::uint8_t> vexors, std::vector<std::int8_t> tasks = {}) {
        flatbuffers::FlatBufferBuilder fbb;
        std::vector<std::int8_t> sets(tasks.size(), 0);
        fbb.Finish(UDPPackets::CreateGameStartDirect(fbb, &vexors, &tasks, 0, &sets));
        gm->OnMessage(GameUDPEndpoints::GameStart, {fbb.GetBufferPointer(), fbb.GetSize()}, 0);
    }

    // Declared first and so destroyed last, after the map and the sink.
    std::unique_ptr<WindowFixture> fixture;
    Quiet quiet;
    content::StationMap map;
    // These pointers are filled in by SetUp and never deleted here.
    match::World* world = nullptr;
    match::GameplayManager* gm = nullptr;
    hud::PopupManager* popups = nullptr;
    hud::UI* hud = nullptr;
};

TEST_F(GameSceneScreenTest, TheLobbyOpensItsPlayerListAndTheWardrobeOnItsRemappedKey) {
    fixture->Frame("scene_lobby");
    Node* wait = hud->parts.waitUI.Get();
    ASSERT_NE(wait, nullptr);
    Node* button = wait->FindChild(app::MatchScreens::kPlayersButton);
    ASSERT_NE(button, nullptr);
    // Passing true makes the search include inactive nodes. The list starts closed and would not
    // be found otherwise.
    auto* list = wait->GetComponentInChildren<hud::PlayerListUI>(true);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Drawn(list->GetNode()), nullptr) << "the list starts closed";
    // The players button stands in the top right corner, in the panel colour.
    const UiElement* drawn = Drawn(*button);
    ASSERT_NE(drawn, nullptr);
    EXPECT_GT(drawn->rect.x, WindowFixture::kWidth * 0.75f);
    EXPECT_LT(drawn->rect.y, WindowFixture::kHeight * 0.2f);
    // Sampled a fifth of the way down, since the button's own picture or label may cover its
    // centre.
    EXPECT_TRUE(Near(fixture->At(drawn->rect.Center().x, drawn->rect.y + drawn->rect.h * 0.2f),
                     Of(hud::kit::kPanelColour), 30));

    Click(*button);
    Settle("scene_lobby_list");
    ASSERT_NE(Drawn(list->GetNode()), nullptr);
    EXPECT_EQ(list->CardCount(), 2u);
    const ScreenRect card = Drawn(*list->Card(2))->rect;
    EXPECT_GT(card.x, WindowFixture::kWidth / 2.0f) << "the list sits on the right";
    Click(*button);
    Settle();
    EXPECT_FALSE(list->GetNode().ActiveSelf()) << "the button closes it again";

    // At the wardrobe; the player moved its key from G to K.
    hud->parts.customizeButton->SetActive(true);
    ASSERT_TRUE(hud::ActionBindings::SetKey(Settings::Current(), "CustomizeButton", "K"));
    // The old key is tried first, while the popup is still closed, or its result would say
    // nothing. The keys were hooked up once in SetUp, so this also shows that a new binding takes
    // effect in a running scene.
    Press(SDLK_g);
    EXPECT_FALSE(popups->IsOpen(Popup::PlayerCustomization));
    Press(SDLK_k);
    EXPECT_TRUE(popups->IsOpen(Popup::PlayerCustomization));
    Settle("scene_wardrobe");
}

TEST_F(GameSceneScreenTest, TheRevealCoversTheSceneThenTheAgentsButtonsShow) {
    StartGame({2});
    // 21 frames are about a third of a second, so the reveal is still up.
    Settle("scene_reveal", 20);
    auto* reveal = dynamic_cast<hud::GameStartEndUI*>(world->GetGameStartEndUI());
    ASSERT_NE(reveal, nullptr);
    EXPECT_TRUE(reveal->GetNode().ActiveSelf());
    // The reveal's backdrop over the station and the HUD, corner to corner.
    EXPECT_TRUE(Near(fixture->At(4, 4), Of(hud::kit::kScreenColour), 12));
    EXPECT_TRUE(Near(fixture->At(WindowFixture::kWidth - 4, WindowFixture::kHeight - 4),
                     Of(hud::kit::kScreenColour), 12));
    EXPECT_FALSE(world->LocalPlayerInputEnabled());

    Settle("scene_playing", static_cast<int>((hud::GameStartEndUI::kStartSeconds + 2) * 60));
    EXPECT_FALSE(reveal->GetNode().ActiveSelf());
    EXPECT_TRUE(world->LocalPlayerInputEnabled());
    // An Agent's use button: shown and dimmed, nothing in reach.
    hud::ActionButton* use = hud->buttons.use.Get();
    ASSERT_NE(use, nullptr);
    const UiElement* drawn = Drawn(use->GetNode());
    ASSERT_NE(drawn, nullptr);
    EXPECT_GT(drawn->rect.Center().x, WindowFixture::kWidth * 0.75f);
    EXPECT_GT(drawn->rect.Center().y, WindowFixture::kHeight * 0.6f);
    EXPECT_EQ(Drawn(hud->buttons.kill->GetNode()), nullptr) << "an Agent has no kill button";
    EXPECT_EQ(Drawn(*hud->parts.waitUI), nullptr) << "the lobby's screens went";
}

}  // namespace
TEST_F(GameSceneScreenTest, TabOpensTheMapWithTheLocalPlayerAndEscapeClosesIt) {
    StartGame({2});
    Settle({}, static_cast<int>((hud::GameStartEndUI::kStartSeconds + 2) * 60));
    Node* canvas = fixture->GetEngine().FindRoot("WorldMapCanvas");
    ASSERT_NE(canvas, nullptr);
    auto* view = canvas->GetComponentInChildren<sabotage::WorldMap>(true);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->GetNode().ActiveSelf());

    Press(SDLK_TAB);  // the MAP button's key
    Settle("scene_world_map");
    ASSERT_TRUE(view->GetNode().ActiveSelf());
    // Two players are in the match but only the local one is tracked. The other may have no marker
    // at all or an inactive one, and the check below accepts both.
    EXPECT_EQ(view->TrackedPlayers(), 1u);
    const Node* marker = view->PlayerMarker(1);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(view->PlayerMarker(2) ? view->PlayerMarker(2)->ActiveSelf() : false, false);
    // The local marker in the player's yellow, where the avatar stands.
    const UiElement* drawn = Drawn(*marker);
    ASSERT_NE(drawn, nullptr);
    EXPECT_GT(drawn->rect.w, 4);
    const Pixel yellow = Of(core::Game::Constants::CharacterColors[2]);
    // At least a third of the marker must be yellow: for 24 x 24 pixels, more than 192.
    EXPECT_GT(
        fixture->CountNear(drawn->rect.x, drawn->rect.y, drawn->rect.w, drawn->rect.h, yellow, 30),
        static_cast<int>(drawn->rect.w * drawn->rect.h / 3));
    // The expected place comes from the view's own mapping, so this checks that the marker follows
    // the avatar.
    const Vec3 at = world->GetPlayerController(1)->GetNode().WorldPosition();
    EXPECT_NEAR(marker->AnchoredPosition().x, view->MarkerAt(at).x, 1e-3f);
    EXPECT_NEAR(marker->AnchoredPosition().y, view->MarkerAt(at).y, 1e-3f);

    Press(SDLK_ESCAPE);
    EXPECT_FALSE(view->GetNode().ActiveSelf()) << "Escape presses its close control";
}

// The camera view opens on the server's answer to our request, on page 1:
// two live feeds of the station, each its own picture; the arrow turns to the
// other two; Escape asks for the release, whose answer closes the view and
// switches the scene cameras off.
TEST_F(GameSceneScreenTest, TheCameraViewShowsLiveFeedsOnTwoPages) {
    StartAsAgent();
    Node* canvas = fixture->GetEngine().FindRoot("SecurityCameraCanvas");
    ASSERT_NE(canvas, nullptr);
    auto* view = canvas->GetComponentInChildren<sabotage::SecurityCameraManager>(true);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->GetNode().ActiveSelf());

    // The request itself is dropped by the sink. The view opens because of the acknowledgement fed
    // in next.
    hud->OnClickCamera();
    Receive(GameUDPEndpoints::AccessCamera,
            [](auto& fbb) { return UDPPackets::CreateAccessCameraAck(fbb, true); });
    Settle("scene_cameras_page1");
    ASSERT_TRUE(view->GetNode().ActiveSelf());
    // Camera numbers run on across the pages: 1 and 2 are on page 1, 3 and 4 on page 2, so page
    // and number must match.
    const auto feed = [&](int page, int n) -> const Node& {
        const auto& parts = view->GetParts();
        const Node* screen = page == 1 ? parts.Screen1.Get() : parts.Screen2.Get();
        return *screen->FindChild("Camera" + std::to_string(n))->FindChild("Feed");
    };
    // A feed shows the station, not one flat colour; feeds of other spots
    // show other pictures (the station is symmetric: the page's two differ
    // less).
    const auto expectLive = [&](const std::vector<Pixel>& feedPixels) {
        // With every other pixel sampled, 400 samples are roughly a 40 x 40 picture. Stopping here
        // also keeps front() below from being called on an empty list.
        ASSERT_GT(feedPixels.size(), 400u) << "not drawn large";
        const auto varied = std::count_if(feedPixels.begin(), feedPixels.end(), [&](Pixel p) {
            return !Near(p, feedPixels.front(), 24);
        });
        // More than one sample in twenty must differ from the first: of 2000, over 100.
        EXPECT_GT(varied, static_cast<long>(feedPixels.size() / 20)) << "a blank feed";
    };
    // Counts the positions where two feeds differ. A difference in size is reported but does not
    // stop the count, so the loop keeps to the shorter list.
    const auto unlike = [](const std::vector<Pixel>& a, const std::vector<Pixel>& b) {
        EXPECT_EQ(a.size(), b.size());
        long count = 0;
        for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            count += Near(a[i], b[i], 24) ? 0 : 1;
        return count;
    };
    // Copied now because page 1 is gone from the window once the arrow is clicked, and these are
    // compared with page 2 later.
    const std::vector<Pixel> cam1 = PixelsOf(feed(1, 1));
    const std::vector<Pixel> cam2 = PixelsOf(feed(1, 2));
    expectLive(cam1);
    expectLive(cam2);
    EXPECT_GT(unlike(cam1, cam2), 0);
    EXPECT_EQ(Drawn(feed(2, 3)), nullptr) << "page 2 hidden";

    Click(*view->GetParts().RightArrowActive.Get());
    Settle("scene_cameras_page2", 2);
    EXPECT_EQ(Drawn(feed(1, 1)), nullptr);
    const std::vector<Pixel> cam3 = PixelsOf(feed(2, 3));
    const std::vector<Pixel> cam4 = PixelsOf(feed(2, 4));
    expectLive(cam3);
    expectLive(cam4);
    EXPECT_GT(unlike(cam1, cam3), static_cast<long>(cam1.size() / 10));
    EXPECT_GT(unlike(cam2, cam4), static_cast<long>(cam2.size() / 10));
    EXPECT_GT(unlike(cam3, cam4), static_cast<long>(cam3.size() / 10));

    Press(SDLK_ESCAPE);
    EXPECT_TRUE(view->GetNode().ActiveSelf()) << "open until the server's answer";
    Receive(GameUDPEndpoints::ReleaseCamera,
            [](auto& fbb) { return UDPPackets::CreateReleaseCameraAck(fbb, true, 0); });
    fixture->Frame();
    EXPECT_FALSE(view->GetNode().ActiveSelf());
    // Checked through the hierarchy, so a camera under a switched-off parent counts as off too.
    for (const auto& camera : view->GetParts().cameras)
        EXPECT_FALSE(camera.Get()->GetNode().ActiveInHierarchy());
}

// Lights out narrows the lit circle around the Agent within a second, and
// smoothly: half way it lies between the two.
TEST_F(GameSceneScreenTest, LightsOutNarrowsTheLitArea) {
    StartAsAgent();
    // Samples every third pixel both ways and counts those whose channels add up to more than 150:
    // (60, 50, 41) counts, (50, 50, 50) does not.
    const auto lit = [&] {
        int bright = 0;
        for (int y = 0; y < WindowFixture::kHeight; y += 3)
            for (int x = 0; x < WindowFixture::kWidth; x += 3) {
                const Pixel p = fixture->At(static_cast<float>(x), static_cast<float>(y));
                bright += p.r + p.g + p.b > 150 ? 1 : 0;
            }
        return bright;
    };
    Settle("scene_lights_on", 2);
    const int before = lit();
    Receive(GameUDPEndpoints::Sabotage,
            [](auto& fbb) { return UDPPackets::CreateSabotage(fbb, 1); });  // "Electrical"
    // 31 frames are about half a second, the middle of the change. The 61 that follow take it well
    // past its end.
    Settle({}, 30);
    const int halfway = lit();
    Settle("scene_lights_out", 60);
    const int after = lit();
    EXPECT_LT(after * 2, before) << "before " << before << " after " << after;
    // A sudden change would make the middle count equal to one of the ends, so both comparisons
    // are strict.
    EXPECT_LT(halfway, before);
    EXPECT_GT(halfway, after);
}

// An Agent standing at one of its task objects sees the console outlined in
// yellow, a band just outside the console's edge; stepping away leaves only
// a faint hairline.
TEST_F(GameSceneScreenTest, TheTaskObjectInReachIsOutlinedInYellow) {
    tasks::TaskManager* manager = tasks::TaskManager::Instance();
    ASSERT_NE(manager, nullptr);
    const auto* catalog = manager->Catalog().Root();
    ASSERT_TRUE(catalog && catalog->Tasks() && catalog->Tasks()->size() > 0);
    const Vexor::Config::Task* task = catalog->Tasks()->Get(0);
    // The task has to be handed out in the start message for its object to be one of the Agent's
    // own, so StartAsAgent, which sends no tasks, will not do here.
    StartGame({2}, {static_cast<std::int8_t>(task->ID())});
    Settle({}, static_cast<int>((hud::GameStartEndUI::kStartSeconds + 2) * 60));
    Node* object = manager->GetTaskObject(task->TaskObjectID());
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->Child(0), nullptr);
    auto* art = object->Child(0)->GetComponent<SpriteRenderer>();
    ASSERT_NE(art, nullptr);
    auto* me = world->GetPlayerController(1);
    ASSERT_NE(me, nullptr);

    // How much of a strip just outside the console's left edge (the task
    // art's half width is 0.44 of its square) is in the outline's yellow.
    const auto bandYellow = [&] {
        // Worked out afresh on each call, as the view may have moved along with the player.
        const WorldView& view = fixture->GetWindow().Renderer().View();
        const Vec3 at = art->GetNode().WorldPosition();
        const Vec3 scale = art->GetNode().LossyScale();
        const Vec2 centre = view.ToScreen({at.x, at.y});
        // A mirrored sprite has a negative scale, hence the absolute values.
        const float w = std::fabs(scale.x) * view.pixelsPerUnit;
        const float h = std::fabs(scale.y) * view.pixelsPerUnit;
        // The strip is two pixels wide and starts three pixels left of the edge, over the middle
        // 40% of the height. With the centre at x = 500 and a width of 100, the edge is at 456 and
        // the strip begins at 453.
        return fixture->CountNear(centre.x - w * 0.44f - 3, centre.y - h * 0.2f, 2, h * 0.4f,
                                  Of(art->outlineColor), 60);
    };
    const Vec3 at = object->WorldPosition();
    me->GetNode().SetWorldPosition(at);
    Settle("scene_task_in_reach", 10);
    // The smaller value draws the broader band: 1 in reach, 5 out of reach.
    EXPECT_FLOAT_EQ(art->outlineThickness, 1);
    const int inReach = bandYellow();
    EXPECT_GT(inReach, 0);

    me->GetNode().SetWorldPosition({at.x + 3, at.y, at.z});
    Settle("scene_task_out_of_reach", 10);
    EXPECT_FLOAT_EQ(art->outlineThickness, 5);
    // Less than a quarter of the yellow may remain: if 40 pixels were counted in reach, at most 9.
    EXPECT_LT(bandYellow() * 4, inReach);
}

}  // namespace vexor::engine::sdl::test
