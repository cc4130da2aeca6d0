#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TaskOverlay.h"
#include "TestDisplay.h"
#include "engine/scene/Node.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "hud/UiKit.h"
#include "tasks/DeStablizerTask.h"
#include "tasks/RegulatePowerTask.h"
#include "tasks/RegulateTemperatureTask.h"

namespace vexor::engine::sdl::test {
namespace {

using Pixel = WindowFixture::Pixel;

// The stabiliser, power and temperature panels over a light floor, each
// shown as the task manager shows it.
class DialPanelsScreenTest : public TaskOverlayTest {
  protected:
    // The panel opened and settled over the dimmed map; null when it cannot
    // be made.
    template <class Panel>
    Panel* Shown(const std::string& screenshot) {
        auto* panel = Open<Panel>();
        if (!panel)
            return nullptr;
        Settle(screenshot);
        EXPECT_LT(_fixture->At(8, 8).r, 110) << "the map behind is dimmed";
        return panel;
    }

    ScreenRect Rect(const Node& node) const {
        const UiElement* element = _fixture->GetWindow().Renderer().Layout().Find(node);
        return element ? element->rect : ScreenRect{-1, -1, 0, 0};
    }
    int Count(const ScreenRect& r, Pixel colour, int tolerance = 30) const {
        return _fixture->CountNear(r.x, r.y, r.w, r.h, colour, tolerance);
    }
};

TEST_F(DialPanelsScreenTest, TheStabiliserShowsItsTubesLitByState) {
    auto* panel = Shown<tasks::DeStablizerTask>("task_stabiliser_panel");
    ASSERT_NE(panel, nullptr);
    for (int t = 0; t < tasks::DeStablizerTask::kTubes; ++t) {
        SCOPED_TRACE(t);
        const ScreenRect tube = Rect(*panel->Tube(t));
        const ScreenRect glass = Rect(*panel->Tube(t)->FindChild("Glass"));
        ASSERT_GT(tube.w, 0);
        // An unstable tube shows its red lights (the lower one steady); a
        // stable one its cyan column under the green mask.
        const int red = Count(tube, {255, 0, 0});
        if (panel->IsStable(t)) {
            EXPECT_EQ(red, 0);
            EXPECT_GT(Count(glass, {69, 225, 208}, 40), 500);
        } else {
            EXPECT_GT(red, 60);
        }
        EXPECT_GT(Count(Rect(panel->SliderAt(t)->GetNode()), {255, 255, 255}, 60), 40)
            << "the slider's knob";
    }
}

TEST_F(DialPanelsScreenTest, DraggingEverySliderToItsEndStabilisesTheTubes) {
    auto* panel = Open<tasks::DeStablizerTask>();
    ASSERT_NE(panel, nullptr);
    Settle();
    WindowFixture& f = *_fixture;
    for (int t = 0; t < tasks::DeStablizerTask::kTubes; ++t) {
        const ScreenRect slider = Rect(panel->SliderAt(t)->GetNode());
        const float x = slider.x + slider.w / 2;
        f.PointerDown(x, slider.y + slider.h - 4);
        f.Frame();
        f.PointerMove(x, slider.y + slider.h * 0.4f);
        f.Frame();
        f.PointerMove(x, slider.y - 20);
        f.Frame();
        f.PointerUp(x, slider.y - 20);
        f.Frame();
        EXPECT_TRUE(panel->IsStable(t)) << t;
    }
    EXPECT_TRUE(panel->IsComplete());
    // A locked slider ignores a drag back down.
    const ScreenRect first = Rect(panel->SliderAt(0)->GetNode());
    const float x = first.x + first.w / 2;
    f.PointerDown(x, first.y + 4);
    f.Frame();
    f.PointerMove(x, first.y + first.h);
    f.Frame();
    f.PointerUp(x, first.y + first.h);
    Settle("task_stabiliser_solved");
    EXPECT_EQ(panel->SliderAt(0)->Value(), 1);
    for (int t = 0; t < tasks::DeStablizerTask::kTubes; ++t)
        EXPECT_EQ(Count(Rect(*panel->Tube(t)), {255, 0, 0}), 0);
}

TEST_F(DialPanelsScreenTest, ThePowerDialShowsItsTargetAndButtons) {
    auto* panel = Shown<tasks::RegulatePowerTask>("task_power_panel");
    ASSERT_NE(panel, nullptr);
    WindowFixture& f = *_fixture;
    // Both needles on the dial's face.
    const Pixel target = PixelOf(tasks::RegulatePowerTask::kTargetColour);
    const ScreenRect face = Rect(*panel->TargetNeedle()->Parent()->FindChild("Face"));
    EXPECT_GT(Count(face, target), 150);
    EXPECT_GT(Count(face, {252, 114, 51}), 150);
    // The target's mark wears a green ring.
    const Node& mark = *panel->TargetNeedle()->Parent()->FindChild("Digits")->Child(
        static_cast<std::size_t>(panel->Answer()));
    EXPECT_GT(Count(Rect(mark), target), 20);
    // Buttons that are on glow in the accent, the others stay slate.
    for (int i = 0; i < tasks::RegulatePowerTask::kButtons; ++i) {
        const ScreenRect r = Rect(panel->ButtonAt(i)->GetNode());
        const int accent = Count(r, PixelOf(hud::kit::kAccentColour));
        EXPECT_EQ(accent > 1000, panel->ButtonAt(i)->IsOn()) << i << ": " << accent;
    }
    // The right arrow and return flip the middle button.
    const bool middle = panel->ButtonAt(1)->IsOn();
    f.Key(SDLK_RIGHT);
    f.Key(SDLK_RIGHT, false);
    f.Key(SDLK_RETURN);
    f.Key(SDLK_RETURN, false);
    f.Frame();
    EXPECT_NE(panel->ButtonAt(1)->IsOn(), middle);
}

TEST_F(DialPanelsScreenTest, HoldingTheTemperatureControlCoolsTheGauge) {
    auto* panel = Shown<tasks::RegulateTemperatureTask>("task_temperature_panel");
    ASSERT_NE(panel, nullptr);
    WindowFixture& f = *_fixture;
    const Node& filler = *panel->GetNode().FindChild("Popup")->FindChild("Gauge")->Child(0);
    const ScreenRect gauge = Rect(filler);
    EXPECT_GT(Count(gauge, {242, 84, 51}), static_cast<int>(gauge.w * gauge.h * 0.6f))
        << "a full, hot gauge";
    const ScreenRect control = Rect(*panel->Control());
    EXPECT_GT(Count(control, {56, 115, 242}), 1000);
    // Held by the pointer for a second, then let go.
    f.PointerDown(control.x + control.w / 2, control.y + control.h / 2);
    for (int i = 0; i < 60; ++i)
        f.Frame();
    EXPECT_TRUE(panel->IsHolding());
    f.PointerUp(control.x + control.w / 2, control.y + control.h / 2);
    f.Frame("task_temperature_held");
    EXPECT_FALSE(panel->IsHolding());
    EXPECT_NEAR(panel->Fill(), 1 - 1.0 * 0.66 / 8, 0.02);
    // The cooled end of the bar is now empty.
    EXPECT_LT(Count({gauge.x + gauge.w - 8, gauge.y, 6, gauge.h}, {242, 84, 51}, 60), 5);
    // Held by the press key for half a second: the key's release ends it.
    f.Key(SDLK_RETURN);
    for (int i = 0; i < 30; ++i)
        f.Frame();
    EXPECT_TRUE(panel->IsHolding());
    f.Key(SDLK_RETURN, false);
    f.Frame();
    EXPECT_FALSE(panel->IsHolding());
    EXPECT_NEAR(panel->Fill(), 1 - 1.5 * 0.66 / 8, 0.03);
}

}  // namespace
}  // namespace vexor::engine::sdl::test
