#include <gtest/gtest.h>

#include "CoreTestApp.h"
#include "core/DestroyTimer.h"
#include "core/TimerHelper.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"

namespace vexor::core {
namespace {

using TimerTest = testing::CoreTest;

TEST_F(TimerTest, StopwatchCountsRealTimeWhateverTheTimeScale) {
    TimerHelper timer = TimerHelper::Create();
    app.GetEngine().SetTimeScale(0.0f);  // paused game
    app.Step(0.75);
    EXPECT_FLOAT_EQ(timer.GetMillisecs(), 750.0f);
    // Real time is read live, not once per frame.
    app.Clock().Advance(0.125);
    EXPECT_FLOAT_EQ(timer.GetMillisecs(), 875.0f);
    timer.Reset();
    EXPECT_FLOAT_EQ(timer.GetMillisecs(), 0.0f);
    app.Step(0.5);
    EXPECT_FLOAT_EQ(timer.GetMillisecs(), 500.0f);
}

TEST_F(TimerTest, DestroyTimerRemovesItsNodeOnTheFirstFrameAfterTwoSeconds) {
    engine::Ref<engine::Node> shard = app.GetEngine().CreateNode("Shard");
    shard->CreateChild("Sparkle");
    shard->AddComponent<DestroyTimer>();
    app.GetEngine().SetTimeScale(0.25f);  // real time decides, not game time
    app.Step(0.25);                       // the component starts here
    app.Run(2.0 - 1e-9, 0.25);            // exactly 2000 ms since the start
    ASSERT_TRUE(shard);
    app.Step(0.25);
    EXPECT_FALSE(shard);
    EXPECT_EQ(app.GetEngine().FindRoot("Shard"), nullptr);
}

}  // namespace
}  // namespace vexor::core
