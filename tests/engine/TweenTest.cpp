/*
 * Checks tweens that move a property of a node or component, or a plain float, from its current
 * value to a target over time. A test makes a tween through the Tweens object of the engine,
 * adjusts it by chained setters on the returned handle, then steps the app and compares the
 * property with the value worked out for that time. The rest deals with endings and odd input:
 * kills, loops, destroyed targets, handles that outlive their tween, and times that are NaN,
 * infinite or negative.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/anim/Tween.h"
#include "engine/scene/Application.h"
#include "engine/scene/Node.h"
#include "engine/scene/SpriteRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace vexor::engine {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Takes time as a share of the duration, from 0 to 1. Half way from 0 to 10 gives 10 * 0.5 * 0.5 =
// 2.5, which differs from the linear 5 and so shows that the ease was used.
float EaseQuadIn(float from, float to, float time) {
    return from + (to - from) * time * time;
}
// Returns NaN for any input, to show that a bad ease cannot reach the target's position.
float EaseBroken(float, float, float) {
    return std::numeric_limits<float>::quiet_NaN();
}

class TweenTest : public ::testing::Test {
  protected:
    TestApplication app;
    Engine& engine = app.GetEngine();
    Tweens& tweens = engine::Tweens::Of(engine);
    Node* node = engine.CreateNode("N");
};

TEST_F(TweenTest, MovesAlongTheEaseAndCompletesOnce) {
    int completions = 0;
    tweens.LocalMove(*node, {10, 0, 0}, 1.0).SetEase(EaseQuadIn).OnComplete([&] { ++completions; });
    app.Step(0.5);
    EXPECT_NEAR(node->LocalPosition().x, 2.5f, 1e-4f);
    app.Step(0.5);
    EXPECT_FLOAT_EQ(node->LocalPosition().x, 10);
    EXPECT_EQ(completions, 1);
    // One more step after the end, to catch a second completion.
    app.Step(0.5);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(tweens.Count(), 0u);
}

TEST_F(TweenTest, StartValueIsReadWhenTheDelayEnds) {
    tweens.AnchorMove(*node, {0, 0}, 0.5).SetDelay(0.25);
    app.Step(0.125);
    // A tween that read its start when it was made would miss this value. From here it covers the
    // 600 units in 0.5 seconds, so 0.25 seconds after the delay it stands at -300.
    node->SetAnchoredPosition({0, -600});  // set after the tween was made
    app.Step(0.125);                       // delay over: starts from (0, -600)
    EXPECT_EQ(node->AnchoredPosition(), (Vec2{0, -600}));
    app.Step(0.25);
    EXPECT_NEAR(node->AnchoredPosition().y, -300, 1e-3f);
    app.Step(0.25);
    EXPECT_EQ(node->AnchoredPosition(), (Vec2{0, 0}));
}

TEST_F(TweenTest, EveryKindWritesItsProperty) {
    auto* image = node->AddComponent<Image>();
    auto* text = node->AddComponent<Text>();
    auto* sprite = node->AddComponent<SpriteRenderer>();
    float plain = 0;
    const Color red{1, 0, 0, 1};
    tweens.Move(*node, {4, 4, 0}, 1);
    tweens.Scale(*node, {2, 2, 2}, 1);
    tweens.Fade(*image, 0, 1);
    tweens.Fade(*text, 0, 1);
    tweens.Fade(*sprite, 0, 1);
    // Runs on the same text as the fade above, and both write alpha: the fade aims at 0, the
    // colour at 1. The last check expects red with full alpha, so the order of these two calls
    // matters.
    tweens.Colour(*text, red, 1);
    tweens.Fill(*image, 0, 1);
    tweens.Float(10, 20, 1, [&](float v) { plain = v; });
    app.Step(0.5);
    EXPECT_NEAR(node->WorldPosition().x, 2, 1e-4f);
    EXPECT_NEAR(node->LocalScale().z, 1.5f, 1e-4f);
    EXPECT_NEAR(image->color.a, 0.5f, 1e-4f);
    EXPECT_NEAR(sprite->color.a, 0.5f, 1e-4f);
    EXPECT_NEAR(image->fillAmount, 0.5f, 1e-4f);
    EXPECT_NEAR(text->color.g, 0.5f, 1e-4f);
    EXPECT_NEAR(plain, 15, 1e-4f);
    app.Step(0.5);
    EXPECT_EQ(text->color, red);  // the colour tween, made last, wins alpha too
    EXPECT_EQ(sprite->color.a, 0.0f);
    // With no duration, the first step brings the target value, however short that step is.
    tweens.Colour(*image, red, 0);
    tweens.Colour(*sprite, red, 0);
    app.Step(0.01);
    EXPECT_EQ(image->color, red);
    EXPECT_EQ(sprite->color, red);
}

TEST_F(TweenTest, RotationTakesTheShorterWay) {
    node->SetLocalRotation({0, 0, 350});
    tweens.Rotate(*node, {0, 0, 10}, 1);
    app.Step(0.5);
    // From 350 to 10 the short way is 20 degrees forwards, through 360, and half of it is 10.
    // Plain interpolation would give 180 here.
    EXPECT_NEAR(node->LocalRotation().z, 360, 1e-3f);
    app.Step(0.5);
    // Compares modulo a full turn, so 370 and 10 both pass as the final angle.
    EXPECT_NEAR(std::remainder(node->LocalRotation().z - 10, 360.0f), 0, 1e-3f);
}

TEST_F(TweenTest, KillByTargetOptionallyCompletes) {
    Node* other = engine.CreateNode("Other");
    int completions = 0;
    tweens.LocalMove(*node, {10, 0, 0}, 1).OnComplete([&] { ++completions; });
    tweens.Scale(*node, {3, 3, 3}, 1);
    tweens.LocalMove(*other, {10, 0, 0}, 1);
    // Both tweens of the node are counted and completed inside the call, with no step before it:
    // the position jumps to its end value and the callback runs.
    EXPECT_EQ(tweens.Kill(*node, true), 2);
    EXPECT_EQ(node->LocalPosition().x, 10);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(tweens.IsTweening(*node));
    EXPECT_TRUE(tweens.IsTweening(*other));
    EXPECT_EQ(tweens.Kill(*other), 1);
    app.Step(0.5);
    // Killed without completing, so the node stays where it was, and the step shows that nothing
    // moves it later.
    EXPECT_EQ(other->LocalPosition().x, 0);
}

TEST_F(TweenTest, HandleSettersAreHarmlessOnceTheTweenEnded) {
    TweenHandle handle = tweens.Fill(*node->AddComponent<Image>(), 0, 0.1);
    EXPECT_TRUE(handle.IsActive());
    app.Step(0.2);
    EXPECT_FALSE(handle.IsActive());
    // The handle refers to a tween that has ended. The setters must still chain, and neither the
    // new callback nor Kill(true) may run anything.
    handle.SetEase(EaseQuadIn).SetDelay(1).OnComplete([] { FAIL(); }).Kill(true);
    EXPECT_FALSE(TweenHandle().IsActive());
}

TEST_F(TweenTest, LoopsRestartOrYoyoAndCountToTheEnd) {
    float value = 0;
    int completions = 0;
    tweens.Float(0, 1, 1, [&](float v) { value = v; }).SetLoops(3, LoopType::Yoyo).OnComplete([&] {
        ++completions;
    });
    // The first loop takes 1.0; the other 0.25 leads back from 1 to 0.75.
    app.Step(1.25);  // second loop, going back
    EXPECT_NEAR(value, 0.75f, 1e-4f);
    // The total is 2.75: two full loops and 0.75 of the third, which rises again. The same value
    // as before, but on the way up.
    app.Step(1.5);  // third loop, forwards again
    EXPECT_NEAR(value, 0.75f, 1e-4f);
    app.Step(0.5);
    // An odd number of yoyo loops ends at the target; an even number would end at the start.
    EXPECT_FLOAT_EQ(value, 1);
    EXPECT_EQ(completions, 1);

    TweenHandle endless = tweens.Float(0, 1, 1, [&](float v) { value = v; }).SetLoops(-1);
    // Whole loops have to be taken off by arithmetic, since going through a billion of them one by
    // one would stall the frame. Half a loop remains, hence 0.5.
    app.Step(1e9 + 0.5);  // a huge frame: counted, not stepped
    EXPECT_NEAR(value, 0.5f, 1e-3f);
    EXPECT_TRUE(endless.IsActive());
    endless.Kill();
}

TEST_F(TweenTest, DestroyedTargetsEndTheirTweensSilently) {
    auto* image = node->AddComponent<Image>();
    int completions = 0;
    tweens.Fade(*image, 0, 1).OnComplete([&] { ++completions; });
    TweenHandle move = tweens.LocalMove(*node, {1, 1, 1}, 1);
    node->Destroy();
    app.Step(0.1);
    // Longer than both tweens, so a completion that was still pending would show up here.
    app.Step(2);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(tweens.Count(), 0u);
    move.Kill(true);  // must not touch the freed node
}

TEST_F(TweenTest, ValuesStayFiniteForAnyTimes) {
    struct Case {
        double duration;
        double delay;
        double frame;
    };
    const Case cases[] = {
        {0, 0, 0.1},  {-1, 0, 0.1},   {kNaN, 0, 0.1},  {kInf, 0, 0.1}, {1, kNaN, 0.1},
        {1, -5, 0.1}, {1, kInf, 0.1}, {1e-30, 0, 0.1}, {1, 0, 1e300},  {1e300, 0, 1},
    };
    for (const Case& c : cases) {
        // Each case gets its own app, so a frame of 1e300 seconds cannot spoil the clock of the
        // cases after it.
        TestApplication local;
        Node* target = local.GetEngine().CreateNode("T");
        target->SetLocalPosition({1, 1, 1});
        Tweens::Of(local.GetEngine())
            .LocalMove(*target, {5, 5, 5}, c.duration)
            .SetDelay(c.delay)
            .SetEase(EaseBroken);
        local.Step(c.frame);
        // A second step covers what the first leaves open, such as a tween that reads its start in
        // one frame and goes on in the next.
        local.Step(c.frame);
        EXPECT_TRUE(IsFinite(target->LocalPosition()))
            << c.duration << " " << c.delay << " " << c.frame;
    }
}

TEST_F(TweenTest, LinearEaseClampsTime) {
    const float times[] = {-1, 0, 0.5f, 1, 2, std::numeric_limits<float>::quiet_NaN()};
    // Times below 0 give the start and those above 1 the end. NaN counts as finished and gives the
    // end too, so a bad time does not spread into the value.
    const float expected[] = {0, 0, 5, 10, 10, 10};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(EaseLinear(0, 10, times[i]), expected[i]);
}

TEST_F(TweenTest, RealtimeTweensIgnoreTheTimeScaleAndSnappingRounds) {
    // Stops the game clock, so any movement has to come from real time. After 0.33 of 1 second the
    // value is 3.3, which snapping rounds to 3.
    engine.SetTimeScale(0);
    tweens.LocalMove(*node, {10, 10, 0}, 1).SetRealtime().SetSnapping();
    app.Step(0.33);
    EXPECT_EQ(node->LocalPosition(), (Vec3{3, 3, 0}));
}

}  // namespace
}  // namespace vexor::engine
