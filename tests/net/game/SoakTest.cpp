/*
 * Runs thousands of numbered reliable messages in both directions over links that drop, repeat and
 * delay, and expects them to arrive once and in order. Two channels are first joined directly
 * through their links; then a GameConnection talks to a server channel over real netcode sockets.
 * In a step of a run the ends send what their slots allow, replay unacknowledged messages at
 * intervals, and take in what the links deliver. Time is the step number times kStep, so simulated
 * minutes need no matching wall time.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>

#include "net/channel/GameChannel.h"
#include "net/channel/GameConnection.h"
#include "net/channel/LossyLink.h"
#include "netcode/ConnectToken.h"
#include "netcode/Server.h"

namespace vexor::net::game {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Numbered reliable messages both ways: each end sends as fast as its slots
// allow and checks that the other end's arrive exactly once and in order.
struct Numbered {
    void Receive(const ReceivedMessage& m) {
        if (!m.reliable || m.payload.size() != 4) {
            ++wrong;
            return;
        }
        std::uint32_t value = 0;
        std::memcpy(&value, m.payload.data(), 4);
        if (value != received)
            ++wrong;  // a gap, a repeat or a reordering
        // `received` is both the next number expected and the end condition. After a mismatch it
        // follows the arriving value, so one gap counts once: 7 in place of 5 adds one to `wrong`,
        // and 8 is expected next. Reaching the total therefore proves full delivery only together
        // with wrong == 0.
        received = value + 1;
    }

    // Sends while the next slot holds nothing unacknowledged: pacing on the
    // slots is what lets every message arrive (the 33rd unacknowledged one
    // would abandon the oldest).
    template <typename End, typename Send>
    void SendSome(const End& end, std::uint32_t total, std::size_t window, Send&& send) {
        // `window` caps how many messages are unacknowledged, and the slot check covers an old
        // message that is still open while newer ones are acknowledged.
        while (sent < total && end.OutstandingReliable() < window && end.NextReliableSlotFree()) {
            Bytes payload(4);
            std::memcpy(payload.data(), &sent, 4);
            send(payload);
            ++sent;
        }
    }

    std::uint32_t sent = 0;
    std::uint32_t received = 0;
    std::uint32_t wrong = 0;
};

// One end of a soak: a channel whose outgoing payloads cross a lossy link.
struct Side : Numbered {
    // Both callbacks capture this, so a Side must stay where it was built.
    Side(GameChannel::Settings settings, const LinkConditions& conditions, std::uint32_t seed)
        : link(conditions, seed),
          channel(
              settings, [this](std::span<const std::uint8_t> p) { link.Send(p, now); },
              [this](const ReceivedMessage& m) { Receive(m); }) {}

    void SendSome(std::uint32_t total, std::size_t window) {
        Numbered::SendSome(channel, total, window,
                           [this](const Bytes& p) { channel.Send(12, p, true); });
    }

    // Stamps what the channel sends into the link, so the driver has to set it before it sends,
    // replays or delivers in a step.
    double now = 0;
    LossyLink link;
    GameChannel channel;
};

constexpr GameChannel::Settings kClient{1, 0, 1};
constexpr GameChannel::Settings kServer{0, 1, 1};
constexpr double kStep = 0.016;
// 12 * 0.016 = 0.192 s. The links delay about 0.02 s each way plus jitter, so an acknowledgement
// usually has time to come back before the next replay.
constexpr int kReplayEvery = 12;  // steps: about 0.2 s

const LinkConditions kBadLink{
    .dropRate = 0.2, .duplicateRate = 0.05, .reorderRate = 0.05, .latency = 0.02, .jitter = 0.01};

struct DirectPair {
    Side client{kClient, kBadLink, 11};
    Side server{kServer, kBadLink, 12};

    // Runs until both ends received `total` messages; returns the steps taken
    // or nothing on a stall.
    std::optional<int> Run(std::uint32_t total, std::size_t window, int maxSteps) {
        for (int step = 0; step < maxSteps; ++step) {
            const double now = step * kStep;
            client.now = server.now = now;
            client.SendSome(total, window);
            server.SendSome(total, window);
            if (step % kReplayEvery == 0) {
                client.channel.ReplayBuffer();
                server.channel.ReplayBuffer();
            }
            // A delivery can make the receiving channel send in turn; that goes onto its own link
            // with the same `now` and waits there for its latency.
            client.link.Deliver(now, [&](auto p) { server.channel.OnPayload(p); });
            server.link.Deliver(now, [&](auto p) { client.channel.OnPayload(p); });
            if (client.received == total && server.received == total)
                return step;
        }
        return std::nullopt;
    }
};

TEST(Soak, TenThousandReliableMessagesAtTwentyPercentLossArriveOnceInOrderBothWays) {
    DirectPair pair;
    // A window of 24 stays under the 32 messages that may be open at once. The step limit turns a
    // stall into a failure instead of an endless loop.
    ASSERT_TRUE(pair.Run(10000, 24, 200000));
    for (const Side* side : {&pair.client, &pair.server}) {
        EXPECT_EQ(side->received, 10000u);
        EXPECT_EQ(side->wrong, 0u);
        EXPECT_EQ(side->channel.Counters().messagesAbandoned, 0u);
        EXPECT_EQ(side->channel.Counters().reliableSkipped, 0u);
        EXPECT_GT(side->link.GetCounters().dropped, 1000u);  // the link really was bad
        EXPECT_GT(side->channel.Counters().replays, 0u);
    }
}

TEST(Soak, NumberingPastTheWrapDoesNotStall) {
    DirectPair pair;
    pair.client.link.SetConditions({.dropRate = 0.05, .latency = 0.01});
    pair.server.link.SetConditions({.dropRate = 0.05, .latency = 0.01});
    // 70,000 messages exceed the 65,536 values of a 16-bit number, so each end goes about 4,464
    // beyond the wrap.
    ASSERT_TRUE(pair.Run(70000, 8, 400000));
    EXPECT_EQ(pair.client.wrong + pair.server.wrong, 0u);
    EXPECT_EQ(pair.server.received, 70000u);
}

// The client's GameConnection against a server channel over real netcode.io
// on loopback: the links sit between each channel and its netcode endpoint,
// and one stepped clock drives both.
struct NetcodePair {
    static constexpr double kStart = 1'700'000'000.0;  // token timestamps are unix seconds

    // Fatal gtest assertions cannot be used in a constructor, so the outcomes are kept in
    // `started` and `connecting` for the test to check.
    NetcodePair() {
        netcode::ServerConfig config;
        // Port 0 lets the system pick a free port. The token gets the real one from PublicAddress,
        // so Start has to come before the token is made.
        config.bindAddress = *netcode::Address::Parse("127.0.0.1:0");
        config.protocolId = 0x5645584f52ull;
        config.privateKey = netcode::Key::Random();
        config.maxClients = 1;
        server = std::make_unique<netcode::Server>(config);
        started = server->Start(kStart);

        netcode::ConnectTokenParams params;
        params.protocolId = config.protocolId;
        params.createTimestamp = static_cast<std::uint64_t>(kStart);
        params.expireSeconds = 60;
        params.timeoutSeconds = 5;
        params.clientId = 1;
        params.serverAddresses.Add(server->PublicAddress());
        const auto token = netcode::GenerateConnectToken(params, config.privateKey);
        connecting = token && client.Connect(*token, kStart);
    }

    void Exchange(double now) {
        // The server's link runs on time from 0 and netcode on unix seconds, hence kStart + now
        // below. The client steps before the server updates, so what it sends can be read in the
        // same exchange. Index 0 is the one client slot, as maxClients is 1.
        serverSide.now = now;
        serverSide.link.Deliver(now, [&](auto p) { server->SendPayload(0, p); });
        client.Step(kStart + now);
        server->Update(kStart + now);
        while (const auto payload = server->ReceivePayload(0)) {
            serverSide.channel.OnPayload(*payload);
        }
    }

    bool Connect() {
        for (int step = 0; step < 100 && !client.Connected(); ++step)
            Exchange(step * kStep);
        return client.Connected();
    }

    std::optional<int> Run(std::uint32_t total, std::size_t window, int maxSteps) {
        // Connect uses steps 0 to 99, so starting at 100 keeps the clock from running backwards.
        // The jump after an early connect is at most 1.6 s, below the 5 s timeout.
        for (int step = 100; step < maxSteps; ++step) {
            clientSide.SendSome(client, total, window, [this](const Bytes& p) {
                client.Send(protocol::GameUDPEndpoints::ChatMessage, p, true);
            });
            serverSide.SendSome(total, window);
            if (step % kReplayEvery == 0) {
                client.ReplayBuffer();
                serverSide.channel.ReplayBuffer();
            }
            Exchange(step * kStep);
            if (clientSide.received == total && serverSide.received == total)
                return step;
        }
        return std::nullopt;
    }

    // Declared before `client`, whose callback writes to it, and so destroyed after it.
    Numbered clientSide;
    Side serverSide{kServer, kBadLink, 22};
    std::unique_ptr<netcode::Server> server;
    GameConnection client{{.channel = kClient, .outgoing = SimulatedLink{kBadLink, 21}},
                          [this](const ReceivedMessage& m) { clientSide.Receive(m); }};
    bool started = false;
    bool connecting = false;
};

TEST(Soak, OverNetcodeOnLoopbackEveryMessageArrivesOnceInOrderBothWays) {
    NetcodePair pair;
    ASSERT_TRUE(pair.started);
    ASSERT_TRUE(pair.connecting);
    ASSERT_TRUE(pair.Connect());
    ASSERT_TRUE(pair.Run(10000, 8, 200000));
    for (const Numbered* side : {&pair.clientSide, static_cast<Numbered*>(&pair.serverSide)}) {
        EXPECT_EQ(side->received, 10000u);
        EXPECT_EQ(side->wrong, 0u);
    }
    EXPECT_EQ(pair.client.Counters().badSegments, 0u);
    EXPECT_EQ(pair.serverSide.channel.Counters().badSegments, 0u);
    EXPECT_GT(pair.client.OutgoingLinkCounters().dropped, 1000u);
    EXPECT_GT(pair.serverSide.link.GetCounters().dropped, 1000u);
    EXPECT_EQ(pair.client.Counters().sendsWhileDisconnected, 0u);
    EXPECT_TRUE(pair.client.Connected());
}

}  // namespace
}  // namespace vexor::net::game
