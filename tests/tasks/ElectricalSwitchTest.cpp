/*
 * Works a board of eight switches under a lid and checks its lights, sounds and timing. Showing
 * the board resets it; the lid must be opened before the switches are used, and the bar then shows
 * how many are on. Turning on the eighth starts a delay of about a second to completion, and the
 * report follows about another second later. The tests step the scene's clock to just before and
 * just after these moments, and read results from the recorded sounds and the sink.
 */
#include <gtest/gtest.h>

#include "RecordedSounds.h"
#include "TaskScene.h"
#include "audio/SoundManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"
#include "tasks/ElectricalSwitchTask.h"

namespace vexor::tasks::testing {
namespace {

using Clips = audio::SoundClips;
constexpr int kSwitches = ElectricalSwitchTask::kSwitches;

// The switch board on object 11, shown through the task manager, with the
// sounds written down.
class SwitchPanel : public ::testing::Test {
  protected:
    SwitchPanel() : scene({{"Reset the breakers", "", 11, {{}}, "Tasks/ElectricalSwitchTask"}}) {}

    void SetUp() override {
        // Made before the board is shown, because the reset already plays a switch sound that the
        // first test counts.
        audio::SoundManager::Make();
        scene.Assign({{1}, {0}, 4, {}});
        scene.Use(11);
        board = dynamic_cast<ElectricalSwitchTask*>(scene.manager->GetGameTask(11));
        ASSERT_NE(board, nullptr);
    }

    // Runs slightly past the lid's time so that rounding in the clock can't leave it closed. A
    // failed assertion here leaves only this helper; the calling test goes on.
    void Open() {
        board->OnOpenClick();
        scene.app.Run(ElectricalSwitchTask::kLidSeconds + 0.05);
        ASSERT_FALSE(board->Lid()->ActiveSelf());
    }
    // Counts lit segments without saying which ones, so their order needs a check of its own.
    int SegmentsShown() const {
        int shown = 0;
        for (int i = 0; i < kSwitches; ++i)
            shown += board->Segment(i)->ActiveSelf() ? 1 : 0;
        return shown;
    }
    int Reports() const {
        return static_cast<int>(scene.sink.TaskIds(GameUDPEndpoints::TaskEnd).size());
    }

    // Declared ahead of `scene`, so it is built before it and destroyed after it.
    RecordedSounds sounds;
    TaskScene scene;
    ElectricalSwitchTask* board = nullptr;
};

TEST_F(SwitchPanel, EveryResetClosesTheLidWithOneSwitchSoundAndNoSegments) {
    // The second pass meets a board that was opened and partly switched, so it shows that the
    // reset undoes old progress.
    for (int show = 0; show < 2; ++show) {
        SCOPED_TRACE(show);
        EXPECT_EQ(sounds.Count(Clips::kSwitch), 1);
        ASSERT_EQ(sounds.Played().size(), 1u);
        EXPECT_FLOAT_EQ(sounds.Played()[0].volume, 0.25f);
        EXPECT_EQ(SegmentsShown(), 0);
        EXPECT_TRUE(board->Lid()->ActiveSelf());
        EXPECT_TRUE(board->OpenButton()->interactable);
        EXPECT_TRUE(board->HeadText()->ActiveSelf());
        EXPECT_FALSE(board->HeadBar()->ActiveSelf());
        EXPECT_FALSE(board->HeadSymbol()->ActiveSelf());
        EXPECT_FALSE(board->BarFilled()->ActiveSelf());
        for (int i = 0; i < kSwitches; ++i)
            EXPECT_FALSE(board->Switch(i)->IsOn());
        // Some progress, then the panel closes and opens again.
        Open();
        board->Switch(0)->SetIsOn(true);
        board->Switch(5)->SetIsOn(true);
        scene.manager->CloseCurrentTask(11);
        scene.app.Run(1.2);
        // Drops the sounds of the lid and the two switches, so the next pass counts only what the
        // reset plays.
        sounds.Clear();
        scene.Use(11);
    }
}

TEST_F(SwitchPanel, TheLidOpensOnceAndUncoversTheSymbolAfterASecond) {
    sounds.Clear();
    board->OnOpenClick();
    board->OnOpenClick();  // already opening
    EXPECT_EQ(sounds.Count(Clips::kPanelOpen), 1);
    EXPECT_FLOAT_EQ(sounds.Played().at(0).volume, 0.25f);
    // The lid is still there at 0.9 seconds and gone at 1.05, which brackets its opening time.
    scene.app.Run(0.9);
    EXPECT_TRUE(board->Lid()->ActiveSelf());
    EXPECT_TRUE(board->HeadText()->ActiveSelf());
    scene.app.Run(0.15);
    EXPECT_FALSE(board->Lid()->ActiveSelf());
    EXPECT_FALSE(board->HeadText()->ActiveSelf());
    EXPECT_TRUE(board->HeadSymbol()->ActiveSelf());
}

TEST_F(SwitchPanel, TheBarCountsTheSwitchesAndTheEighthCompletesEvenIfTurnedOffAgain) {
    Open();
    sounds.Clear();
    for (int i = 0; i < kSwitches - 1; ++i) {
        board->Switch(i)->SetIsOn(true);
        EXPECT_EQ(SegmentsShown(), i + 1);
        EXPECT_TRUE(board->HeadBar()->ActiveSelf());
        EXPECT_FALSE(board->HeadSymbol()->ActiveSelf());
    }
    // Segments stand for a count, not for particular switches: with seven on, turning off switch 2
    // darkens segment 6, the last one lit.
    board->Switch(2)->SetIsOn(false);
    EXPECT_EQ(SegmentsShown(), 6);
    EXPECT_FALSE(board->Segment(6)->ActiveSelf()) << "the segments fill from the left";
    board->Switch(2)->SetIsOn(true);
    board->Switch(kSwitches - 1)->SetIsOn(true);
    EXPECT_EQ(SegmentsShown(), 8);
    // Seven switches on, one off, the same one on again and the last one on make 10 sounds.
    EXPECT_EQ(sounds.Count(Clips::kSwitch), 10);
    // Off and on again within the second: the count still runs, once.
    scene.app.Run(0.3);
    board->Switch(kSwitches - 1)->SetIsOn(false);
    EXPECT_EQ(SegmentsShown(), 7);
    board->Switch(kSwitches - 1)->SetIsOn(true);
    scene.app.Run(0.2);
    board->Switch(kSwitches - 1)->SetIsOn(false);
    EXPECT_FALSE(board->IsComplete());
    // This reaches 1.05 seconds after the eighth switch first went on. Had turning it on again at
    // 0.3 restarted the delay, completion would not come before 1.3. The switch is off by now,
    // which doesn't stop completion either.
    scene.app.Run(0.55);
    EXPECT_TRUE(board->BarFilled()->ActiveSelf());
    EXPECT_TRUE(board->IsComplete());
    EXPECT_EQ(Reports(), 0);
    scene.app.Run(1);
    EXPECT_EQ(Reports(), 1);
    // Two more seconds would expose a second report from the repeated switching.
    scene.app.Run(2);
    EXPECT_EQ(Reports(), 1);
}

TEST_F(SwitchPanel, ABoardClosedBeforeItsReportReportsNothing) {
    Open();
    for (int i = 0; i < kSwitches; ++i)
        board->Switch(i)->SetIsOn(true);
    // Falls between completion, at about 1 second, and the report, at about 2, so closing has to
    // cancel a report that is already pending.
    scene.app.Run(1.5);
    EXPECT_TRUE(board->IsComplete());
    scene.manager->CloseCurrentTask(11);
    scene.app.Run(2);
    EXPECT_EQ(Reports(), 0);
}

TEST_F(SwitchPanel, KeysOpenTheLidThenFlipTheFocusedSwitch) {
    board->MoveFocus(1, 0);
    board->PressFocused();  // the lid's button while it is closed
    EXPECT_EQ(sounds.Count(Clips::kPanelOpen), 1);
    for (int i = 0; i < kSwitches; ++i)
        EXPECT_FALSE(board->Switch(i)->IsOn());
    scene.app.Run(ElectricalSwitchTask::kLidSeconds + 0.05);
    board->PressFocused();
    // The focus moved to switch 1 while the lid was closed and kept its place; the earlier press
    // went to the lid alone.
    EXPECT_TRUE(board->Switch(1)->IsOn());
    board->MoveFocus(9, 3);  // along the row, no further than the last
    EXPECT_EQ(board->Focused(), kSwitches - 1);
    board->PressFocused();
    EXPECT_TRUE(board->Switch(kSwitches - 1)->IsOn());
    EXPECT_EQ(SegmentsShown(), 2);
    board->MoveFocus(-20, 0);
    EXPECT_EQ(board->Focused(), 0);
}

}  // namespace
}  // namespace vexor::tasks::testing
