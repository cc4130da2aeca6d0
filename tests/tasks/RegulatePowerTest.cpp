/*
 * Drives the power panel, where three toggles worth 1, 2 and 4 add up to a power that must equal
 * the answer. The tests flip toggles by click or by focus, run the application past the needle and
 * lock times, then read the needles, the lock and the report. A flip locks the buttons for a
 * while, so a test has to wait between flips. A solved panel stays locked and reports after a
 * delay.
 */
#include <gtest/gtest.h>

#include "PanelTest.h"
#include "engine/scene/Node.h"
#include "engine/ui/Image.h"
#include "engine/ui/Toggle.h"
#include "tasks/RegulatePowerTask.h"

namespace vexor::tasks::testing {
namespace {

using Task = RegulatePowerTask;

// The power panel on object 11, shown through the task manager.
class PowerPanel : public PanelTest<Task> {
  protected:
    PowerPanel() : PanelTest("Regulate the power") {}

    // One usable button is enough to make this false. It is true both during the wait after a flip
    // and after solving, so tests check IsComplete() as well.
    bool Locked() const {
        for (int i = 0; i < Task::kButtons; ++i) {
            if (panel->ButtonAt(i)->interactable)
                return false;
        }
        return true;
    }
};

TEST(PowerAngles, EachValueHasItsMarkAndOthersClamp) {
    // The last two rows are out of range: -3 gets the angle of 0 and 12 gets the angle of 7.
    const std::pair<int, float> angles[] = {{0, 42},    {1, 33},  {2, 21.5f},  {3, 8.3f},
                                            {4, -6.2f}, {5, -19}, {6, -31.5f}, {7, -42},
                                            {-3, 42},   {12, -42}};
    for (const auto& [value, angle] : angles)
        EXPECT_EQ(Task::Angle(value), angle) << value;
}

TEST_F(PowerPanel, NoGameStartsSolvedAndTheNeedlesShowStartAndTarget) {
    // The start and the answer change between shows, so one show would prove little. The first
    // pass uses the panel as the fixture opened it.
    for (int show = 0; show < 40; ++show) {
        SCOPED_TRACE(show);
        if (show > 0)
            Reopen();
        EXPECT_NE(panel->Power(), panel->Answer());
        EXPECT_FALSE(Locked());
        for (int value = 0; value < Task::kMarks; ++value)
            EXPECT_EQ(panel->MarkOutline(value), value == panel->Answer() ? 0.3f : 0);
        // The needles swing into place; the extra 0.05 s puts the check after the swing.
        scene.app.Run(Task::kNeedleSeconds + 0.05);
        EXPECT_NEAR(panel->Needle()->LocalRotation().z, Task::Angle(panel->Power()), 0.01);
        EXPECT_NEAR(panel->TargetNeedle()->LocalRotation().z, Task::Angle(panel->Answer()), 0.01);
        EXPECT_EQ(panel->TargetNeedle()->GetComponent<engine::Image>()->color, Task::kTargetColour);
    }
}

TEST_F(PowerPanel, OneAndFourMeetATargetOfFive) {
    // Reopens until the answer is 5. The cap keeps the loop finite, and the assertion below stops
    // the test if 5 did not come up.
    for (int show = 0; show < 400 && panel->Answer() != 5; ++show)
        Reopen();
    ASSERT_EQ(panel->Answer(), 5);
    // One button at a time towards 1 + 4; each flip waits out the lock.
    for (int i : {0, 1, 2}) {
        // Buttons 0 and 2 give 1 + 4; button 1, worth 2, must be off. From a start of 2 the power
        // goes 2, 3, 1, 5.
        const bool wanted = i != 1;
        if (panel->ButtonAt(i)->IsOn() == wanted)
            continue;
        EXPECT_FALSE(panel->IsComplete());
        EXPECT_TRUE(panel->ButtonAt(i)->Click());
        scene.app.Run(Task::kLockSeconds + 0.05);
    }
    EXPECT_EQ(panel->Power(), 5);
    EXPECT_TRUE(panel->IsComplete());
    EXPECT_TRUE(Locked()) << "a solved dial takes no more flips";
    EXPECT_NEAR(panel->Needle()->LocalRotation().z, -19, 0.01);
    EXPECT_FALSE(Reported()) << "the report waits a second";
    // Now past the lock wait but short of the report: the target needle has turned white.
    scene.app.Run(0.2);
    EXPECT_EQ(panel->TargetNeedle()->GetComponent<engine::Image>()->color, (Color{1, 1, 1, 1}));
    scene.app.Run(0.8);
    EXPECT_TRUE(Reported());
}

TEST_F(PowerPanel, AWrongCombinationLocksTheButtonsForHalfASecond) {
    int flip = 0;
    // Picks a flip that does not solve the panel. The start differs from the answer, so at most
    // one flip solves it and the loop ends at 0 or 1. With power 4 and answer 5, flip 0 would give
    // 5, so button 1 is used and gives 6.
    while (((panel->Power() ^ (1 << flip)) == panel->Answer()))
        ++flip;
    const int before = panel->Power();
    panel->MoveFocus(flip, 0);
    panel->PressFocused();
    EXPECT_EQ(panel->Power(), before ^ (1 << flip));
    EXPECT_TRUE(Locked());
    const int flipped = panel->Power();
    // Moves to the neighbour, so the refusal is shown for a button that was not itself just
    // flipped.
    panel->MoveFocus(flip == 0 ? 1 : -1, 0);
    panel->PressFocused();  // refused while locked
    EXPECT_EQ(panel->Power(), flipped);
    // Checks either side of the lock's end: 0.1 s before it, then 0.05 s after it.
    scene.app.Run(Task::kLockSeconds - 0.1);
    EXPECT_TRUE(Locked());
    scene.app.Run(0.15);
    EXPECT_FALSE(Locked());
    EXPECT_FALSE(panel->IsComplete());
    EXPECT_NEAR(panel->Needle()->LocalRotation().z, Task::Angle(flipped), 0.01);
}

}  // namespace
}  // namespace vexor::tasks::testing
