// A remote player's avatar gliding toward the world states' positions.

#include <gtest/gtest.h>

#include <limits>

#include "AvatarFixture.h"

namespace vexor {
namespace {

using Snapshot = net::game::SnapshotManager::PlayerSnapshot;

// Moves a remote avatar by hand: SetSnapshotA gives it a target, StartLerping begins the glide at
// the engine's present time, and each Step advances the clock before it updates the avatar. The
// clock must go first, because the glide is measured on it. A glide lasts 1/30 s, which is two
// steps of 1/60 s, and the animator's Speed shows whether the avatar walks.
class RemoteAvatarTest : public testing::AvatarTest {
  protected:
    // One fixed step of the world for this avatar, a frame apart.
    void Step() {
        app.Step(kStep);
        other.PerformUpdate();
    }
    // Returns whether a glide began, which is false when the avatar already stands at the target.
    bool Target(Vec2 to) {
        other.SetSnapshotA({2, to}, 0);
        return other.StartLerping(static_cast<float>(app.GetEngine().Time()));
    }
    // The last step of a glide may fall a rounding short of 1/30 s.
    void Arrive() {
        for (int frame = 0; frame < 2 && other.IsLerping(); ++frame)
            Step();
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_FALSE(other.IsLerping());
    }
    float Speed() const { return other.GetComponent<engine::Animator>()->GetFloat("Speed"); }

    match::PlayerController& other = Spawn(2, {0, 0}, false);
};

TEST_F(RemoteAvatarTest, AGlideReachesItsTargetInAThirtiethOfASecondAndStops) {
    ASSERT_TRUE(Target({1, 2}));
    Step();
    EXPECT_NEAR(At(other).x, 0.5f, 1e-3f) << "half way after 1/60 s";
    EXPECT_EQ(Speed(), 5);
    Step();
    EXPECT_NEAR(At(other).x, 1, 1e-4f);
    EXPECT_NEAR(At(other).y, 2, 1e-4f);
    Arrive();
    EXPECT_EQ(At(other), (Vec2{1, 2})) << "exactly on the target once arrived";
    // Four idle frames keep the walk going, so a short gap between two glides does not interrupt
    // it.
    for (int frame = 0; frame < 4; ++frame) {
        Step();
        EXPECT_EQ(Speed(), 5) << "still walking after " << frame + 1 << " idle frames";
    }
    Step();
    EXPECT_EQ(Speed(), 0) << "the walk stops on the fifth idle frame";
}

TEST_F(RemoteAvatarTest, ANewTargetWhileGlidingJumpsToTheOldTargetFirst) {
    ASSERT_TRUE(Target({1, 0}));
    Step();
    ASSERT_TRUE(other.IsLerping());
    // The new snapshot alone moves the avatar from (0.5, 0) to the old target (1, 0). The next
    // glide starts there, so x stays exactly 1 while y rises.
    other.SetSnapshotA({2, {1, 1}}, 1);
    EXPECT_EQ(At(other), (Vec2{1, 0}));
    EXPECT_TRUE(other.StartLerping(static_cast<float>(app.GetEngine().Time())));
    Step();
    EXPECT_NEAR(At(other).y, 0.5f, 1e-3f);
    EXPECT_EQ(At(other).x, 1.0f);
}

TEST_F(RemoteAvatarTest, ATargetWhereTheAvatarStandsStartsNoGlide) {
    ASSERT_TRUE(Target({3, 0}));
    Step();
    Arrive();
    ASSERT_EQ(Speed(), 5);
    // A distance of 0.0005 counts as standing there: the avatar is not moved, and the walk ends
    // without the idle frames.
    EXPECT_FALSE(Target({3, 0.0005f}));
    EXPECT_EQ(Speed(), 0) << "the walk stops at once";
    Step();
    EXPECT_EQ(At(other), (Vec2{3, 0}));
}

TEST_F(RemoteAvatarTest, AGlideFacesTheBodyTowardItsTarget) {
    engine::Node& sprite = *other.GetNode().Child(0);
    ASSERT_TRUE(Target({-2, 0}));
    Step();
    EXPECT_LT(sprite.LocalScale().x, 0);
    Step();
    // If rounding has left the first glide unfinished, the new snapshot first puts the avatar on
    // (-2, 0), so the way up has no sideways part.
    ASSERT_TRUE(Target({-2, 3}));  // straight up keeps the facing
    Step();
    EXPECT_LT(sprite.LocalScale().x, 0);
    ASSERT_TRUE(Target({5, 3}));
    Step();
    EXPECT_GT(sprite.LocalScale().x, 0);
}

TEST_F(RemoteAvatarTest, APositionThatIsNoNumberIsIgnored) {
    ASSERT_TRUE(Target({1, 0}));
    other.SetSnapshotA({2, {std::numeric_limits<float>::quiet_NaN(), 0}}, 1);
    // The refused snapshot is counted and leaves both the target and the running glide as they
    // were.
    EXPECT_EQ(other.IgnoredStates(), 1u);
    Step();
    Arrive();
    EXPECT_EQ(At(other), (Vec2{1, 0})) << "the glide went on to the last good target";
}

}  // namespace
}  // namespace vexor
