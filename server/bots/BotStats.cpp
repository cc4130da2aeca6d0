/*
 * Adds up what bots measured and derives percentiles and loss shares from the sums. Latencies are
 * counted in one-millisecond buckets, so merging histograms is plain addition and a percentile is
 * a walk up the buckets.
 */
#include "server/bots/BotStats.h"

#include <algorithm>
#include <cmath>

namespace vexor::server::bots {

void LatencyHistogram::Add(double seconds) {
    // A negative latency counts as 0. A sample of 0.0164 s lands in bucket 16 but adds 16.4 to the
    // sum, so the mean keeps fractions and is not capped at the last bucket.
    const double ms = std::max(0.0, seconds * 1000);
    const int bucket = std::min(kBuckets - 1, static_cast<int>(std::lround(ms)));
    ++_buckets[static_cast<std::size_t>(bucket)];
    ++_count;
    _sumMs += ms;
}

void LatencyHistogram::Merge(const LatencyHistogram& other) {
    for (std::size_t i = 0; i < _buckets.size(); ++i)
        _buckets[i] += other._buckets[i];
    _count += other._count;
    _sumMs += other._sumMs;
}

int LatencyHistogram::PercentileMs(double fraction) const {
    if (_count == 0)
        return 0;
    // With 10 samples and 0.95 this is 10, the slowest sample's bucket. The floor of 1 below stops
    // a fraction of 0 from matching an empty first bucket.
    const auto wanted = static_cast<uint64_t>(std::ceil(fraction * static_cast<double>(_count)));
    uint64_t seen = 0;
    for (std::size_t i = 0; i < _buckets.size(); ++i) {
        seen += _buckets[i];
        if (seen >= std::max<uint64_t>(wanted, 1))
            return static_cast<int>(i);
    }
    return kBuckets - 1;
}

void BotStats::Merge(const BotStats& o) {
    messagesIn += o.messagesIn;
    messagesOut += o.messagesOut;
    worldStates += o.worldStates;
    worldStateBytes += o.worldStateBytes;
    playingSeconds += o.playingSeconds;
    unreliableMissing += o.unreliableMissing;
    unreliableExpected += o.unreliableExpected;
    reliableCopiesSent += o.reliableCopiesSent;
    inputLatency.Merge(o.inputLatency);
    tasksDone += o.tasksDone;
    kills += o.kills;
    vents += o.vents;
    sabotages += o.sabotages;
    repairs += o.repairs;
    watches += o.watches;
    votes += o.votes;
    reports += o.reports;
}

}  // namespace vexor::server::bots

namespace vexor::server::bots {

double BotStats::LostUnreliable() const {
    // Both minimums keep the unsigned subtractions from wrapping. With 100 expected, 12 missing
    // and 10 copies sent, 2 of 90 count as lost, about 0.022.
    const auto acks = std::min(reliableCopiesSent, unreliableMissing);
    const auto expected = unreliableExpected - std::min(unreliableExpected, acks);
    const auto lost = unreliableMissing - acks;
    return expected ? static_cast<double>(lost) / static_cast<double>(expected) : 0.0;
}

}  // namespace vexor::server::bots
