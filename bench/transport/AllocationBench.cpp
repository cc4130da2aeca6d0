// Heap allocations of the hot send paths once warm: a reliable send with its
// acknowledgement round trip, a replay of a full send buffer, an unreliable
// send, the reliable round trip again through a whole GameConnection
// (simulated links both ways, netcode.io on loopback) and an input's
// arrival at the server. The goal is none.
// Time per operation comes for free.

#include <benchmark/benchmark.h>

#include <memory>
#include <span>
#include <vector>

#include "goals/Goal.h"
#include "net/channel/GameChannel.h"
#include "net/channel/GameConnection.h"
#include "netcode/ConnectToken.h"
#include "netcode/Server.h"

std::uint64_t AllocationCount();

namespace {

using vexor::net::game::GameChannel;
using vexor::net::game::GameConnection;
using vexor::net::game::ReceivedMessage;
using vexor::net::game::SimulatedLink;
namespace netcode = vexor::netcode;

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
    vexor::bench::AtMost(state, "allocs_per_op",
                         allocations / static_cast<double>(state.iterations()), 0);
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

// The client's connection with clean simulated links both ways (their pools
// in use) against a netcode server and its channel, on one stepped clock.
struct Loopback {
    static constexpr double kStart = 1'700'000'000.0;

    Loopback() {
        netcode::ServerConfig config;
        config.bindAddress = *netcode::Address::Parse("127.0.0.1:0");
        config.protocolId = 0x42;
        config.privateKey = netcode::Key::Random();
        config.maxClients = 1;
        server = std::make_unique<netcode::Server>(config);
        server->Start(now);
        netcode::ConnectTokenParams params;
        params.protocolId = 0x42;
        params.createTimestamp = static_cast<std::uint64_t>(now);
        params.timeoutSeconds = 10;
        params.clientId = 1;
        params.serverAddresses.Add(server->BoundAddress());
        client.Connect(*netcode::GenerateConnectToken(params, config.privateKey), now);
        for (int n = 0; n < 100 && !client.Connected(); ++n)
            Step();
    }

    void Step() {
        now += 0.001;
        client.Step(now);
        server->Update(now);
        while (const auto p = server->ReceivePayload(0))
            serverChannel.OnPayload(*p);
    }

    double now = kStart;
    std::unique_ptr<netcode::Server> server;
    std::size_t delivered = 0;
    GameChannel serverChannel{
        GameChannel::Settings{0, 1, 1},
        [this](std::span<const std::uint8_t> p) { server->SendPayload(0, p); },
        [this](const ReceivedMessage&) { ++delivered; }};
    GameConnection client{{.outgoing = SimulatedLink{}, .incoming = SimulatedLink{}},
                          [](const ReceivedMessage&) {}};
};

void BM_ConnectionReliableRoundTrip(benchmark::State& state) {
    Loopback loopback;
    loopback.client.SetUserId("0123456789abcdef01234567");
    CountAllocations(state, [&] {
        loopback.client.Send(static_cast<vexor::protocol::GameUDPEndpoints>(12), kPayload, true);
        loopback.Step();  // the message out, the acknowledgement back
        loopback.Step();  // the acknowledgement in
    });
    state.counters["delivered"] = static_cast<double>(loopback.delivered);
    state.counters["outstanding"] = static_cast<double>(loopback.client.OutstandingReliable());
}
BENCHMARK(BM_ConnectionReliableRoundTrip);

// An input on its way into the server: the netcode server's queue and the
// server's channel, as the game server reads it.
void BM_ConnectionInputArrival(benchmark::State& state) {
    Loopback loopback;
    loopback.client.SetUserId("0123456789abcdef01234567");
    CountAllocations(state, [&] {
        loopback.client.Send(vexor::protocol::GameUDPEndpoints::InputState, kPayload, false);
        loopback.Step();
    });
    state.counters["delivered"] = static_cast<double>(loopback.delivered);
}
BENCHMARK(BM_ConnectionInputArrival);

}  // namespace
