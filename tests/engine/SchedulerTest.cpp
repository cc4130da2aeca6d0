/*
 * Checks delayed and repeating calls that the engine runs once their time on the scaled game clock
 * has come. Calls are queued through engine.Calls() or through a component's Invoke methods, and
 * run during app.Step(). The tests note the frame numbers or count the runs, and cover catching
 * up, cancelling and the end of an owner.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/Application.h"
#include "engine/scene/Node.h"

namespace vexor::engine {
namespace {

class SchedulerTest : public ::testing::Test {
  protected:
    TestApplication app;
    Engine& engine = app.GetEngine();
    std::vector<std::uint64_t> frames;
    void Mark() { frames.push_back(engine.FrameCount()); }
    void StepFrames(int count) {
        for (int i = 0; i < count; ++i)
            app.Step(0.125);  // exact in binary, so due times land on frames
    }
};

TEST_F(SchedulerTest, DelayedCallRunsOnceOnScaledTime) {
    engine.Calls().After(0.25, [&] { Mark(); });
    engine.SetTimeScale(0.5f);
    StepFrames(6);  // 0.0625 per frame: due at frame 4
    EXPECT_EQ(frames, (std::vector<std::uint64_t>{4}));
    EXPECT_EQ(engine.Calls().Count(), 0u);
}

TEST_F(SchedulerTest, RepeatingCallsKeepTheirRhythmAndCatchUpOnePerFrame) {
    CallHandle handle = engine.Calls().Every(0.25, 0.375, [&] { Mark(); });
    StepFrames(9);  // due at 0.25, 0.625, 1.0: frames 2, 5, 8
    EXPECT_EQ(frames, (std::vector<std::uint64_t>{2, 5, 8}));
    // Time is 1.125 and the next run is due at 1.375. The long step goes to 2.125, which makes
    // 1.375, 1.75 and 2.125 due together, yet it does one run and the short step another.
    // Cancelling then drops the rest.
    frames.clear();
    app.Step(1.0);  // four intervals behind: one run per frame
    app.Step(0.01);
    EXPECT_EQ(frames.size(), 2u);
    engine.Calls().Cancel(handle);
    StepFrames(5);
    EXPECT_EQ(frames.size(), 2u);
    EXPECT_FALSE(engine.Calls().IsPending(handle));
}

TEST_F(SchedulerTest, ZeroIntervalRunsEveryFrameAndACallMayCancelItself) {
    // Declared before the call because the lambda reads it by reference. It is set in time, as the
    // first run comes with a later Step.
    CallHandle handle;
    int runs = 0;
    handle = engine.Calls().Every(0, 0, [&] {
        if (++runs == 3)
            engine.Calls().Cancel(handle);
    });
    StepFrames(6);
    EXPECT_EQ(runs, 3);
}

TEST_F(SchedulerTest, OwnedCallsDieWithTheirOwner) {
    struct Owner : Behaviour {};
    Node* node = engine.CreateNode("N");
    auto* owner = node->AddComponent<Owner>();
    int runs = 0;
    owner->Invoke(0.2f, [&] { ++runs; });  // due in frame 2, after the owner is gone
    owner->InvokeRepeating(0.2f, 0.2f, [&] { ++runs; });
    engine.Calls().After(
        0.5, [&] { ++runs; }, node);
    owner->Destroy();
    // Two frames make 0.25, past the 0.2 of both invokes but short of the 0.5 of the call tied to
    // the node.
    StepFrames(2);
    EXPECT_EQ(runs, 0);
    node->Destroy();
    StepFrames(10);
    EXPECT_EQ(runs, 0);

    auto* second = engine.CreateNode("M")->AddComponent<Owner>();
    second->InvokeRepeating(0, 0, [&] { ++runs; });
    StepFrames(2);
    second->CancelInvokes();
    StepFrames(2);
    EXPECT_EQ(runs, 2);
}

TEST_F(SchedulerTest, CallsAddedByACallWaitForTheNextFrame) {
    engine.Calls().After(0, [&] {
        Mark();
        // Though it is due at once, it waits for frame 2. Otherwise a call that queues itself
        // again with no delay would keep one frame going for ever.
        engine.Calls().After(0, [&] { Mark(); });
    });
    StepFrames(2);
    EXPECT_EQ(frames, (std::vector<std::uint64_t>{1, 2}));
}

}  // namespace
}  // namespace vexor::engine
