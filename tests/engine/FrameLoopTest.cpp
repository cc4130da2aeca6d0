/*
 * Gives the engine exact frame times and checks how they become fixed steps, scaled time and an
 * ordered run of phases. Fixed steps of 1/60 s are paid from time saved up over frames, so a frame
 * may run none, one or several, up to a cap. Update runs once per frame regardless. Two tests also
 * register hooks, whose order and removal are checked, and the last one replaces the clock to feed
 * it bad readings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/anim/Tween.h"
#include "engine/scene/Application.h"
#include "engine/scene/Node.h"

namespace vexor::engine {
namespace {

struct StepCounter : Behaviour {
    int fixed = 0;
    int updates = 0;
    float lastFixedDelta = 0;
    void FixedUpdate() override {
        ++fixed;
        // Sampled inside the step, because once the frame is over DeltaTime gives the scaled frame
        // time.
        lastFixedDelta = GetEngine().DeltaTime();
    }
    void Update() override { ++updates; }
};

TEST(FrameLoop, FixedStepsFollowTheAccumulatedFrameTime) {
    struct Case {
        double frameSeconds;
        int frames;
        int expectedSteps;
    };
    // Frames times seconds times 60 gives the steps: 40 frames of 0.025 s are 1.5 steps each, 60
    // in all. Ten of 0.007 s make 4.2, so 4 run and the rest stays saved up.
    const Case cases[] = {
        {1.0 / 60.0, 60, 60},              // one step per frame, despite rounding
        {1.0 / 30.0, 30, 60},              // two per frame
        {1.0 / 144.0, 144, 60},            // most frames have none
        {0.025, 40, 60},                   // odd frame times alternate one and two
        {0.007, 10, 4},                    // 0.07 s
        {1.0, 1, Engine::kMaxFixedSteps},  // a stall is capped
    };
    for (const Case& c : cases) {
        // A new application for each case keeps leftover time from leaking into the next one.
        TestApplication app;
        auto* counter = app.GetEngine().CreateNode("C")->AddComponent<StepCounter>();
        for (int i = 0; i < c.frames; ++i)
            app.Step(c.frameSeconds);
        EXPECT_EQ(counter->fixed, c.expectedSteps) << "frame " << c.frameSeconds;
        EXPECT_EQ(counter->updates, c.frames);
    }
}

TEST(FrameLoop, AStallDropsTheBacklogInsteadOfCatchingUp) {
    TestApplication app;
    auto* counter = app.GetEngine().CreateNode("C")->AddComponent<StepCounter>();
    // Ten seconds would be 600 steps, far more than a frame may run.
    app.Step(10.0);
    EXPECT_EQ(counter->fixed, Engine::kMaxFixedSteps);
    // One normal frame adds just one step, which shows that the backlog was dropped. Had it been
    // kept, this frame would hit the cap again.
    app.Step(1.0 / 60.0);
    EXPECT_EQ(counter->fixed, Engine::kMaxFixedSteps + 1);
    EXPECT_FLOAT_EQ(counter->lastFixedDelta, 1.0f / 60.0f);
}

TEST(FrameLoop, TimeScaleSlowsFrameTimeButNotRealTime) {
    TestApplication app;
    Engine& engine = app.GetEngine();
    auto* counter = engine.CreateNode("C")->AddComponent<StepCounter>();
    engine.SetTimeScale(0.5f);
    app.Step(0.1);
    EXPECT_NEAR(engine.DeltaTime(), 0.05, 1e-6);
    EXPECT_NEAR(engine.UnscaledDeltaTime(), 0.1, 1e-6);
    EXPECT_NEAR(engine.Time(), 0.05, 1e-9);
    EXPECT_NEAR(engine.RealTime(), 0.1, 1e-9);
    // Fixed steps follow scaled time: 0.1 s at half speed is 0.05 s, or three steps of 1/60 s.
    EXPECT_EQ(counter->fixed, 3);

    engine.SetTimeScale(0);
    app.Step(1.0);
    EXPECT_EQ(counter->fixed, 3) << "a paused game runs no fixed steps";
    // Real time goes on during the pause: 0.1 + 1.0 = 1.1.
    EXPECT_NEAR(engine.RealTime(), 1.1, 1e-9);

    // The scale is 0 at this point, and negative, NaN or infinite values must leave it there. A
    // NaN would spoil every later sum of time.
    for (float bad :
         {-1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        engine.SetTimeScale(bad);
        EXPECT_EQ(engine.TimeScale(), 0.0f);
    }
    EXPECT_EQ(engine.FrameCount(), 2u);
}

TEST(FrameLoop, PhasesRunInTheDocumentedOrder) {
    TestApplication app;
    Engine& engine = app.GetEngine();
    std::vector<std::string> order;
    struct Phases : Behaviour {
        std::vector<std::string>* order;
        void FixedUpdate() override { order->push_back("FixedUpdate"); }
        void Update() override { order->push_back("Update"); }
        void LateUpdate() override { order->push_back("LateUpdate"); }
    };
    Node* node = engine.CreateNode("N");
    node->AddComponent<Phases>()->order = &order;
    engine.AddHook(FramePhase::BeginFrame, [&] { order.push_back("BeginFrame"); });
    engine.AddHook(FramePhase::FixedStep, [&] { order.push_back("FixedStep"); });
    engine.AddHook(FramePhase::Render, [&] { order.push_back("Render"); });
    engine.AddHook(FramePhase::FrameEnd, [&] { order.push_back("FrameEnd"); });
    // The lambda needs a name because its coroutine reads the captures through the lambda object
    // after the first suspension. A temporary would be gone by then.
    auto routine = [&]() -> Routine {
        co_await NextFrame();
        order.push_back("Routine");
        co_await EndOfFrame();
        order.push_back("EndOfFrame");
    };
    node->StartRoutine(routine());
    // With no delay the call is due in the very first frame.
    engine.Calls().After(0, [&] { order.push_back("Call"); });
    engine::Tweens::Of(engine).Float(0, 1, 1, [&](float) { order.push_back("Tween"); });
    // One frame of exactly one fixed step makes each phase appear once in the list.
    app.Step(1.0 / 60.0);
    // LateUpdate comes after routines, calls and tweens, so it sees what they changed in this
    // frame.
    EXPECT_EQ(order, (std::vector<std::string>{"BeginFrame", "FixedUpdate", "FixedStep", "Update",
                                               "Routine", "Call", "Tween", "LateUpdate", "Render",
                                               "EndOfFrame", "FrameEnd"}));
}

TEST(FrameLoop, HooksCanBeRemovedFromInsideThemselves) {
    TestApplication app;
    Engine& engine = app.GetEngine();
    int runs = 0;
    engine.AddHook(FramePhase::Render, [&] { engine.Frame(); });  // refused, not recursed
    // Declared on its own line because the hook needs its own handle, which exists only after
    // AddHook has returned.
    HookHandle handle;
    handle = engine.AddHook(FramePhase::Render, [&] {
        ++runs;
        engine.RemoveHook(handle);
        // Removing and adding hooks here changes the list while the engine is going through it.
        engine.AddHook(FramePhase::Render, [] {});
    });
    app.Step();
    app.Step();
    EXPECT_EQ(runs, 1);
    // The nested Frame call must not count: two steps give two frames.
    EXPECT_EQ(engine.FrameCount(), 2u);
}

TEST(FrameLoop, ClockGoingBackwardsOrBadGivesZeroDelta) {
    struct BadClock final : Clock {
        double now = 0;
        double Now() const override { return now; }
    };
    auto clock = std::make_unique<BadClock>();
    // Ownership of the clock moves to the application, so this pointer is kept to set the time
    // later.
    BadClock* raw = clock.get();
    Application app(std::move(clock));
    Engine& engine = app.GetEngine();
    raw->now = 1;
    engine.Frame();
    EXPECT_NEAR(engine.DeltaTime(), 1, 1e-6);
    // 0.5 lies before the previous reading of 1, and NaN cannot be compared at all. Both must give
    // a zero delta, since a NaN added to the total time would stay there.
    for (double bad : {0.5, std::numeric_limits<double>::quiet_NaN()}) {
        raw->now = bad;
        engine.Frame();
        EXPECT_EQ(engine.DeltaTime(), 0.0f);
        EXPECT_TRUE(std::isfinite(engine.Time()));
    }
}

}  // namespace
}  // namespace vexor::engine
