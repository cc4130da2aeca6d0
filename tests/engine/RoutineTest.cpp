/*
 * Checks coroutines that nodes and components own and the engine resumes frame by frame. A test
 * starts a routine, which runs at once up to its first wait, then steps the app by hand and
 * compares the log or the recorded frame numbers with what that many frames should give. Time
 * moves on through app.Step() alone, so the results do not depend on the speed of the machine. The
 * later tests cover the ways a routine can end early: a stop by handle, an owner that is
 * deactivated or destroyed, and an exception.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/Log.h"
#include "engine/scene/Application.h"
#include "engine/scene/Node.h"

namespace vexor::engine {
namespace {

// The order of the members matters: they are destroyed in reverse, so app goes down while log
// still exists, and a Guard in a routine that is still suspended can write to it.
class RoutineTest : public ::testing::Test {
  protected:
    std::vector<std::string> log;  // outlives routines released at shutdown
    TestApplication app;
    Engine& engine = app.GetEngine();
    Node* owner = engine.CreateNode("Owner");

    // Frames of 0.125 s, exact in binary so that due times land on frames.
    void StepFrames(int frames) {
        for (int i = 0; i < frames; ++i)
            app.Step(0.125);
    }
};

TEST_F(RoutineTest, RunsToTheFirstWaitWhenStarted) {
    // The lambda needs a name that outlives the routine. Captures of a lambda coroutine live in
    // the closure object, not in the coroutine frame, so a temporary closure would be gone when
    // the body resumes after its first wait.
    auto routine = [&]() -> Routine {
        log.push_back("begin");
        co_await NextFrame();
        log.push_back("next");
    };
    RoutineHandle handle = owner->StartRoutine(routine());
    EXPECT_EQ(log, (std::vector<std::string>{"begin"}));
    EXPECT_TRUE(engine.Routines().IsRunning(handle));
    app.Step();
    EXPECT_EQ(log.back(), "next");
    EXPECT_FALSE(engine.Routines().IsRunning(handle));
}

TEST_F(RoutineTest, EachWaitKindResumesAtItsFrame) {
    bool flag = false;
    std::vector<std::uint64_t> resumedAt;
    auto mark = [&] { resumedAt.push_back(engine.FrameCount()); };
    auto routine = [&]() -> Routine {
        // Frames end at 0.125, 0.25 and 0.375, so 0.3 is first passed at frame 3, and the wait is
        // not cut short at frame 2.
        co_await Wait(0.3);  // time 0.375 at frame 3
        mark();
        // Starts at frame 3. Two frames of 0.125 make 0.25 real seconds, hence frame 5, while the
        // game clock, at half speed, has moved by just 0.125.
        co_await WaitRealtime(0.25);  // two frames, though game time runs at half speed
        mark();
        // The flag is still false in frames 6 and 7 and is set before frame 8, which is the frame
        // that resumes the routine.
        co_await WaitUntil([&] { return flag; });
        mark();
        co_await NextFrame();
        mark();
        co_await Wait(0);  // still a frame
        mark();
    };
    owner->StartRoutine(routine());
    StepFrames(3);
    EXPECT_EQ(resumedAt, (std::vector<std::uint64_t>{3}));
    engine.SetTimeScale(0.5f);
    StepFrames(2);
    EXPECT_EQ(resumedAt, (std::vector<std::uint64_t>{3, 5}));
    StepFrames(2);
    flag = true;
    StepFrames(1);
    EXPECT_EQ(resumedAt, (std::vector<std::uint64_t>{3, 5, 8}));
    StepFrames(2);
    EXPECT_EQ(resumedAt, (std::vector<std::uint64_t>{3, 5, 8, 9, 10}));
}

TEST_F(RoutineTest, EndOfFrameResumesInTheSameFrameAfterLateUpdate) {
    struct Late : Behaviour {
        std::vector<std::string>* log;
        void LateUpdate() override { log->push_back("late"); }
    };
    // The pointer has to be set before the first Step, since LateUpdate uses it without a check.
    owner->AddComponent<Late>()->log = &log;
    auto routine = [&]() -> Routine {
        co_await EndOfFrame();
        log.push_back("eof1");
        co_await EndOfFrame();  // from the end-of-frame pass: the next frame's end
        log.push_back("eof2");
    };
    owner->StartRoutine(routine());
    app.Step();
    EXPECT_EQ(log, (std::vector<std::string>{"late", "eof1"}));
    app.Step();
    EXPECT_EQ(log, (std::vector<std::string>{"late", "eof1", "late", "eof2"}));
}

TEST_F(RoutineTest, NestedRoutinesRunToTheirEndBeforeTheParentGoesOn) {
    // The name is taken by value so that it is copied into the coroutine frame. A reference to the
    // temporary string made from "a" would dangle once the routine has suspended.
    auto inner = [&](std::string name) -> Routine {
        log.push_back(name + " start");
        co_await NextFrame();
        log.push_back(name + " end");
    };
    auto instant = [&]() -> Routine {
        // Ends without a wait, so it costs no frame: the single step below finishes "a", runs this
        // one and brings "b" to its first wait.
        log.push_back("instant");
        co_return;
    };
    auto outer = [&]() -> Routine {
        co_await inner("a");
        co_await instant();
        co_await inner("b");
        log.push_back("outer end");
    };
    RoutineHandle handle = owner->StartRoutine(outer());
    EXPECT_EQ(log, (std::vector<std::string>{"a start"}));
    app.Step();
    EXPECT_EQ(log, (std::vector<std::string>{"a start", "a end", "instant", "b start"}));
    app.Step();
    EXPECT_EQ(log.back(), "outer end");
    EXPECT_FALSE(engine.Routines().IsRunning(handle));
}

// Locals of a stopped routine are destroyed, nested frames included.
struct Guard {
    std::vector<std::string>* log;
    std::string name;
    ~Guard() { log->push_back(name + " released"); }
};

TEST_F(RoutineTest, StoppingByHandleReleasesTheWholeChain) {
    auto inner = [&]() -> Routine {
        // Lives in the nested coroutine's frame, so its destructor reports when that frame is
        // destroyed. The log expects inner before outer, the order in which nested calls would
        // unwind.
        Guard guard{&log, "inner"};
        co_await Wait(10);
        log.push_back("inner resumed");
    };
    auto outer = [&]() -> Routine {
        Guard guard{&log, "outer"};
        co_await inner();
        log.push_back("outer resumed");
    };
    RoutineHandle handle = owner->StartRoutine(outer());
    app.Step();
    owner->StopRoutine(handle);
    EXPECT_EQ(log, (std::vector<std::string>{"inner released", "outer released"}));
    EXPECT_FALSE(engine.Routines().IsRunning(handle));
    owner->StopRoutine(handle);  // again: nothing
    // Goes well past the 10 seconds the inner wait asked for. A routine still queued would resume
    // here and add a third line.
    app.Step(20);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(RoutineTest, OwnerEndingStopsItsRoutines) {
    struct Holder : Behaviour {};
    // Does not end by itself, so a "released" line can come only from an outside stop.
    auto forever = [&](std::string name) -> Routine {
        Guard guard{&log, name};
        for (;;)
            co_await NextFrame();
    };
    Node* child = owner->CreateChild("Child");
    auto* disabled = owner->AddComponent<Holder>();
    owner->StartRoutine(forever("node"));
    child->StartRoutine(forever("child"));
    disabled->StartRoutine(forever("component"));
    disabled->SetEnabled(false);  // disabling alone keeps it
    app.Step();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(engine.Routines().Count(), 3u);

    owner->SetActive(false);  // deactivation of an ancestor ends all three
    EXPECT_EQ(engine.Routines().Count(), 0u);
    EXPECT_EQ(log.size(), 3u);
    // An inactive node refuses the start and returns a handle that tests false.
    EXPECT_FALSE(owner->StartRoutine(forever("refused")));
    // Drops the three earlier releases, so that the last check sees just the one from component2.
    log.clear();

    owner->SetActive(true);
    auto* component = owner->AddComponent<Holder>();
    component->StartRoutine(forever("component2"));
    component->Destroy();
    app.Step();
    EXPECT_EQ(log, (std::vector<std::string>{"component2 released"}));
}

TEST_F(RoutineTest, ARoutineMayStopOrDeactivateItsOwnOwner) {
    // Captured by reference and filled in only when StartRoutine returns. The routine has to wait
    // once before it reads the handle, because its first stretch runs inside StartRoutine, when
    // the handle is still empty.
    RoutineHandle self;
    auto stopsItself = [&]() -> Routine {
        co_await NextFrame();
        owner->StopRoutine(self);
        log.push_back("after stop");  // runs on until the next wait
        co_await NextFrame();
        log.push_back("never");
    };
    self = owner->StartRoutine(stopsItself());
    auto deactivates = [&]() -> Routine {
        co_await NextFrame();
        // Ends the very routine that is running. As with the stop above, the effect shows at the
        // next wait, from which the body does not come back.
        owner->SetActive(false);
        co_await NextFrame();
        log.push_back("never either");
    };
    owner->StartRoutine(deactivates());
    app.Step();
    // The second step gives both routines the chance to resume wrongly and log their last lines.
    app.Step();
    EXPECT_EQ(log, (std::vector<std::string>{"after stop"}));
    EXPECT_EQ(engine.Routines().Count(), 0u);
}

TEST_F(RoutineTest, AnExceptionEndsTheRoutineWithALog) {
    std::vector<std::string> errors;
    Log::SetSink([&](LogLevel level, std::string_view, std::string_view line) {
        if (level == LogLevel::Error)
            errors.emplace_back(line);
    });
    auto failing = [&]() -> Routine {
        // Puts the throw into a resume during Step, not into the StartRoutine call.
        co_await NextFrame();
        throw std::runtime_error("boom");
    };
    auto outer = [&]() -> Routine {
        // The exception ends the parent as well: its next line does not run, one error is logged
        // for the whole chain, and no routine stays counted.
        co_await failing();
        log.push_back("outer resumed");
    };
    owner->StartRoutine(outer());
    app.Step();
    // The sink is shared by the whole process and refers to the local errors, so it is reset
    // before any assertion can leave the test.
    Log::SetSink(nullptr);
    EXPECT_TRUE(log.empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("boom"), std::string::npos);
    EXPECT_EQ(engine.Routines().Count(), 0u);
}

TEST_F(RoutineTest, WaitsWithBadDurationsLastOneFrame) {
    int resumed = 0;
    auto routine = [&]() -> Routine {
        // Checking the count after each step catches both mistakes: a wait of no length would run
        // the loop through at once, and one on NaN or infinity might not end.
        for (double bad : {-5.0, std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity()}) {
            co_await Wait(bad);
            ++resumed;
        }
    };
    owner->StartRoutine(routine());
    for (int i = 1; i <= 3; ++i) {
        app.Step();
        EXPECT_EQ(resumed, i);
    }
}

}  // namespace
}  // namespace vexor::engine
