#pragma once

#include <array>
#include <cstdint>

namespace vexor::server::bots {

// Latencies in whole milliseconds up to a second (the last bucket holds
// everything slower): fixed memory however long a load run goes.
class LatencyHistogram {
  public:
    void Add(double seconds);
    void Merge(const LatencyHistogram& other);
    uint64_t Count() const { return _count; }
    double MeanMs() const { return _count ? _sumMs / static_cast<double>(_count) : 0; }
    // The smallest latency at or above which `fraction` of the samples lie below.
    int PercentileMs(double fraction) const;

  private:
    static constexpr int kBuckets = 1001;
    std::array<uint32_t, kBuckets> _buckets{};
    uint64_t _count = 0;
    double _sumMs = 0;
};

// What one bot saw and did.
struct BotStats {
    uint64_t messagesIn = 0;
    uint64_t messagesOut = 0;
    uint64_t worldStates = 0;
    uint64_t worldStateBytes = 0;
    double playingSeconds = 0;  // game start to game end, summed over bots
    // Unreliable numbers that never arrived. The server's acknowledgements
    // take unreliable numbers too, one per reliable copy it received, and the
    // channel keeps them: LostUnreliable takes them out again.
    uint64_t unreliableMissing = 0;
    uint64_t unreliableExpected = 0;
    uint64_t reliableCopiesSent = 0;
    LatencyHistogram inputLatency;  // an input sent until the server confirms it applied
    int tasksDone = 0;
    int kills = 0;
    int vents = 0;
    int votes = 0;
    int reports = 0;
    int sabotages = 0;  // asked for; the server may have refused some
    int repairs = 0;    // repair points' ends asked for
    int watches = 0;    // camera and admin map accesses asked for

    void Merge(const BotStats& other);
    // Share of the server's unreliable messages (world states) lost, at
    // least; reliable copies lost on the way out make it read a bit low.
    double LostUnreliable() const;
};

}  // namespace vexor::server::bots
