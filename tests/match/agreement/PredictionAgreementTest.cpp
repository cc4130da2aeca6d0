// The local avatar's prediction and the server's authoritative movement,
// fed the same inputs on the same map over a lossless link with latency,
// must agree to the bit: the player is never corrected.

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AvatarFixture.h"
#include "content/StationPhysics.h"
#include "server/game/InputQueue.h"
#include "server/game/StationMovement.h"

namespace vexor {
namespace {

using testing::SentInputs;
using testing::ServerState;

// A stretch of the walk: the stick held for a number of fixed steps.
struct Leg {
    Vec2 stick;
    int steps;
};

// The shipped lobby is 18 x 14 units: at speed 5 these legs run into its
// walls and blockers, slide along them, wedge into corners and rest there.
const std::vector<Leg> kWalk{
    {{1, 0}, 200},  {{0, 0}, 30},    {{1, 1}, 150},       {{-1, 0}, 90},       {{0, -1}, 260},
    {{0, 0}, 10},   {{-1, -1}, 200}, {{0.3f, 0.9f}, 120}, {{-0.6f, 0.2f}, 80}, {{0, 0}, 45},
    {{1, -1}, 240}, {{-1, 1}, 40},   {{0, 0}, 5},         {{0.01f, 1}, 60},
};

class PredictionAgreementTest : public testing::AvatarTest {
  protected:
    static constexpr float kRoomSpeed = 5;
    static constexpr int kLatencySteps = 4;  // each way

    PredictionAgreementTest() {
        match::GameplayManager::i()->GameSettings.MovementSpeed = kRoomSpeed;
        // The client's station first, then the avatar, as the server does.
        auto station = content::StationPhysics::Build(engine::Physics2D::Current().World(), map);
        EXPECT_TRUE(station.ok());
        std::string error;
        server = server::game::StationMovement::Create(map, error);
        EXPECT_TRUE(server) << error;
    }

    template <typename T>
    struct InFlight {
        int due;
        T what;
    };

    std::unique_ptr<server::game::StationMovement> server;
    server::game::InputQueue inputs;
};

TEST_F(PredictionAgreementTest, TheServerMovesTheAvatarExactlyAsThePredictionDid) {
    ASSERT_FALSE(map.spawnPoints.empty());
    const Vec2 spawn = map.spawnPoints[0];
    auto& me = Spawn(1, spawn, true);
    server->Place(1, spawn);
    Vec2 serverAt = spawn;

    std::map<std::uint32_t, Vec2> predicted;  // after input k
    std::map<std::uint32_t, Vec2> moved;      // where the server put it after input k
    std::deque<InFlight<SentInputs>> toServer;
    std::deque<InFlight<ServerState>> toClient;
    int tick = 0;
    int held = 0;  // inputs a wall held back
    for (const Leg& leg : kWalk) {
        for (int n = 0; n < leg.steps; ++n, ++tick) {
            const std::size_t sent = sink.messages.size();
            if (LocalStep(me, leg.stick))
                predicted[me.ClientPredictionID() - 1] = At(me);
            if (sink.messages.size() > sent)
                toServer.push_back({tick + kLatencySteps, sink.messages.back()});

            // The server's tick, as its room runs it.
            while (!toServer.empty() && toServer.front().due <= tick) {
                const SentInputs& m = toServer.front().what;
                ASSERT_TRUE(inputs.Accept(m.start, m.inputs));
                toServer.pop_front();
            }
            inputs.BeginTick();
            while (auto input = inputs.Take()) {
                const Vec2 from = serverAt;
                serverAt = server->Step(1, {input->x * kRoomSpeed, input->y * kRoomSpeed});
                moved[inputs.Applied() - 1] = serverAt;
                const Vec2 step = serverAt - from;
                const float free = kRoomSpeed * kStep * std::hypot(input->x, input->y);
                if (std::hypot(step.x, step.y) < 0.9f * free)
                    ++held;
            }
            if (tick % 2 == 0) {
                toClient.push_back(
                    {tick + kLatencySteps, ServerState(inputs.Applied(), serverAt.x, serverAt.y)});
            }
            while (!toClient.empty() && toClient.front().due <= tick) {
                me.OnReceiveState(*toClient.front().what);
                toClient.pop_front();
            }
        }
    }

    ASSERT_GT(moved.size(), 1400u);
    std::size_t compared = 0;
    for (const auto& [id, at] : moved) {
        ASSERT_TRUE(predicted.contains(id)) << "input " << id;
        EXPECT_EQ(predicted[id], at)
            << "input " << id << ": predicted (" << predicted[id].x << ", " << predicted[id].y
            << "), server (" << at.x << ", " << at.y << ")";
        ++compared;
    }
    EXPECT_EQ(compared, moved.size());
    EXPECT_EQ(me.Corrections(), 0u);
    EXPECT_EQ(me.IgnoredStates(), 0u);
    EXPECT_GT(held, 300) << "the walk spent a good part of its steps against walls";
}

}  // namespace
}  // namespace vexor
