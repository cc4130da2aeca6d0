/*
 * Builds a HUD for a four-player match in a test window and checks it by the pixels and rectangles
 * it yields. The fixture sets up managers, session and players, builds the HUD, then dispatches
 * the game start with the Vexor's number, so a test begins with the roles dealt. Tests then
 * dispatch events or push keys, run a frame to have them handled and drawn, and sample the
 * picture. Positions come from the laid-out rectangles, so a frame has to run before they are
 * read.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestDisplay.h"
#include "core/EventData.h"
#include "core/EventManager.h"
#include "core/EventNames.h"
#include "engine/scene/Node.h"
#include "engine/ui/UiLayout.h"
#include "hud/ActionButton.h"
#include "hud/GameUIPrefab.h"
#include "hud/SabotageActionButton.h"
#include "hud/UI.h"
#include "hud/UiKit.h"
#include "match/GameplayManager.h"
#include "match/MatchSession.h"
#include "match/World.h"
#include "support/OfflineSession.h"

namespace vexor::engine::sdl::test {
namespace {

using Pixel = WindowFixture::Pixel;

// Sums the channels, so white gives 765 and black 0; enough to tell a lit disc from a dimmed one.
int Brightness(Pixel p) {
    return p.r + p.g + p.b;
}

using Session = vexor::testing::OfflineSession;

// The HUD of an Agent in a started match, in the window.
class HudScreenTest : public WindowTest {
  protected:
    void SetUp() override {
        Start(2);
        if (!_fixture)
            GTEST_SKIP();
    }

    // Number `vexor` is dealt the Vexor role (the local player is 1).
    void Start(std::uint8_t vexor) {
        // Without a window `_fixture` stays null, which the SetUp methods turn into a skip.
        if (!OpenWindow())
            return;
        core::EventManager::Make();
        match::MatchSession::SetCurrent(std::make_unique<Session>());
        auto* gm = match::GameplayManager::Make();
        gm->SetGameDetails(1, "ROOM42", nullptr);
        // The two times add up to 5 + 10 = 15, the seconds the cooling test looks for.
        gm->GameSettings.StartTimeInSeconds = 5;
        gm->GameSettings.GameStartVexorActionCooldown = 10;
        for (std::uint8_t n = 1; n <= 4; ++n)
            gm->AddPlayer(n, n, 0, 0, false, "P" + std::to_string(n));
        gm->SetState(match::GameplayManager::State::Playing);
        Node* world = GetEngine().CreateNode("World");
        world->AddComponent<match::World>();
        _ui = &hud::BuildGameUI(*world);
        _ui->Init();
        // Comes after Init, so the HUD is already in place when the roles are announced.
        core::EventManager::i()->Dispatch(
            core::EventNames::GameStarted,
            std::make_shared<core::EventGameStartData>(std::vector<std::uint8_t>{vexor}));
        _fixture->Frame();
    }

    void TearDown() override {
        // The window and its scene go first, while the session is still the current one.
        _fixture.reset();
        match::MatchSession::SetCurrent(nullptr);
        WindowTest::TearDown();
    }

    Engine& GetEngine() { return _fixture->GetEngine(); }

    // Uses EXPECT because ASSERT cannot return from a function with a result; a node missing from
    // the layout fails the test and gives an empty rectangle.
    ScreenRect RectOf(const Node& node) {
        const UiElement* element = _fixture->GetWindow().Renderer().Layout().Find(node);
        EXPECT_NE(element, nullptr);
        return element ? element->rect : ScreenRect{};
    }

    // Not owned: it points into the scene and is null until Start has built the HUD.
    hud::UI* _ui = nullptr;
};

TEST_F(HudScreenTest, TheUseButtonIsDimmedUntilATaskIsInReachThenLitAndItsKeyPressesIt) {
    _fixture->Frame("hud_use_dimmed");
    const ScreenRect rect = RectOf(_ui->buttons.use.Get()->GetNode());
    ASSERT_GT(rect.w, 40);
    // In the lower right, inside the safe margin.
    EXPECT_GT(rect.x, WindowFixture::kWidth * 0.75f);
    EXPECT_LT(rect.y + rect.h, WindowFixture::kHeight - 8);
    // Above the caption, on the disc.
    const float x = rect.Center().x;
    // The same point, 22% down the button, is sampled dimmed, lit and dimmed again, so the three
    // results compare directly.
    const float y = rect.y + rect.h * 0.22f;
    const Pixel accent = PixelOf(hud::kit::kAccentColour);
    const Pixel dimmed = _fixture->At(x, y);
    EXPECT_FALSE(Near(dimmed, accent, 40));
    EXPECT_LT(Brightness(dimmed), Brightness(accent) / 2);

    Node* task = GetEngine().CreateNode("Task5");
    int started = 0;
    _ui->links.startTask = [&](int id, core::EntityType kind) {
        started = id;
        EXPECT_EQ(kind, core::EntityType::TaskObject);
    };
    // Id 5 differs from the initial 0 of `started`, so the later check proves that this task's id
    // reached the link.
    core::EventManager::i()->Dispatch(
        core::EventNames::SensorTriggerOn,
        std::make_shared<core::EventSensorTriggeredData>(5, core::EntityType::TaskObject, task));
    _fixture->Frame("hud_use_lit");
    EXPECT_TRUE(Near(_fixture->At(x, y), accent, 12));
    // The key badge on its upper right: the navy panel with the key's glyph.
    EXPECT_GT(_fixture->CountNear(rect.x + rect.w * 0.75f, rect.y, rect.w * 0.25f, rect.h * 0.25f,
                                  PixelOf(hud::kit::kPanelColour), 12),
              20);

    _fixture->Key(SDLK_e);
    _fixture->Key(SDLK_e, false);
    _fixture->Frame("hud_use_pressed");
    EXPECT_EQ(started, 5);
    EXPECT_FALSE(Near(_fixture->At(x, y), accent, 40));  // dimmed until the panel closes
}

// Replaces the base SetUp instead of extending it, so the match is started just once, with the
// local player as the Vexor.
class VexorHudScreenTest : public HudScreenTest {
  protected:
    void SetUp() override {
        Start(1);
        if (!_fixture)
            GTEST_SKIP();
    }
};

TEST_F(VexorHudScreenTest, CoolingButtonsShowTheirSecondsOnADimmedDisc) {
    _fixture->Frame("hud_vexor_cooling");
    const ScreenRect sabotage = RectOf(_ui->buttons.sabotage.Get()->GetNode());
    const ScreenRect kill = RectOf(_ui->buttons.kill.Get()->GetNode());
    // Allows the two rectangles to overlap by less than 4 pixels.
    EXPECT_LT(kill.x + kill.w, sabotage.x + 4);  // kill to the left of the primary place
    EXPECT_LT(kill.w, sabotage.w);
    // "15 Sec" in white in the lower half of the sabotage disc.
    EXPECT_GT(_fixture->CountNear(sabotage.x, sabotage.Center().y, sabotage.w, sabotage.h / 2,
                                  {255, 255, 255}, 60),
              15);
    const Pixel disc = _fixture->At(sabotage.Center().x, sabotage.y + sabotage.h * 0.22f);
    EXPECT_FALSE(Near(disc, {217, 46, 51}, 40));  // not the lit red
}

}  // namespace
}  // namespace vexor::engine::sdl::test
