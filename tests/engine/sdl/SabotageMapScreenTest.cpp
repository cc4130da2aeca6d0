/*
 * Builds the sabotage map over a plain backdrop in a real window and judges it by the pixels it
 * draws. SetUp loads the data, stacks the canvases, puts the buttons into known states and opens
 * the map, so both tests start with it showing. The tests then run frames to let time and
 * animation advance, find elements through the renderer's layout, and compare sampled colours with
 * the manager's own state.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestDisplay.h"
#include "content/StationContent.h"
#include "core/EventManager.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiLayout.h"
#include "hud/UiKit.h"
#include "sabotage/SabotageButton.h"
#include "sabotage/SabotageManager.h"
#include "sabotage/SabotagePrefab.h"

namespace vexor::engine::sdl::test {
namespace {

using Pixel = WindowFixture::Pixel;

// The sabotage map over a dimmed station, with the shipped catalogue and
// map: one button cooling down, one spent, the rest ready.
class SabotageMapScreenTest : public WindowTest {
  protected:
    void SetUp() override {
        if (!OpenWindow({.audio = false}))
            return;
        core::EventManager::Make();
        const auto root = content::FindDataRoot();
        ASSERT_TRUE(root);
        auto map =
            content::StationMap::Load(*root / content::kConfigsFolder / content::kStationMapFile);
        ASSERT_TRUE(map.ok()) << map.error().ToString();
        // Moved into the fixture before the build call below, which is handed this member and not
        // the local result.
        _map = std::move(map.value());
        auto catalog = sabotage::LoadSabotagesCatalog(*root);
        ASSERT_TRUE(catalog);

        Engine& engine = _fixture->GetEngine();
        Node* floor = engine.CreateNode("Floor");
        floor->AddComponent<Canvas>();
        // These fractions are the undimmed floor colour: 0.75, 0.78 and 0.8 of 255 give about 191,
        // 199 and 204, the values the close test counts. Change them together.
        hud::kit::Backdrop(hud::kit::Stretch(*floor, "Tiles"), {0.75f, 0.78f, 0.8f, 1});
        Node* world = engine.CreateNode("World");
        Node* hudCanvas = engine.CreateNode("Hud");
        hudCanvas->AddComponent<Canvas>()->sortingOrder = 5;
        Node* mapCanvas = engine.CreateNode("MapCanvas");
        mapCanvas->AddComponent<Canvas>()->sortingOrder = 20;
        _manager = &sabotage::BuildSabotageManager({*world, *hudCanvas, *mapCanvas, nullptr}, _map,
                                                   std::move(*catalog));
        _fixture->Frame();
        // Every shown button is made ready first; the calls after the loop then single out ids 1
        // and 3, so they must stay after it.
        for (const auto& ref : _manager->GetParts().map.buttons)
            if (sabotage::SabotageButton* button = ref.Get(); button && button->IsShown())
                button->Enable();
        _manager->ButtonOf(1)->EnableAfterCooldown(true);
        _manager->ButtonOf(1)->ActivateCooldown(2);
        _manager->ButtonOf(3)->Disable();
        _manager->ShowSabotageMap();
    }

    // An element absent from the layout yields an empty rectangle, which the width check in the
    // button loop turns into a failure.
    ScreenRect RectOf(const Node& node) const {
        const UiElement* element = _fixture->GetWindow().Renderer().Layout().Find(node);
        return element ? element->rect : ScreenRect{};
    }

    content::StationMap _map;
    // Points at the manager returned by the build call; stays null if SetUp returns early.
    sabotage::SabotageManager* _manager = nullptr;
};

TEST_F(SabotageMapScreenTest, TheMapShowsEverySabotageOnItsRoomWithItsState) {
    for (int i = 0; i < 60; ++i)  // half of the 2 s cooldown
        _fixture->Frame();
    _fixture->Frame("sabotage_map");
    WindowFixture& f = *_fixture;
    // The floor dimmed at the corners, the navy body in the middle.
    EXPECT_LT(f.At(6, 6).r, 110);
    // The strip holds 400 x 12 = 4800 pixels, so a little over a fifth must be navy, leaving room
    // for whatever else is drawn there.
    EXPECT_GT(f.CountNear(320 - 200, 24, 400, 12, {28, 33, 69}, 16), 1000);

    const Pixel red{217, 46, 51};
    int shown = 0;
    for (const auto& ref : _manager->GetParts().map.buttons) {
        const sabotage::SabotageButton* button = ref.Get();
        ASSERT_NE(button, nullptr);
        if (!button->IsShown())
            continue;
        ++shown;
        const ScreenRect r = RectOf(button->GetNode());
        SCOPED_TRACE(button->GetNode().Name());
        ASSERT_GT(r.w, 20);
        EXPECT_GE(r.x, 0);
        EXPECT_LE(r.x + r.w, WindowFixture::kWidth);
        const int lit = f.CountNear(r.x, r.y, r.w, r.h, red, 40);
        // Id 1 matches neither branch, because a half-covered button fits neither limit; it is
        // sampled after the loop.
        if (button->SabotageId() == 3) {
            EXPECT_LT(lit, 20) << "a spent button is covered";
        } else if (button->SabotageId() != 1) {
            EXPECT_GT(lit, 300) << "a ready button is red";
        }
    }
    EXPECT_EQ(shown, 8) << "every sabotage of the catalogue has its button";
    // The cooling button, dimmed while it cannot be pressed, is covered on
    // the half of its cooldown still to run.
    const ScreenRect cooling = RectOf(_manager->ButtonOf(1)->GetNode());
    // Both samples sit at the same height, a quarter and three quarters across, so only the
    // cover's edge between them can explain the difference.
    const Pixel covered = f.At(cooling.x + cooling.w * 0.25f, cooling.y + cooling.h * 0.22f);
    const Pixel open = f.At(cooling.x + cooling.w * 0.75f, cooling.y + cooling.h * 0.22f);
    EXPECT_GT(open.r, covered.r + 40);
    EXPECT_GT(open.r, open.g + 40) << "red, if dimmed";
    // With 61 frames at 60 to the second, about 0.98 s of 2 s remains, a fill near 0.49 and inside
    // the tolerance.
    EXPECT_NEAR(_manager->ButtonOf(1)->Cover()->fillAmount, 0.5f, 0.05f);
}

TEST_F(SabotageMapScreenTest, TheCloseControlHidesTheMap) {
    for (int i = 0; i < 30; ++i)  // the body has slid in
        _fixture->Frame();
    const ScreenRect r = RectOf(_manager->GetParts().map.close.Get()->GetNode());
    _fixture->Click(r.x + r.w / 2, r.y + r.h / 2);
    _fixture->Frame();
    _fixture->Frame("sabotage_map_closed");
    EXPECT_FALSE(_manager->IsSabotageMapShown());
    EXPECT_GT(_fixture->CountNear(0, 0, WindowFixture::kWidth, WindowFixture::kHeight,
                                  {191, 199, 204}, 12),
              WindowFixture::kWidth * WindowFixture::kHeight * 9 / 10)
        << "the station shows again, undimmed";

    // Reopened so that the Escape check starts from a shown map and cannot pass on the earlier
    // click.
    _manager->ShowSabotageMap();
    _fixture->Frame();
    _fixture->Key(SDLK_ESCAPE);
    _fixture->Key(SDLK_ESCAPE, false);
    _fixture->Frame();
    EXPECT_FALSE(_manager->IsSabotageMapShown()) << "Escape presses the close control";
}

}  // namespace
}  // namespace vexor::engine::sdl::test
