// Reliable message latency under a bad link: our game channel over netcode.io
// against ENet's reliable channel, each through its own loopback UDP shim
// (10% loss each way, 50 ms round trip), both polled every 16 ms as the game
// polls its transport and driven side by side in one loop, so load on the
// machine hits both alike. ENet's queue is flushed right after each send, as
// our send goes out at once. Dense traffic is one message every tick, sparse
// one every twelve (a lost message then waits for a replay or a resend
// timer, not for the next message's acknowledgement). The latency is from
// Send to delivery on the server, in wall time; each figure is the median
// over several link seeds. Goal: our p99 at most ENet's.

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "common/Log.h"
#include "goals/Goal.h"
#include "net/channel/GameChannel.h"
#include "net/channel/GameConnection.h"
#include "net/channel/LossyLink.h"
#include "netcode/ConnectToken.h"
#include "netcode/Server.h"
#include "netcode/Socket.h"

namespace {

using vexor::net::game::GameChannel;
using vexor::net::game::GameConnection;
using vexor::net::game::LinkConditions;
using vexor::net::game::LossyLink;
using vexor::net::game::ReceivedMessage;
namespace netcode = vexor::netcode;

constexpr LinkConditions kLink{.dropRate = 0.10, .latency = 0.025};
constexpr double kTick = 0.016;
constexpr std::uint32_t kSeeds[] = {7, 11, 23, 42, 97};

struct Traffic {
    int messages;
    int ticksBetween;  // ticks from one message to the next
};
constexpr Traffic kDense{400, 1};
constexpr Traffic kSparse{30, 12};
constexpr double kReplay = 0.2;

double Now() {
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A loopback UDP proxy: datagrams from the client to `front` cross one lossy
// link to the target, the answers another one back.
class UdpShim {
  public:
    explicit UdpShim(std::uint32_t seed)
        : _front(*netcode::Socket::Open(*netcode::Address::Parse("127.0.0.1:0"))),
          _back(*netcode::Socket::Open(*netcode::Address::Parse("127.0.0.1:0"))),
          _toServer(kLink, seed),
          _toClient(kLink, seed + 1) {}

    netcode::Address Front() const { return _front.LocalAddress(); }
    void SetTarget(const netcode::Address& target) { _target = target; }

    void Pump(double now) {
        netcode::Address from;
        while (const auto n = _front.ReceiveFrom(_buffer, from)) {
            _client = from;
            _toServer.Send({_buffer.data(), *n}, now);
        }
        while (const auto n = _back.ReceiveFrom(_buffer, from))
            _toClient.Send({_buffer.data(), *n}, now);
        _toServer.Deliver(now, [&](auto d) { _back.SendTo(_target, d); });
        _toClient.Deliver(now, [&](auto d) {
            if (_client)
                _front.SendTo(*_client, d);
        });
    }

  private:
    netcode::Socket _front, _back;
    LossyLink _toServer, _toClient;
    netcode::Address _target;
    std::optional<netcode::Address> _client;
    std::array<std::uint8_t, 4096> _buffer{};
};

struct Latencies {
    explicit Latencies(int messages) : sentAt(static_cast<std::size_t>(messages), 0.0) {}
    std::vector<double> sentAt;
    std::vector<double> samples;
    void Delivered(std::span<const std::uint8_t> payload) {
        std::uint32_t index = 0;
        if (payload.size() < 4)
            return;
        std::memcpy(&index, payload.data(), 4);
        if (index < sentAt.size())
            samples.push_back(Now() - sentAt[index]);
    }
    double Percentile(double p) {
        if (samples.empty())
            return 0;
        std::sort(samples.begin(), samples.end());
        const auto rank = static_cast<std::size_t>(p * static_cast<double>(samples.size()));
        return samples[std::min(rank, samples.size() - 1)] * 1000.0;
    }
};

// A reliable stack under test: client to server, one message at a time.
class Stack {
  public:
    virtual ~Stack() = default;
    virtual bool Connected() const = 0;
    virtual void Send(std::uint32_t index) = 0;
    virtual void Tick(double now) = 0;
};

// One stack, its shim and what it measured.
struct Lane {
    UdpShim& shim;
    Stack& stack;
    Latencies& latencies;
    int sent = 0;
    int ticksToNext = 0;

    bool Done(const Traffic& traffic) const {
        return static_cast<int>(latencies.samples.size()) >= traffic.messages;
    }
    void Tick(double now, const Traffic& traffic) {
        stack.Tick(now);
        if (!stack.Connected() || sent >= traffic.messages || --ticksToNext > 0)
            return;
        ticksToNext = traffic.ticksBetween;
        latencies.sentAt[static_cast<std::size_t>(sent)] = now;
        stack.Send(static_cast<std::uint32_t>(sent++));
    }
};

// Polls every half millisecond, ticks both stacks every 16 ms, sends on
// their schedule once connected, and stops when all arrived or time ran out.
void Drive(Lane& a, Lane& b, const Traffic& traffic) {
    const double deadline = Now() + 5.0 + traffic.messages * traffic.ticksBetween * kTick + 5.0;
    double nextTick = Now();
    while (Now() < deadline && !(a.Done(traffic) && b.Done(traffic))) {
        a.shim.Pump(Now());
        b.shim.Pump(Now());
        if (Now() >= nextTick) {
            nextTick += kTick;
            a.Tick(Now(), traffic);
            b.Tick(Now(), traffic);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

class VexorStack final : public Stack {
  public:
    static constexpr double kClock = 1'700'000'000.0;  // netcode's clock: unix-like seconds

    VexorStack(UdpShim& shim, Latencies& latencies) : _latencies(latencies) {
        netcode::ServerConfig config;
        config.bindAddress = *netcode::Address::Parse("127.0.0.1:0");
        config.publicAddress = shim.Front();
        config.protocolId = 0x42;
        config.privateKey = netcode::Key::Random();
        config.maxClients = 1;
        _server = std::make_unique<netcode::Server>(config);
        _server->Start(kClock + Now());
        shim.SetTarget(_server->BoundAddress());
        netcode::ConnectTokenParams params;
        params.protocolId = 0x42;
        params.createTimestamp = static_cast<std::uint64_t>(kClock + Now());
        params.timeoutSeconds = 10;
        params.clientId = 1;
        params.serverAddresses.Add(shim.Front());
        _client.Connect(*netcode::GenerateConnectToken(params, config.privateKey), kClock + Now());
    }

    bool Connected() const override { return _client.Connected(); }
    void Send(std::uint32_t index) override {
        std::array<std::uint8_t, 8> payload{};
        std::memcpy(payload.data(), &index, 4);
        _client.Send(static_cast<vexor::protocol::GameUDPEndpoints>(12), payload, true);
    }
    void Tick(double now) override {
        if (now >= _nextReplay) {
            _nextReplay = now + kReplay;
            _client.ReplayBuffer();
        }
        _client.Step(kClock + now);
        _server->Update(kClock + now);
        while (const auto p = _server->ReceivePayload(0))
            _serverChannel.OnPayload(*p);
    }

  private:
    Latencies& _latencies;
    std::unique_ptr<netcode::Server> _server;
    GameConnection _client{{}, [](const ReceivedMessage&) {}};
    double _nextReplay = 0;
    GameChannel _serverChannel{
        GameChannel::Settings{0, 1, 1}, [this](auto p) { _server->SendPayload(0, p); },
        [this](const ReceivedMessage& m) { _latencies.Delivered(m.payload); }};
};

class EnetStack final : public Stack {
  public:
    EnetStack(UdpShim& shim, Latencies& latencies) : _latencies(latencies) {
        ENetAddress bind{};
        enet_address_set_host_ip(&bind, "127.0.0.1");
        bind.port = 0;
        _server = enet_host_create(&bind, 1, 1, 0, 0);
        shim.SetTarget(
            *netcode::Address::Parse("127.0.0.1:" + std::to_string(_server->address.port)));
        _client = enet_host_create(nullptr, 1, 1, 0, 0);
        ENetAddress front{};
        enet_address_set_host_ip(&front, "127.0.0.1");
        front.port = shim.Front().Port();
        _peer = enet_host_connect(_client, &front, 1, 0);
    }
    ~EnetStack() override {
        enet_host_destroy(_client);
        enet_host_destroy(_server);
    }

    bool Connected() const override { return _connected; }
    void Send(std::uint32_t index) override {
        std::array<std::uint8_t, 8> payload{};
        std::memcpy(payload.data(), &index, 4);
        enet_peer_send(
            _peer, 0,
            enet_packet_create(payload.data(), payload.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(_client);  // on the wire now, not at the next tick's service
    }
    void Tick(double) override {
        ENetEvent event;
        while (enet_host_service(_client, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT)
                _connected = true;
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        }
        while (enet_host_service(_server, &event, 0) > 0) {
            if (event.type != ENET_EVENT_TYPE_RECEIVE)
                continue;
            _latencies.Delivered({event.packet->data, event.packet->dataLength});
            enet_packet_destroy(event.packet);
        }
    }

  private:
    Latencies& _latencies;
    ENetHost* _server = nullptr;
    ENetHost* _client = nullptr;
    ENetPeer* _peer = nullptr;
    bool _connected = false;
};

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Both stacks side by side once per seed; the medians over the seeds.
void Compare(benchmark::State& state, const Traffic& traffic) {
    vexor::Log::SetMinLevel(vexor::LogLevel::Warning);
    enet_initialize();
    for (auto _ : state) {
        std::vector<double> p50, p99, enetP50, enetP99, p99Ratio;
        double delivered = 0, enetDelivered = 0;
        for (const std::uint32_t seed : kSeeds) {
            Latencies ours(traffic.messages), enet(traffic.messages);
            UdpShim ourShim(seed), enetShim(seed);
            VexorStack ourStack(ourShim, ours);
            EnetStack enetStack(enetShim, enet);
            Lane a{ourShim, ourStack, ours}, b{enetShim, enetStack, enet};
            Drive(a, b, traffic);
            delivered += static_cast<double>(ours.samples.size());
            enetDelivered += static_cast<double>(enet.samples.size());
            p50.push_back(ours.Percentile(0.50));
            p99.push_back(ours.Percentile(0.99));
            enetP50.push_back(enet.Percentile(0.50));
            enetP99.push_back(enet.Percentile(0.99));
            p99Ratio.push_back(enetP99.back() > 0 ? p99.back() / enetP99.back() : 0);
        }
        const double runs = static_cast<double>(std::size(kSeeds));
        state.counters["delivered"] = delivered / runs;
        state.counters["enet_delivered"] = enetDelivered / runs;
        state.counters["p50_ms"] = Median(p50);
        state.counters["p99_ms"] = Median(p99);
        state.counters["enet_p50_ms"] = Median(enetP50);
        state.counters["enet_p99_ms"] = Median(enetP99);
        const double enetMedianP50 = Median(enetP50);
        state.counters["p50_ratio"] = enetMedianP50 > 0 ? Median(p50) / enetMedianP50 : 0;
        vexor::bench::AtMost(state, "p99_ratio", Median(p99Ratio), 1.0);
        if (delivered < runs * traffic.messages)
            state.SkipWithError("our stack lost messages");
    }
    enet_deinitialize();
}

void BM_ReliableLatencyAgainstEnet(benchmark::State& state) {
    Compare(state, kDense);
}
void BM_ReliableLatencyAgainstEnetSparse(benchmark::State& state) {
    Compare(state, kSparse);
}
BENCHMARK(BM_ReliableLatencyAgainstEnet)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ReliableLatencyAgainstEnetSparse)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
