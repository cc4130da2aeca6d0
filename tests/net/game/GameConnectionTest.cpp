#include <gtest/gtest.h>

#include <vector>

#include "TransportFixture.h"
#include "net/channel/GameConnection.h"

namespace vexor::net::game {
namespace {

using protocol::GameUDPEndpoints;
using testing::Bytes;

// A GameConnection against the small test server, both on one stepped clock.
class GameConnectionTest : public ::testing::Test {
  protected:
    static constexpr double kStart = 1'700'000'000.0;
    static constexpr double kStep = 1.0 / 60;

    void Step() {
        now += kStep;
        connection.Step(now);
        server.Pump(now);
    }
    template <typename Done>
    bool StepUntil(Done done, double seconds = 2.0) {
        for (double t = 0; t < seconds && !done(); t += kStep)
            Step();
        return done();
    }
    bool Connect() {
        return connection.Connect(server.Token(now), now) &&
               StepUntil([&] { return connection.Connected() && server.HasClient(); });
    }
    static Bytes Numbered(std::uint8_t n) { return Bytes{n, 0, 0, 0}; }

    double now = kStart;
    testing::TestServer server{kStart};
    std::vector<Bytes> payloads;  // delivered, in order
    GameConnection connection{{}, [this](const ReceivedMessage& m) {
                                  payloads.emplace_back(m.payload.begin(), m.payload.end());
                              }};
};

// A send is stamped with the last step's time: the outgoing link lets it go
// on the first step its latency has passed, not before.
TEST_F(GameConnectionTest, ADelayedPayloadLeavesOnTheStepItIsDue) {
    ASSERT_TRUE(Connect());
    connection.SetLinks(SimulatedLink{{.latency = 0.1}, 1}, std::nullopt);
    const double sentAt = now;
    connection.Send(GameUDPEndpoints::ChatMessage, Numbered(7), true);
    while (now + kStep < sentAt + 0.1) {
        Step();
        ASSERT_TRUE(server.received.empty()) << "left after " << now - sentAt << " s";
    }
    ASSERT_TRUE(StepUntil([&] { return !server.received.empty(); }, 3 * kStep));
    EXPECT_EQ(server.received[0].payload, Numbered(7));
    EXPECT_EQ(connection.OutgoingLinkCounters().delivered, 1u);
}

// An incoming link that loses everything leaves the channel unaware: nothing
// is delivered or acknowledged, so once the link is clean again the replay
// brings every message, in order.
TEST_F(GameConnectionTest, WhatADeafLinkLostArrivesInOrderOnceItHearsAgain) {
    ASSERT_TRUE(Connect());
    connection.SetLinks(std::nullopt, SimulatedLink{{.dropRate = 1.0}, 1});
    for (std::uint8_t n = 0; n < 5; ++n)
        server.Send(GameUDPEndpoints::ChatMessage, Numbered(n));
    for (int n = 0; n < 10; ++n)
        Step();
    EXPECT_TRUE(payloads.empty());
    EXPECT_EQ(connection.Counters().acksSent, 0u);
    EXPECT_EQ(connection.IncomingLinkCounters().dropped, connection.IncomingLinkCounters().sent);

    connection.SetLinks(std::nullopt, std::nullopt);
    server.channel.ReplayBuffer();
    ASSERT_TRUE(StepUntil([&] { return payloads.size() == 5; }));
    for (std::uint8_t n = 0; n < 5; ++n)
        EXPECT_EQ(payloads[n], Numbered(n));
    EXPECT_TRUE(StepUntil([&] { return server.channel.OutstandingReliable() == 0; }));
}

// A delivery may end the connection from inside the step (a bot leaving at
// the game end): the step finishes, the server hears the disconnect, and
// sends after it are dropped and counted.
TEST_F(GameConnectionTest, ADeliveryThatDisconnectsEndsTheConnectionCleanly) {
    std::vector<netcode::ClientState> states;
    GameConnection leaving{{},
                           [&](const ReceivedMessage&) { leaving.Disconnect(); },
                           [&](netcode::ClientState s) { states.push_back(s); }};
    ASSERT_TRUE(leaving.Connect(server.Token(now), now));
    const auto step = [&] {
        now += kStep;
        leaving.Step(now);
        server.Pump(now);
    };
    for (int n = 0; n < 60 && !(leaving.Connected() && server.HasClient()); ++n)
        step();
    ASSERT_TRUE(leaving.Connected());

    server.Send(GameUDPEndpoints::GameEnd, Numbered(1));
    server.Send(GameUDPEndpoints::ChatMessage, Numbered(2));
    for (int n = 0; n < 30 && leaving.Connected(); ++n)
        step();
    EXPECT_EQ(leaving.State(), netcode::ClientState::Disconnected);
    EXPECT_EQ(states.back(), netcode::ClientState::Disconnected);
    for (int n = 0; n < 5; ++n)
        step();
    EXPECT_FALSE(server.HasClient());
    leaving.Send(GameUDPEndpoints::ChatMessage, Numbered(3), true);
    EXPECT_EQ(leaving.Counters().sendsWhileDisconnected, 1u);
}

}  // namespace
}  // namespace vexor::net::game
