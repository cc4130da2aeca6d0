// Reliable message latency under a bad link: our game channel over netcode.io
// against ENet's reliable channel, both through the same loopback UDP shim
// (10% loss each way, 50 ms round trip), both polled every 16 ms as the game
// polls its transport. One message every 16 ms from client to server; the
// latency is from Send to delivery on the server, in wall time.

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
constexpr int kMessages = 400;
constexpr double kTick = 0.016;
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
    std::vector<double> sentAt = std::vector<double>(kMessages, 0.0);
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

// Polls every millisecond, ticks the stack every 16 ms, sends one message per
// tick once connected, and stops when all arrived or time ran out.
template <typename Stack>
void Drive(Stack& stack, UdpShim& shim, Latencies& latencies) {
    double nextTick = Now(), deadline = Now() + 5.0;
    int sent = 0;
    while (Now() < deadline && static_cast<int>(latencies.samples.size()) < kMessages) {
        shim.Pump(Now());
        if (Now() >= nextTick) {
            nextTick += kTick;
            stack.Tick(Now());
            if (stack.Connected() && sent < kMessages) {
                if (sent == 0)
                    deadline = Now() + kMessages * kTick + 5.0;
                latencies.sentAt[sent] = Now();
                stack.Send(static_cast<std::uint32_t>(sent++));
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

class VexorStack {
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

    bool Connected() const { return _client.Connected(); }
    void Send(std::uint32_t index) {
        std::array<std::uint8_t, 8> payload{};
        std::memcpy(payload.data(), &index, 4);
        _client.Send(static_cast<vexor::protocol::GameUDPEndpoints>(12), payload, true);
    }
    void Tick(double now) {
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

class EnetStack {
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
    ~EnetStack() {
        enet_host_destroy(_client);
        enet_host_destroy(_server);
    }

    bool Connected() const { return _connected; }
    void Send(std::uint32_t index) {
        std::array<std::uint8_t, 8> payload{};
        std::memcpy(payload.data(), &index, 4);
        enet_peer_send(
            _peer, 0,
            enet_packet_create(payload.data(), payload.size(), ENET_PACKET_FLAG_RELIABLE));
    }
    void Tick(double) {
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

template <typename Stack>
Latencies Measure(std::uint32_t seed) {
    Latencies latencies;
    UdpShim shim(seed);
    Stack stack(shim, latencies);
    Drive(stack, shim, latencies);
    return latencies;
}

void BM_ReliableLatencyAgainstEnet(benchmark::State& state) {
    vexor::Log::SetMinLevel(vexor::LogLevel::Warning);
    enet_initialize();
    for (auto _ : state) {
        Latencies ours = Measure<VexorStack>(7);
        Latencies enet = Measure<EnetStack>(7);
        state.counters["delivered"] = static_cast<double>(ours.samples.size());
        state.counters["enet_delivered"] = static_cast<double>(enet.samples.size());
        const double p50 = ours.Percentile(0.50), p99 = ours.Percentile(0.99);
        const double enetP50 = enet.Percentile(0.50), enetP99 = enet.Percentile(0.99);
        state.counters["p50_ms"] = p50;
        state.counters["p99_ms"] = p99;
        state.counters["enet_p50_ms"] = enetP50;
        state.counters["enet_p99_ms"] = enetP99;
        state.counters["p50_ratio"] = enetP50 > 0 ? p50 / enetP50 : 0;
        state.counters["p99_ratio"] = enetP99 > 0 ? p99 / enetP99 : 0;
    }
    enet_deinitialize();
}
BENCHMARK(BM_ReliableLatencyAgainstEnet)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
