#include <gtest/gtest.h>

#include "BotParts.h"
#include "server/bots/Mover.h"

namespace vexor::server::bots::testing {
namespace {

struct Inputs {
    uint32_t start = 0;
    std::size_t count = 0;
};

Inputs Read(const SentMessage& m) {
    const auto* state = m.As<UDPPackets::InputState>();
    EXPECT_TRUE(state);
    if (!state)
        return {};
    return {state->StartPredictionID(), state->Inputs() ? state->Inputs()->size() : 0u};
}

// Inputs wait in the ring until the server says it applied them: every
// unconfirmed one is resent each step, at most 25 of them; confirmed ones
// are latency samples, unless a meeting swallowed them.
TEST(Mover, InputsWaitUntilTheServerAppliedThem) {
    BotRandom random(3);
    LatencyHistogram latency;
    Mover mover(Station(), random, latency);
    mover.SetSpeed(3);
    RecordingSink sink;
    const Vec2 start = Station().Layout().SpawnPoint(1);
    mover.Confirm(start, 0, 0);
    double now = 0;
    for (int step = 0; step < 30; ++step, now += Mover::kStep) {
        mover.WalkTo(start + Vec2{2.4f, 0}, now);
        mover.SendInputs(sink, now);
    }
    ASSERT_EQ(sink.sent.size(), 30u);
    EXPECT_FALSE(sink.sent[0].reliable);
    EXPECT_EQ(Read(sink.sent[0]).count, 1u);
    EXPECT_EQ(Read(sink.sent[29]).count, Mover::kMaxUnconfirmed);
    EXPECT_EQ(mover.Sent(), Mover::kMaxUnconfirmed);
    EXPECT_NEAR(mover.Predicted().x - start.x, 25 * 3 / 60.0f, 1e-3) << "straight at the goal";
    EXPECT_EQ(mover.Direction(), Vec2{}) << "standing still until steered again";

    mover.Confirm(start + Vec2{1, 0}, 10, now);
    EXPECT_EQ(latency.Count(), 10u);
    mover.SendInputs(sink, now);
    EXPECT_EQ(Read(sink.sent.back()).start, 10u);
    EXPECT_EQ(Read(sink.sent.back()).count, 16u);

    mover.Respawned();
    mover.Confirm(start, 1000, now + 1);
    EXPECT_EQ(mover.Confirmed(), mover.Sent()) << "never more than were sent";
    EXPECT_EQ(latency.Count(), 10u) << "held through a meeting: no samples";
}

}  // namespace
}  // namespace vexor::server::bots::testing
