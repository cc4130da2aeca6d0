/*
 * Moves an animation state machine by chosen amounts of time and checks which events fire, which
 * state is current and how far it has played. The fixture puts an Animator with a small controller
 * on a node and records event names in order. Calling Advance directly keeps the time exact, while
 * one test uses application frames to show that the component also advances by itself. The last
 * test parses controllers from JSON and expects bad ones to be refused with a message.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/scene/Application.h"
#include "engine/scene/Node.h"

namespace vexor::engine {
namespace {

// Gives one state for each kind of playback the tests need: looping with events, playing once,
// looping without events, and zero length.
AnimatorController Controller() {
    AnimatorController controller;
    controller.states = {
        {"Idle", 1.0f, true, 1, {{0.0f, "IdleStart"}, {0.5f, "IdleHalf"}}},
        {"Fill", 0.5f, false, 1, {{0.5f, "Filled"}}},
        {"Walk", 0.5f, true, 1, {}},
        {"Blink", 0.0f, false, 1, {{0.0f, "Blinked"}}},
    };
    controller.defaultState = "Idle";
    // Walk and Idle switch on opposite sides of 0.1. The transition with the empty source starts
    // Fill on a trigger. Fill returns to Idle without a condition, so only its exit time holds it
    // back.
    controller.transitions = {
        {"Idle", "Walk", {{"Speed", ConditionMode::Greater, 0.1f}}, false, 1},
        {"Walk", "Idle", {{"Speed", ConditionMode::Less, 0.1f}}, false, 1},
        {"", "Fill", {{"fill", ConditionMode::Trigger, 0}}, false, 1},
        {"Fill", "Idle", {}, true, 1},
    };
    return controller;
}

class AnimatorTest : public ::testing::Test {
  protected:
    AnimatorTest() {
        animator = app.GetEngine().CreateNode("A")->AddComponent<Animator>();
        // Setting the controller fires nothing yet. The event at time 0 waits for the first
        // Advance, which is why a listener added afterwards still receives IdleStart.
        animator->SetController(Controller());
        animator->onEvent.Add([this](std::string_view name) { events.emplace_back(name); });
    }

    TestApplication app;
    // The node owns the component, so the test never deletes it.
    Animator* animator;
    std::vector<std::string> events;
};

TEST_F(AnimatorTest, EventsFireWhenPlaybackPassesThemOncePerLoop) {
    animator->Advance(0.25f);
    EXPECT_EQ(events, (std::vector<std::string>{"IdleStart"}));
    // This step ends exactly on 0.5, and the event there belongs to it. The next step starts from
    // 0.5 and must not fire it again.
    animator->Advance(0.25f);
    EXPECT_EQ(events.back(), "IdleHalf");
    animator->Advance(0.25f);
    EXPECT_EQ(events.size(), 2u);
    animator->Advance(0.5f);  // wraps: the new loop's start fires
    EXPECT_EQ(events.back(), "IdleStart");
    // Normalized time keeps counting whole loops: 0.25 + 0.25 + 0.25 + 0.5 over a length of 1
    // gives 1.25.
    EXPECT_NEAR(animator->CurrentState().normalizedTime, 1.25f, 1e-5f);
    events.clear();
    animator->Advance(1000.5f);  // many loops: each event once, not a thousand times
    EXPECT_LE(events.size(), 3u);
    EXPECT_EQ(animator->CurrentState().name, "Idle");
}

TEST_F(AnimatorTest, PlayRestartsAndSpeedScalesTime) {
    ASSERT_TRUE(animator->Play("Fill"));
    animator->speed = 2;
    // 0.125 s at speed 2 is 0.25 s, half of the 0.5 s clip. The same step again reaches the end,
    // where the event fires and normalized time is 1.
    animator->Advance(0.125f);
    EXPECT_NEAR(animator->CurrentState().normalizedTime, 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(animator->CurrentState().length, 0.5f);
    animator->Advance(0.125f);
    EXPECT_EQ(events, (std::vector<std::string>{"Filled"}));
    EXPECT_FLOAT_EQ(animator->CurrentState().normalizedTime, 1);

    animator->speed = -1;  // holds playback
    // The second argument is the normalized start. With a negative speed the position must neither
    // move on nor run backwards from 0.5.
    ASSERT_TRUE(animator->Play("Fill", 0.5f));
    animator->Advance(1);
    EXPECT_NEAR(animator->CurrentState().normalizedTime, 0.5f, 1e-5f);
    animator->speed = 1;
    // Speed is positive again, so the position stays only if these steps are ignored. Adding
    // either one would leave the time non-finite for good.
    animator->Advance(std::numeric_limits<float>::quiet_NaN());
    animator->Advance(std::numeric_limits<float>::infinity());
    EXPECT_NEAR(animator->CurrentState().normalizedTime, 0.5f, 1e-5f);

    // An unknown name is reported by the return value and leaves the playing state alone.
    EXPECT_FALSE(animator->Play("Missing"));
    EXPECT_EQ(animator->CurrentState().name, "Fill");
}

TEST_F(AnimatorTest, ZeroLengthStatesFireTheirEventsOnce) {
    // With length 0 there is nothing to divide the time by, so the state counts as finished at 1.
    // The second Advance checks that being finished does not fire the event again.
    animator->Play("Blink");
    animator->Advance(0.1f);
    animator->Advance(0.1f);
    EXPECT_EQ(events, (std::vector<std::string>{"Blinked"}));
    EXPECT_FLOAT_EQ(animator->CurrentState().normalizedTime, 1);
}

TEST_F(AnimatorTest, ParametersDriveTransitionsAndTriggersAreConsumed) {
    animator->SetFloat("Speed", 5);
    animator->Advance(0.1f);
    EXPECT_EQ(animator->CurrentState().name, "Walk");
    animator->SetFloat("Speed", 0);
    animator->Advance(0.1f);
    EXPECT_EQ(animator->CurrentState().name, "Idle");

    animator->SetTrigger("fill");
    animator->Advance(0.1f);
    EXPECT_EQ(animator->CurrentState().name, "Fill");
    // Taking the transition uses the trigger up; if it stayed set, it could start Fill again
    // later.
    EXPECT_FALSE(animator->IsTriggerSet("fill"));
    animator->Advance(0.5f);
    EXPECT_EQ(animator->CurrentState().name, "Fill");  // exit time reached only now
    // The exit is taken by the Advance after the one that reached the end, so the finished state
    // is visible for one step.
    animator->Advance(0.1f);
    EXPECT_EQ(animator->CurrentState().name, "Idle");

    animator->SetBool("dead", true);
    // Rebind throws away parameter values, so the flag set just before reads false.
    animator->Rebind();
    EXPECT_FALSE(animator->GetBool("dead"));
    EXPECT_EQ(animator->GetFloat("Speed"), 0);
}

TEST_F(AnimatorTest, AListenerMayPlayAnotherStateFromAnEvent) {
    animator->onEvent.Add([this](std::string_view name) {
        if (name == "IdleStart")
            animator->Play("Walk");
    });
    // A single step covers both Idle events. Once the first one has switched to Walk, the
    // remaining events of the state left behind must not fire.
    animator->Advance(0.75f);
    EXPECT_EQ(events, (std::vector<std::string>{"IdleStart"}));  // IdleHalf skipped
    EXPECT_EQ(animator->CurrentState().name, "Walk");
}

TEST_F(AnimatorTest, RunsOnFrameTimeAsAComponent) {
    // Two frames of 0.3 s make 0.6 s: the first passes 0 and the second passes 0.5.
    app.Step(0.3);
    app.Step(0.3);
    EXPECT_EQ(events, (std::vector<std::string>{"IdleStart", "IdleHalf"}));
}

TEST(AnimatorControllerJson, ReadsClipsAndRejectsBadOnes) {
    const auto good = AnimatorController::FromJson(R"({
        "default": "Idle",
        "states": [{"name": "Idle", "length": 1, "loop": true,
                    "events": [{"time": 0.5, "name": "Step"}]},
                   {"name": "Death", "length": 0.8}],
        "transitions": [{"from": "Idle", "to": "Death",
                         "conditions": [{"parameter": "dead", "mode": "if"}]}]})");
    ASSERT_TRUE(good) << good.error();
    EXPECT_EQ(good.value().states.size(), 2u);
    EXPECT_EQ(good.value().states[0].events[0].name, "Step");
    // The text does not mention an exit time, so this checks the default.
    EXPECT_FALSE(good.value().transitions[0].hasExitTime);

    // The failures range from broken syntax and wrong types to names that do not fit together.
    // State names must be unique and known because the default and the transitions refer to states
    // by name.
    const char* bad[] = {
        "",
        "[]",
        R"({"states": 3})",
        R"({"states": [{"length": 1}]})",
        R"({"states": [{"name": "A", "length": -1}]})",
        R"({"states": [{"name": "A"}, {"name": "A"}]})",
        R"({"states": [{"name": "A", "events": [{"time": "x", "name": "e"}]}]})",
        R"({"default": "B", "states": [{"name": "A"}]})",
        R"({"states": [{"name": "A"}], "transitions": [{"to": "B"}]})",
        R"({"states": [{"name": "A"}], "transitions": [{"to": "A",
            "conditions": [{"parameter": "p", "mode": "sometimes"}]}]})",
    };
    for (const char* json : bad) {
        const auto result = AnimatorController::FromJson(json);
        EXPECT_FALSE(result) << json;
        EXPECT_FALSE(result.error().empty());
    }
}

}  // namespace
}  // namespace vexor::engine
