/*
 * Drives the wire pile panel through the real task manager and checks picks, lives, restarts,
 * layout, keyboard focus, sounds and the end report. For each test the fixture assigns and opens
 * the task on object 11, then the test calls the panel directly. Fades and restarts take time, so
 * tests advance the application with Run between picks and checks. Results are read from the panel
 * and its nodes, from the recorded sounds and from the messages held by the scene's sink.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "RecordedSounds.h"
#include "TaskScene.h"
#include "audio/SoundManager.h"
#include "engine/anim/Animator.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "tasks/WireRemovalTask.h"

namespace vexor::tasks::testing {
namespace {

using Clips = audio::SoundClips;

// The wire pile on object 11, shown through the task manager, with the
// sounds written down.
class WirePanel : public ::testing::Test {
  protected:
    // The single entry gets ID 1 from its position, which is why SetUp assigns task 1.
    WirePanel() : scene({{"Clear the wires", "", 11, {{}}, "Tasks/WireRemovalTask"}}) {}

    // The opening is done here and not in the constructor because the ASSERT macros need a void
    // function to return from. A fatal failure here also keeps the test body from running.
    void SetUp() override {
        audio::SoundManager::Make();
        scene.Assign({{1}, {0}, 4, {}});
        scene.Use(11);
        // The cast gives null for a panel of another type too, so the next check also catches a
        // wrong panel name.
        wires = dynamic_cast<WireRemovalTask*>(scene.manager->GetGameTask(11));
        ASSERT_NE(wires, nullptr);
        ASSERT_EQ(wires->Wires().size(), 7u);
        // Drops whatever opening the panel played, so that the counts cover the test's own picks
        // only.
        sounds.Clear();
    }

    // Wires() runs from the bottom of the pile to the top, so the last element is the one that may
    // be picked. Beneath() needs at least two wires, since its unsigned index would wrap below
    // that.
    engine::Node& Top() const { return *wires->Wires().back(); }
    engine::Node& Beneath() const { return *wires->Wires()[wires->Wires().size() - 2]; }
    std::string Label() const { return wires->CountLabel()->text; }
    bool HeartShown(int i) const { return wires->Heart(i)->ActiveSelf(); }
    int Reports() const {
        return static_cast<int>(scene.sink.TaskIds(GameUDPEndpoints::TaskEnd).size());
    }
    std::string PanelState() const {
        return wires->GetNode().GetComponent<engine::Animator>()->CurrentState().name;
    }

    // Declared before the scene, so it is there before the scene is built and outlives it.
    RecordedSounds sounds;
    TaskScene scene;
    WireRemovalTask* wires = nullptr;
};

TEST_F(WirePanel, PickingTheWiresFromTheTopDownReportsTheTask) {
    EXPECT_EQ(Label(), "0/7");
    for (int removed = 1; removed <= 7; ++removed) {
        engine::Node& top = Top();
        wires->OnWireClicked(top);
        wires->OnWireClicked(top);  // the same wire again, while it fades: ignored
        EXPECT_EQ(wires->Removed(), removed);
        EXPECT_EQ(Label(), std::to_string(removed) + "/7");
        // 0.1 s is shorter than the 0.3 s fade, so the wire must still exist. The next Run brings
        // the total to 0.4 s and the extra Step gives the removal a frame to finish; `top` must
        // not be used after that.
        scene.app.Run(0.1);
        EXPECT_FALSE(top.IsDestroying()) << "it fades first";
        scene.app.Run(WireRemovalTask::kFadeSeconds);
        scene.app.Step();
        EXPECT_EQ(wires->Pile()->ChildCount(), static_cast<std::size_t>(7 - removed));
    }
    // Both lives are left and only seven sounds were played, so the seven repeated clicks counted
    // neither as picks nor as mistakes.
    EXPECT_EQ(wires->Lives(), 2);
    EXPECT_TRUE(wires->IsComplete());
    EXPECT_EQ(Reports(), 1);
    EXPECT_EQ(sounds.Count(Clips::kWireCorrect), 7);
    EXPECT_EQ(sounds.Count(Clips::kWireWrong), 0);
    for (const PlayedClip& played : sounds.Played())
        EXPECT_FLOAT_EQ(played.volume, 0.25f) << played.clip;
}

TEST_F(WirePanel, TheWireBeneathAFadingTopWireIsAWrongPick) {
    engine::Node& top = Top();
    engine::Node& beneath = Beneath();
    wires->OnWireClicked(top);
    wires->OnWireClicked(beneath);  // the top wire is still there for 0.3 s
    EXPECT_EQ(wires->Removed(), 1);
    EXPECT_EQ(wires->Lives(), 1);
    // The extra 0.05 s takes the clock safely past the end of the fade. The pick that follows
    // succeeds but does not give back the lost life.
    scene.app.Run(WireRemovalTask::kFadeSeconds + 0.05);
    wires->OnWireClicked(beneath);  // now it is on top
    EXPECT_EQ(wires->Removed(), 2);
    EXPECT_EQ(wires->Lives(), 1);
}

TEST_F(WirePanel, TwoWrongPicksRestartThePileAfterASecond) {
    const std::vector<engine::Node*> before = wires->Wires();
    // The Refs read null once their node is destroyed, which the raw pointers in `before` cannot
    // show. Those pointers are used below only for the lowest wires, which stay until the restart.
    const std::vector<engine::Ref<engine::Node>> kept(before.begin(), before.end());
    wires->OnWireClicked(Top());
    wires->OnWireClicked(*before[0]);
    EXPECT_EQ(wires->Lives(), 1);
    EXPECT_EQ(PanelState(), "WrongWire");
    EXPECT_FALSE(HeartShown(0));
    EXPECT_TRUE(HeartShown(1));
    scene.app.Run(0.5);
    wires->OnWireClicked(*before[1]);
    EXPECT_EQ(wires->Lives(), 0);
    EXPECT_FALSE(HeartShown(1));
    // A further wrong pick before the restart: the sound and the shake only.
    scene.app.Run(0.5);
    // This pick falls 0.5 s after the last life went. It must neither take the lives below zero
    // nor put off the restart.
    wires->OnWireClicked(*before[2]);
    EXPECT_EQ(wires->Lives(), 0);
    EXPECT_EQ(PanelState(), "WrongWire");
    EXPECT_EQ(sounds.Count(Clips::kWireWrong), 3);
    EXPECT_EQ(wires->Removed(), 1);

    // 0.5 + 0.45 s is 0.95 s after the last life, just short of the restart, and the next 0.1 s
    // makes it 1.05 s. Had the third pick begun the second anew, only 0.55 s would have passed and
    // the lives would still be 0.
    scene.app.Run(0.45);  // a second after the last life went
    EXPECT_EQ(wires->Lives(), 0) << "not before the second";
    scene.app.Run(0.1);
    EXPECT_EQ(wires->Lives(), 2);
    EXPECT_TRUE(HeartShown(0));
    EXPECT_TRUE(HeartShown(1));
    EXPECT_EQ(wires->Removed(), 0);
    EXPECT_EQ(Label(), "0/7");
    const std::vector<engine::Node*> after = wires->Wires();
    ASSERT_EQ(after.size(), 7u);
    for (const engine::Ref<engine::Node>& old : kept) {
        // The picked top wire is gone (and its memory may be reused).
        const int reused =
            old.Get() ? static_cast<int>(std::count(after.begin(), after.end(), old.Get())) : 0;
        EXPECT_EQ(reused, 0) << "a new pile";
    }
    // Wires() lists only the new pile straight after the restart, but the child count can include
    // old wires until they have faded, so it is checked after a fade.
    scene.app.Run(WireRemovalTask::kFadeSeconds + 0.05);
    EXPECT_EQ(wires->Pile()->ChildCount(), 7u) << "the old wires are gone";
    EXPECT_EQ(Reports(), 0);
}

TEST_F(WirePanel, ClosingThePanelCancelsAPendingRestart) {
    wires->OnWireClicked(*wires->Wires()[0]);
    // A wrong wire stays pickable, so clicking the bottom one twice costs both lives and sets the
    // restart going.
    wires->OnWireClicked(*wires->Wires()[0]);
    scene.manager->CloseCurrentTask(11);
    // Longer than the one-second delay, so a restart that survived the closing would show here.
    // The same panel object is then opened again and must start afresh.
    scene.app.Run(1.5);
    EXPECT_EQ(wires->Lives(), 0) << "no restart on a closed panel";
    scene.Use(11);
    EXPECT_EQ(wires->Lives(), 2);
    EXPECT_EQ(wires->Wires().size(), 7u);
}

TEST_F(WirePanel, EachWireLiesOffsetAndTiltedTheOtherWayFromTheOneBelow) {
    bool clampedX = false;
    bool clampedY = false;
    // One pile may not reach an edge, so the two flags collect over 30 piles of 7, which is 210
    // wires.
    for (int pile = 0; pile < 30; ++pile) {
        wires->Show();
        const std::vector<engine::Node*> pileWires = wires->Wires();
        ASSERT_EQ(pileWires.size(), 7u);
        Vec2 previous{};
        for (std::size_t d = 0; d < pileWires.size(); ++d) {
            const engine::Node& wire = *pileWires[d];
            const Vec2 at = wire.Rect().anchoredPosition;
            EXPECT_LE(std::fabs(at.x), 100);
            EXPECT_LE(std::fabs(at.y), 200);
            const float dx = std::fabs(at.x - previous.x);
            const float dy = std::fabs(at.y - previous.y);
            // The lowest wire is measured from the centre. Its largest step, 79 by 99, cannot
            // reach the limits of 100 and 200, so no edge exception applies.
            if (d == 0) {
                EXPECT_GE(dx, 40);
                EXPECT_LE(dx, 79);
                EXPECT_GE(dy, 60);
                EXPECT_LE(dy, 99);
            } else {
                // A step, unless the edge held it back.
                EXPECT_TRUE(dx <= 79 && (dx >= 40 || std::fabs(at.x) == 100)) << dx;
                // For example, a wire at y 150 stepping 80 outwards would be at 230 and is held at
                // 200. Its dy is then 50, below 60, and passes only because it lies on the edge.
                EXPECT_TRUE(dy <= 99 && (dy >= 60 || std::fabs(at.y) == 200)) << dy;
            }
            // Exact comparison works because a held wire sits on the limit itself, and 100 and 200
            // are exact as floats.
            clampedX = clampedX || std::fabs(at.x) == 100;
            clampedY = clampedY || std::fabs(at.y) == 200;
            const float tilt = wire.LocalRotation().z;
            EXPECT_GE(std::fabs(tilt), 5);
            EXPECT_LE(std::fabs(tilt), 15);
            EXPECT_EQ(tilt < 0, d % 2 == 0) << "negative, positive, negative...";
            // Four colours repeat up the pile, so the seven wires use 0, 1, 2, 3, 0, 1, 2.
            EXPECT_EQ(wire.GetComponent<engine::Image>()->color, WireRemovalTask::_colors[d % 4]);
            previous = at;
        }
    }
    EXPECT_TRUE(clampedX);
    EXPECT_TRUE(clampedY);
}

TEST_F(WirePanel, KeysMoveTheFocusDownThePileAndPickTheFocusedWire) {
    EXPECT_EQ(wires->Focused(), &Top());
    wires->MoveFocus(0, 1);  // down the screen: the wire beneath
    EXPECT_EQ(wires->Focused(), &Beneath());
    // Pressing follows the same rule as a click: the second wire is a wrong pick and costs a life.
    wires->PressFocused();
    EXPECT_EQ(wires->Lives(), 1);
    wires->MoveFocus(0, -5);  // back up, no further than the top
    EXPECT_EQ(wires->Focused(), &Top());
    wires->PressFocused();
    EXPECT_EQ(wires->Removed(), 1);
    EXPECT_EQ(wires->Focused(), &Top()) << "the focus stays on the top of the pile";
}

}  // namespace
}  // namespace vexor::tasks::testing
