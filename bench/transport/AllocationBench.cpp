// Heap allocations of the hot send paths once warm: a reliable send with its
// acknowledgement round trip, a replay of a full send buffer, and an
// unreliable send. The goal is none. Time per operation comes for free.

#include <benchmark/benchmark.h>

#include <span>
#include <vector>

#include "net/game/GameChannel.h"

std::uint64_t AllocationCount();

namespace {

using vexor::net::game::GameChannel;
using vexor::net::game::ReceivedMessage;

// Payloads in flight between two channels, in reusable storage so the
// harness itself allocates nothing once warm.
class Wire {
  public:
    void Push(std::span<const std::uint8_t> p) {
        if (_count == _slots.size())
            _slots.emplace_back();
        _slots[_count++].assign(p.begin(), p.end());
    }
    template <typename Receive>
    void Drain(Receive&& receive) {
        for (std::size_t n = 0; n < _count; ++n)
            receive(_slots[n]);
        _count = 0;
    }

  private:
    std::vector<std::vector<std::uint8_t>> _slots;
    std::size_t _count = 0;
};

struct Pair {
    Wire toServer, toClient;
    std::size_t delivered = 0;
    GameChannel client{GameChannel::Settings{1, 0, 1},
                       [this](std::span<const std::uint8_t> p) { toServer.Push(p); },
                       [](const ReceivedMessage&) {}};
    GameChannel server{GameChannel::Settings{0, 1, 1},
                       [this](std::span<const std::uint8_t> p) { toClient.Push(p); },
                       [this](const ReceivedMessage&) { ++delivered; }};

    void RoundTrip() {
        toServer.Drain([this](auto& p) { server.OnPayload(p); });
        toClient.Drain([this](auto& p) { client.OnPayload(p); });
    }
};

const std::vector<std::uint8_t> kPayload(48, 0x5A);

template <typename Op>
void CountAllocations(benchmark::State& state, Op&& op) {
    for (int n = 0; n < 5000; ++n)
        op();  // warm: every buffer at its working size
    const std::uint64_t before = AllocationCount();
    for (auto _ : state)
        op();
    const double allocations = static_cast<double>(AllocationCount() - before);
    state.counters["allocs_per_op"] = allocations / static_cast<double>(state.iterations());
}

void BM_ReliableSendWithAck(benchmark::State& state) {
    Pair pair;
    pair.client.SetUserId("0123456789abcdef01234567");
    CountAllocations(state, [&] {
        pair.client.Send(12, kPayload, true);
        pair.RoundTrip();
    });
    state.counters["delivered"] = static_cast<double>(pair.delivered);
}
BENCHMARK(BM_ReliableSendWithAck);

void BM_ReplayOfAFullBuffer(benchmark::State& state) {
    GameChannel channel(
        GameChannel::Settings{1, 0, 1}, [](std::span<const std::uint8_t>) {},
        [](const ReceivedMessage&) {});
    channel.SetUserId("0123456789abcdef01234567");
    for (int n = 0; n < 32; ++n)
        channel.Send(12, kPayload, true);  // nothing acknowledged
    CountAllocations(state, [&] { channel.ReplayBuffer(); });
}
BENCHMARK(BM_ReplayOfAFullBuffer);

void BM_UnreliableSend(benchmark::State& state) {
    GameChannel channel(
        GameChannel::Settings{1, 0, 1}, [](std::span<const std::uint8_t>) {},
        [](const ReceivedMessage&) {});
    channel.SetUserId("0123456789abcdef01234567");
    CountAllocations(state, [&] { channel.Send(4, kPayload, false); });
}
BENCHMARK(BM_UnreliableSend);

}  // namespace
