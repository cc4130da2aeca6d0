/*
 * Tests a gauge that cools while a control is held and keeps its level when let go. The same run
 * is made with the pointer's control and with the key's focus control, as both must feed one held
 * time. While a hold lasts, the progress loop plays and the instruction is hidden. Completion ends
 * the hold, stops the loop and sends the report, and closing the panel throws the progress away.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "RecordedSounds.h"
#include "TaskScene.h"
#include "audio/SoundManager.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "tasks/RegulateTemperatureTask.h"

namespace vexor::tasks::testing {
namespace {

using Task = RegulateTemperatureTask;

// The temperature panel on object 11, shown through the task manager, with
// the sound manager.
class TemperaturePanel : public ::testing::Test {
  protected:
    TemperaturePanel()
        : scene({{"Regulate the temperature", "", 11, {{}}, "Tasks/RegulateTemperatureTask"}}) {}

    void SetUp() override {
        // The manager is made here, once the scene has built the application and the recording
        // backend is in place.
        sounds = audio::SoundManager::Make();
        // The lists are task IDs and step set indexes, then the total that the progress bar counts
        // against, then the Vexors; here that is task 1 out of 4.
        scene.Assign({{1}, {0}, 4, {}});
        scene.Use(11);
        panel = dynamic_cast<Task*>(scene.manager->GetGameTask(11));
        ASSERT_NE(panel, nullptr);
    }

    // The control the pointer holds, or the focus control the press key holds.
    engine::Button& Held(bool key) const {
        engine::Node* node = key ? panel->GetNode().Find("Popup/FocusPress") : panel->Control();
        return *node->GetComponent<engine::Button>();
    }
    void Press(bool key) { Held(key).Press(); }
    void Release(bool key) { Held(key).Release(); }
    // The step after the release gives the panel a frame to notice that the hold is over.
    void Hold(bool key, double seconds) {
        Press(key);
        scene.app.Run(seconds);
        Release(key);
        scene.app.Step();
    }

    // Four holds of 2.1 s, by the pointer or by a key.
    void CoolInFourHolds(bool key) {
        EXPECT_EQ(panel->Fill(), 1);
        for (int hold = 0; hold < 3; ++hold) {
            Press(key);
            scene.app.Run(0.5);
            EXPECT_TRUE(panel->IsHolding());
            EXPECT_FALSE(Instruction());
            EXPECT_TRUE(sounds->IsEffectPlaying(panel->ProgressSound())) << "the loop plays";
            scene.app.Run(1.6);
            Release(key);
            scene.app.Step();
            EXPECT_FALSE(panel->IsHolding());
            EXPECT_TRUE(Instruction());
            EXPECT_EQ(panel->ProgressSound(), 0) << "the loop stopped on release";
        }
        // The gauge loses 0.66 over 8 s, so 6.3 s leaves 1 - 0.52 = 0.48, and the full 8 s would
        // leave 0.34.
        EXPECT_NEAR(panel->Fill(), 1 - 6.3 * 0.66 / 8, 0.01);
        EXPECT_FALSE(Reported());
        Press(key);
        // Brings the nominal total to 8.0 s, where the task is still open; the next 0.2 s crosses
        // the limit.
        scene.app.Run(1.7);
        EXPECT_FALSE(panel->IsComplete());
        scene.app.Run(0.2);  // 8.2 s held in all
        EXPECT_TRUE(panel->IsComplete());
        EXPECT_TRUE(Reported());
        EXPECT_FALSE(panel->IsHolding()) << "completion ends the hold";
        EXPECT_EQ(panel->ProgressSound(), 0);
        EXPECT_FLOAT_EQ(panel->Fill(), Task::kDoneFill);
        EXPECT_TRUE(Glow());
        // Still pressed: the solved gauge goes no lower and the loop stays off.
        scene.app.Run(0.5);
        EXPECT_FLOAT_EQ(panel->Fill(), Task::kDoneFill);
        Release(key);
        scene.app.Step();
        // On a solved panel the release must not bring the instruction back, as it does after an
        // unfinished hold.
        EXPECT_FALSE(Instruction());
    }

    bool Reported() const { return !scene.sink.TaskIds(GameUDPEndpoints::TaskEnd).empty(); }
    bool Instruction() const {
        return panel->GetNode().FindChild("Popup")->FindChild("TapHold")->ActiveSelf();
    }
    bool Glow() const {
        return panel->GetNode().FindChild("Popup")->FindChild("Glow")->ActiveSelf();
    }

    // Declared before the scene so that it is built first and destroyed last: the application then
    // starts and ends with the recording backend installed.
    RecordedSounds backend;
    TaskScene scene;
    audio::SoundManager* sounds = nullptr;
    Task* panel = nullptr;
};

TEST_F(TemperaturePanel, FourHoldsOfTwoSecondsByThePointerCoolTheGauge) {
    CoolInFourHolds(false);
}

TEST_F(TemperaturePanel, FourHoldsOfTwoSecondsByAKeyCoolTheGauge) {
    CoolInFourHolds(true);
}

TEST_F(TemperaturePanel, LettingGoEarlyLeavesItUnsolved) {
    // Stops 0.1 s short of the 8 s needed.
    Hold(false, 7.9);
    EXPECT_FALSE(panel->IsComplete());
    EXPECT_FALSE(Reported());
    EXPECT_GT(panel->Fill(), Task::kDoneFill);
    EXPECT_TRUE(Instruction());
    EXPECT_FALSE(Glow());
    scene.app.Run(1);
    EXPECT_NEAR(panel->HeldSeconds(), 7.9, 0.05) << "nothing cools without a hold";
}

TEST_F(TemperaturePanel, ClosingMidHoldStopsTheLoopAndReopeningStartsFull) {
    // Two ways to close: the panel's own control and the call used when a meeting opens. Both have
    // to stop the loop themselves, because the press is not released.
    const std::pair<const char*, std::function<void()>> closers[] = {
        {"close control", [this] { panel->OnCloseClicked(); }},
        {"meeting", [this] { scene.manager->SetCurrentTaskActive(false); }},
    };
    for (const auto& [name, close] : closers) {
        SCOPED_TRACE(name);
        Press(false);
        scene.app.Run(3);
        // The handle is kept because closing resets ProgressSound() to 0, and the test must ask
        // about the old sound.
        const int loop = panel->ProgressSound();
        ASSERT_TRUE(sounds->IsEffectPlaying(loop));
        close();
        EXPECT_FALSE(sounds->IsEffectPlaying(loop));
        EXPECT_EQ(panel->ProgressSound(), 0);
        // The loop stops at once, but the panel needs time to close before its node goes inactive.
        scene.app.Run(1.2);
        EXPECT_FALSE(panel->GetNode().ActiveSelf());
        scene.Use(11);
        EXPECT_EQ(panel->Fill(), 1);
        EXPECT_EQ(panel->HeldSeconds(), 0);
        // A new show starts at -1, while 0 is what a stopped loop leaves behind.
        EXPECT_EQ(panel->ProgressSound(), -1);
        EXPECT_FALSE(panel->IsHolding()) << "the old press does not carry over";
        scene.app.Run(0.5);
        EXPECT_EQ(panel->Fill(), 1);
    }
}

}  // namespace
}  // namespace vexor::tasks::testing
