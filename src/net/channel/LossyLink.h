#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <vector>

namespace vexor::net::game {

// What a simulated link does to the datagrams it carries. Rates are
// probabilities in [0, 1] applied to each datagram independently.
struct LinkConditions {
    double dropRate = 0.0;       // lost outright
    double duplicateRate = 0.0;  // arrives twice (the copy a little later)
    double reorderRate = 0.0;    // held back by `reorderDelay`, so later ones overtake it
    double latency = 0.0;        // one-way delay in seconds
    double jitter = 0.0;         // up to this much extra delay, uniformly
    double reorderDelay = 0.02;  // seconds
};

// A seeded, deterministic link simulator: datagrams go in with the time they
// were sent and come out when their delivery time has passed. It sits where
// a socket would (tests, benchmarks, bots on a bad network); it owns no clock
// or thread. Buffers are pooled, so steady use allocates nothing.
class LossyLink {
  public:
    using Receiver = std::function<void(std::span<const std::uint8_t>)>;

    struct Counters {
        std::uint64_t sent = 0;
        std::uint64_t dropped = 0;
        std::uint64_t duplicated = 0;
        std::uint64_t reordered = 0;
        std::uint64_t delivered = 0;
    };

    LossyLink(LinkConditions conditions, std::uint32_t seed);

    void SetConditions(const LinkConditions& conditions) { _conditions = conditions; }
    const LinkConditions& Conditions() const { return _conditions; }

    // Accepts one datagram sent at `now` (seconds).
    void Send(std::span<const std::uint8_t> bytes, double now);

    // Hands every datagram due by `now` to `receive`, earliest first; returns
    // how many. `receive` may send on this link again.
    std::size_t Deliver(double now, const Receiver& receive);

    std::size_t InFlight() const { return _inFlight.size(); }
    const Counters& GetCounters() const { return _counters; }

  private:
    struct Flight {
        double due = 0.0;
        std::uint64_t order = 0;  // ties keep sending order
        std::vector<std::uint8_t> bytes;
    };

    double Chance();  // uniform in [0, 1), identical on every standard library
    void Enqueue(std::span<const std::uint8_t> bytes, double due);

    LinkConditions _conditions;
    std::mt19937 _random;
    std::uint64_t _order = 0;
    std::vector<Flight> _inFlight;  // sorted by (due, order)
    std::vector<Flight> _due;       // scratch for one Deliver
    std::vector<std::vector<std::uint8_t>> _pool;
    Counters _counters;
};

}  // namespace vexor::net::game
