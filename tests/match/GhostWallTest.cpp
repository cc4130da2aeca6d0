// The local player dying on the station: against the server's very walls in
// the physics, the living avatar is stopped by the armory's south wall and
// its ghost walks on through it, as the server moves ghosts.

#include <gtest/gtest.h>

#include "StationWorldFixture.h"

namespace vexor {
namespace {

class GhostWallTest : public testing::StationWorldTest {
  protected:
    // North of the armory's south wall (y -7.25 .. -6.75), open floor on
    // both sides of it.
    static constexpr Vec2 kStart{-27, -5};
    static constexpr float kWallTop = -6.75f;
    static constexpr float kWallBottom = -7.25f;

    // The server confirms every input where the prediction put the avatar,
    // so the prediction never waits at its tolerance.
    void Confirm(const match::PlayerController& me) {
        const Vec2 at = At(me);
        const testing::Bytes state = testing::Finish([&](auto& fbb) {
            const auto entry =
                UDPPackets::CreatePlayerState(fbb, 1, at.x, at.y, me.ClientPredictionID());
            return UDPPackets::CreateWorldState(fbb, fbb.CreateVector(&entry, 1));
        });
        world->OnWorldState(0, state);
    }
    // A second of the stick held south.
    float WalkSouth(match::PlayerController& me) {
        me.SetSpawnPosition(kStart);
        for (int n = 0; n < 60; ++n) {
            FixedStep({0, -1});
            Confirm(me);
        }
        return At(me).y;
    }
};

TEST_F(GhostWallTest, AGhostCrossesTheWallThatStopsTheLiving) {
    Join({1, 2});
    match::PlayerController& me = Avatar(1);
    ASSERT_EQ(world->CurrentPlayer(), &me);

    const float living = WalkSouth(me);
    EXPECT_LT(living, kStart.y - 0.5f) << "the avatar walked";
    EXPECT_GT(living, kWallTop) << "the living stop at the wall";
    EXPECT_EQ(me.Corrections(), 0u);

    Kill(2, 1, At(me));
    ASSERT_FALSE(me.IsAlive());
    ASSERT_TRUE(world->IsLocalPlayerDead());
    const float ghost = WalkSouth(me);
    EXPECT_LT(ghost, kWallBottom - 1) << "the ghost walked through the wall";
    EXPECT_NEAR(ghost, kStart.y - kSpeed, 0.1f) << "at full speed, nothing in its way";
    EXPECT_EQ(me.Corrections(), 0u);
}

}  // namespace
}  // namespace vexor
