/*
 * Plays a panel of tubes through its sliders and focus keys, and checks that flag, slider, mask
 * and lights of a tube agree. PanelTest shows the panel before each test and can close and reopen
 * it, which resets the game. Which tubes start unstable differs from show to show, so the tests
 * look one up instead of naming an index. Time passes only through `scene.app.Run`, so the moment
 * at which the panel starts finishing can be pinned between two runs.
 */
#include <gtest/gtest.h>

#include "PanelTest.h"
#include "engine/anim/Animator.h"
#include "engine/scene/Node.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "tasks/DeStablizerTask.h"

namespace vexor::tasks::testing {
namespace {

using Task = DeStablizerTask;

// The stabiliser panel on object 11, shown through the task manager.
class DeStablizerPanel : public PanelTest<Task> {
  protected:
    DeStablizerPanel() : PanelTest("Stabilise the tubes") {}

    // Lowest unstable tube. With none left it records a failure and still returns 0, so callers go
    // on with a valid index.
    int FirstUnstable() const {
        for (int t = 0; t < Task::kTubes; ++t) {
            if (!panel->IsStable(t))
                return t;
        }
        ADD_FAILURE() << "every tube is stable";
        return 0;
    }

    // What the player sees of tube `t` agrees with its flag.
    void ExpectLooksLike(int t, bool stable) const {
        SCOPED_TRACE("tube " + std::to_string(t));
        EXPECT_EQ(panel->IsStable(t), stable);
        // An unstable tube is expected at exactly 0, so this helper fits only a freshly reset
        // panel: a slider left at 0.5 is unstable too, yet would fail here.
        EXPECT_EQ(panel->SliderAt(t)->Value(), stable ? 1 : 0);
        EXPECT_EQ(panel->SliderAt(t)->interactable, !stable);
        EXPECT_EQ(panel->Mask(t)->ActiveSelf(), stable);
        EXPECT_EQ(panel->UpperLight(t)->GetNode().ActiveSelf(), !stable);
        EXPECT_EQ(panel->LowerLight(t)->GetNode().ActiveSelf(), !stable);
        if (!stable) {
            EXPECT_EQ(panel->LowerLight(t)->color, Task::m_Red);
        }
    }
};

TEST_F(DeStablizerPanel, EveryResetLeavesATubeUnstableAndEachTubeLooksItsState) {
    bool sawStable = false;
    for (int show = 0; show < 40; ++show) {
        if (show > 0) {
            // Solve part of the last game, so the next reset must undo it.
            panel->SliderAt(FirstUnstable())->SetValue(0.8f);
            Reopen();
        }
        int unstable = 0;
        for (int t = 0; t < Task::kTubes; ++t) {
            const bool stable = panel->IsStable(t);
            unstable += stable ? 0 : 1;
            sawStable = sawStable || stable;
            ExpectLooksLike(t, stable);
        }
        // A reset with no unstable tube would open an already solved game, and the next round's
        // FirstUnstable would fail.
        EXPECT_GE(unstable, 1);
        EXPECT_FALSE(panel->Finishing());
    }
    EXPECT_TRUE(sawStable) << "some tubes start stable";
}

TEST_F(DeStablizerPanel, TheSliderValueDecidesTheTubeAndItsLights) {
    struct Case {
        float value;
        bool stable;
        Color lights;
    };
    // The values bracket two separate limits: the lights turn green somewhere above 0.69 and by
    // 0.8, the tube becomes stable only above 0.8 and by 0.99.
    const Case cases[] = {
        {0.5f, false, Task::m_Red},
        {0.69f, false, Task::m_Red},
        {0.8f, false, Task::m_Green},  // released short of the top
        {0.99f, true, Task::m_Green},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // A stable tube locks its slider, so each case starts from a new reset.
        Reopen();
        const int t = FirstUnstable();
        panel->SliderAt(t)->SetValue(c.value);
        EXPECT_EQ(panel->IsStable(t), c.stable);
        EXPECT_EQ(panel->SliderAt(t)->interactable, !c.stable);
        EXPECT_EQ(panel->Mask(t)->ActiveSelf(), c.stable);
        EXPECT_EQ(panel->UpperLight(t)->color, c.lights);
        EXPECT_EQ(panel->LowerLight(t)->GetNode().ActiveSelf(), !c.stable);
    }
}

TEST_F(DeStablizerPanel, AStableTubeLocksAndBlinks) {
    const int t = FirstUnstable();
    while (panel->Focused() != t)
        panel->MoveFocus(panel->Focused() < t ? 1 : -1, 0);
    for (int push = 0; push < 3; ++push)
        panel->MoveFocus(0, -1);  // up
    // Three pushes of 0.25 from 0 give 0.75, still unstable; the press then takes the tube the
    // rest of the way to 1.
    EXPECT_FLOAT_EQ(panel->SliderAt(t)->Value(), 0.75f);
    EXPECT_FALSE(panel->IsStable(t));
    panel->PressFocused();
    EXPECT_TRUE(panel->IsStable(t));
    auto* outline =
        panel->Tube(t)->FindChild("GreenLightUpperOutline")->GetComponent<engine::Animator>();
    EXPECT_EQ(outline->CurrentState().name, "Blink");
    // Pulling it down again does nothing.
    panel->MoveFocus(0, 1);
    panel->MoveFocus(0, 1);
    EXPECT_EQ(panel->SliderAt(t)->Value(), 1);
    EXPECT_TRUE(panel->IsStable(t));
}

TEST_F(DeStablizerPanel, FourStableTubesReportAndThenFinish) {
    for (int t = 0; t < Task::kTubes; ++t) {
        if (panel->IsStable(t))
            continue;
        EXPECT_FALSE(Reported());
        panel->SliderAt(t)->SetValue(1);
    }
    EXPECT_TRUE(panel->IsComplete());
    // The report goes out as soon as the last tube is stable, while finishing starts only between
    // 1.0 and 1.2 seconds later.
    EXPECT_TRUE(Reported());
    EXPECT_FALSE(panel->Finishing());
    scene.app.Run(1.0);
    EXPECT_FALSE(panel->Finishing());
    scene.app.Run(0.2);
    EXPECT_TRUE(panel->Finishing());
}

}  // namespace
}  // namespace vexor::tasks::testing
