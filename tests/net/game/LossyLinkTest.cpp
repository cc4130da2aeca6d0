/*
 * Checks LossyLink on a clock that the tests pass in as plain numbers, so no test waits or depends
 * on machine speed. Datagrams go in through Send with their send time, and Deliver hands over the
 * ones that are due through a callback. The links take fixed seeds, so rates and orders repeat
 * from run to run.
 */
#include <gtest/gtest.h>

#include "net/channel/LossyLink.h"

namespace vexor::net::game {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Sends n one-byte datagrams numbered 0 .. n-1 (mod 256) one millisecond
// apart and collects what arrives by `until`.
Bytes SendMany(LossyLink& link, int n, double until) {
    Bytes arrived;
    const auto receive = [&](std::span<const std::uint8_t> d) { arrived.push_back(d[0]); };
    for (int i = 0; i < n; ++i) {
        link.Send(Bytes{static_cast<std::uint8_t>(i)}, i * 0.001);
        link.Deliver(i * 0.001, receive);
    }
    // Latency, jitter and reordering can hold datagrams past the last send, so one late delivery
    // flushes them. `until` must lie well beyond the n milliseconds of sending, or waiting
    // datagrams would look lost.
    link.Deliver(until, receive);
    return arrived;
}

TEST(LossyLink, ACleanLinkDeliversEverythingInOrderAfterItsLatency) {
    LossyLink link({.latency = 0.05}, 1);
    link.Send(Bytes{1}, 0.0);
    link.Send(Bytes{2}, 0.0);
    Bytes arrived;
    const auto receive = [&](std::span<const std::uint8_t> d) { arrived.push_back(d[0]); };
    EXPECT_EQ(link.Deliver(0.049, receive), 0u);
    EXPECT_EQ(link.Deliver(0.05, receive), 2u);
    EXPECT_EQ(arrived, (Bytes{1, 2}));
    EXPECT_EQ(link.InFlight(), 0u);
}

TEST(LossyLink, AppliesItsRatesToEachDatagram) {
    struct Case {
        LinkConditions conditions;
        double received;  // share of sent datagrams that arrive (copies included)
    };
    const Case cases[] = {
        {{.dropRate = 1.0}, 0.0},
        {{.dropRate = 0.2}, 0.8},
        {{.duplicateRate = 1.0}, 2.0},
        {{.dropRate = 0.1, .duplicateRate = 0.1}, 0.9 * 1.1},
    };
    for (const Case& c : cases) {
        LossyLink link(c.conditions, 42);
        const auto arrived = SendMany(link, 20000, 100.0);
        EXPECT_NEAR(arrived.size() / 20000.0, c.received, 0.02);
    }
}

TEST(LossyLink, ReorderedDatagramsAreOvertaken) {
    LossyLink link({.reorderRate = 0.3, .reorderDelay = 0.005}, 7);
    const auto arrived = SendMany(link, 1000, 10.0);
    ASSERT_EQ(arrived.size(), 1000u);
    int inversions = 0;
    for (std::size_t i = 1; i < arrived.size(); ++i) {
        // The difference is taken modulo 256, so a step back shows as a large value: 4 after 6
        // gives 254, while 0 after 255 gives 1 and is in order.
        inversions += static_cast<std::uint8_t>(arrived[i] - arrived[i - 1]) > 128;
    }
    EXPECT_GT(inversions, 100);
    EXPECT_NEAR(link.GetCounters().reordered / 1000.0, 0.3, 0.05);
}

TEST(LossyLink, TheSameSeedGivesTheSameRun) {
    const LinkConditions bad{
        .dropRate = 0.2, .duplicateRate = 0.1, .reorderRate = 0.1, .latency = 0.01, .jitter = 0.01};
    LossyLink a(bad, 99), b(bad, 99), c(bad, 100);
    const auto runA = SendMany(a, 2000, 10.0);
    EXPECT_EQ(runA, SendMany(b, 2000, 10.0));
    EXPECT_NE(runA, SendMany(c, 2000, 10.0));
}

TEST(LossyLink, AReceiverMaySendOnTheSameLink) {
    LossyLink link({.latency = 0.01}, 3);
    int echoes = 0;
    link.Send(Bytes{0}, 0.0);
    for (double t = 0.0; t < 0.1; t += 0.01) {
        link.Deliver(t, [&](std::span<const std::uint8_t> d) {
            ++echoes;
            link.Send(Bytes{static_cast<std::uint8_t>(d[0] + 1)}, t);
        });
    }
    // An echo sent at t is due at t + 0.01, so it waits for a later pass and one is still in
    // flight at the end. Rounding in the summed t can shift a due time, hence a lower bound.
    EXPECT_GE(echoes, 8);
    EXPECT_EQ(link.InFlight(), 1u);
}

}  // namespace
}  // namespace vexor::net::game
