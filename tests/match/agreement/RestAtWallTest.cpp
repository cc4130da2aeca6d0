// The local avatar pressed into a corner and left idle stays exactly where
// the server leaves it, so the moves after the rest agree to the bit as well.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "StationWorldFixture.h"
#include "server/game/StationMovement.h"

namespace vexor {
namespace {

class RestAtWallTest : public testing::StationWorldTest {
  protected:
    // At a vent in the east wing; walking north-east from it ends in a
    // corner where Box2D, stepped at rest, still pushes the avatar about.
    static constexpr Vec2 kStart{21.5f, 4.5f};
    static constexpr Vec2 kIntoCorner{0.7f, 0.7f};
    static constexpr int kLatencySteps = 4;  // server to client

    void SetUp() override {
        StationWorldTest::SetUp();
        std::string error;
        server = server::game::StationMovement::Create(map, error);
        ASSERT_TRUE(server) << error;
    }

    // One fixed step of the world with the stick held; the server moves the
    // avatar by each input the client took and answers after the latency.
    void Step(match::PlayerController& me, Vec2 stick) {
        const std::uint32_t before = me.ClientPredictionID();
        FixedStep(stick);
        if (me.ClientPredictionID() != before) {
            serverAt = server->Step(1, stick * kSpeed);
            predicted.push_back(At(me));
            moved.push_back(serverAt);
        }
        toClient.push_back(State(me.ClientPredictionID(), serverAt));
        if (toClient.size() > kLatencySteps) {
            world->OnWorldState(0, toClient.front());
            toClient.pop_front();
        }
    }
    static testing::Bytes State(std::uint32_t applied, Vec2 at) {
        return testing::Finish([&](auto& fbb) {
            const auto entry = UDPPackets::CreatePlayerState(fbb, 1, at.x, at.y, applied);
            return UDPPackets::CreateWorldState(fbb, fbb.CreateVector(&entry, 1));
        });
    }

    std::unique_ptr<server::game::StationMovement> server;
    Vec2 serverAt = kStart;
    std::vector<Vec2> predicted;  // after each input, on either side
    std::vector<Vec2> moved;
    std::deque<testing::Bytes> toClient;
};

TEST_F(RestAtWallTest, AnIdleAvatarAgainstAWallStaysWhereTheServerKeepsIt) {
    Join({1, 2});
    match::PlayerController& me = Avatar(1);
    ASSERT_EQ(world->CurrentPlayer(), &me);
    me.SetSpawnPosition(kStart);
    server->Place(1, kStart);
    match::PlayerController& other = Avatar(2);
    const Vec2 otherAt = At(other);

    for (int n = 0; n < 300; ++n)
        Step(me, kIntoCorner);
    const Vec2 pressed = At(me);
    ASSERT_GT(pressed.x, kStart.x + 5) << "walked";
    ASSERT_EQ(pressed, serverAt);
    ASSERT_EQ(me.Corrections(), 0u);
    for (int n = 0; n < 90; ++n)
        Step(me, {});
    EXPECT_EQ(At(me), pressed) << "at rest the corner does not push the avatar out";
    EXPECT_EQ(At(other), otherAt) << "a remote avatar without states stays put";

    for (int n = 0; n < 20; ++n)
        Step(me, kIntoCorner);
    for (int n = 0; n < 30; ++n)
        Step(me, {-1, 0.5f});  // sliding along the wall, away from the corner
    for (int n = 0; n < 2 * kLatencySteps; ++n)
        Step(me, {});
    ASSERT_EQ(predicted.size(), 350u);
    for (std::size_t i = 0; i < predicted.size(); ++i)
        EXPECT_EQ(predicted[i], moved[i]) << "input " << i;
    EXPECT_LT(At(me).x, pressed.x - 1) << "the avatar slid along the wall";
    EXPECT_EQ(At(me), serverAt);
    EXPECT_EQ(me.Corrections(), 0u);
}

}  // namespace
}  // namespace vexor
