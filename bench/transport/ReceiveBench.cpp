// Heap allocations of the receive path once warm, on every thread of the
// process: a world state from a netcode server through the client's
// transport (its tick thread: netcode client, channel, the world-state slot
// and the post; the main thread: the queue's drain and the delivery to the
// match), and an input arriving at the server (netcode server, its queue and
// the server's channel). The goal is none. What the match does with a world
// state is the match benchmark's.

#include <benchmark/benchmark.h>
#include <flatbuffers/flatbuffers.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "common/Log.h"
#include "core/EventManager.h"
#include "core/MainThreadQueue.h"
#include "engine/scene/Application.h"
#include "goals/Goal.h"
#include "net/channel/GameChannel.h"
#include "net/game/UDPManager.h"
#include "netcode/ConnectToken.h"
#include "netcode/Server.h"
#include "schema/game_generated.h"

std::uint64_t AllocationCount();

namespace {

using vexor::net::game::GameChannel;
using vexor::net::game::MatchGateway;
using vexor::net::game::ReceivedMessage;
using vexor::net::game::UDPManager;
using vexor::protocol::GameUDPEndpoints;
namespace netcode = vexor::netcode;

constexpr std::uint64_t kProtocolId = 0x56584f52ull;
constexpr double kStart = 1'700'000'000;

// Counts what reaches the match; keeps nothing.
class CountingGateway final : public MatchGateway {
  public:
    explicit CountingGateway(std::uint64_t& delivered) : _delivered(delivered) {}
    bool HasMatch() const override { return true; }
    void OnMessage(GameUDPEndpoints, std::span<const std::uint8_t> payload,
                   std::uint16_t) override {
        _delivered += payload.empty() ? 0 : 1;
    }
    void OnJoinAccepted(const UDPPackets::JoinMatchAck&) override {}

  private:
    std::uint64_t& _delivered;
};

std::vector<std::uint8_t> TenPlayerWorldState() {
    flatbuffers::FlatBufferBuilder b(512);
    std::vector<flatbuffers::Offset<UDPPackets::PlayerState>> states;
    for (std::uint8_t n = 1; n <= 10; ++n)
        states.push_back(UDPPackets::CreatePlayerState(b, n, n * 1.5f, n * -0.5f, 1000u + n));
    b.Finish(UDPPackets::CreateWorldState(b, b.CreateVector(states)));
    return {b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize()};
}

// The client's transport in a stepped application against a netcode server
// and its channel on loopback.
class ClientAndServer {
  public:
    ClientAndServer() {
        vexor::Log::SetMinLevel(vexor::LogLevel::Warning);
        vexor::core::EventManager::Make();
        vexor::core::MainThreadQueue::initMainThreadQueue(false);
        UDPManager::SetMatchGateway(std::make_unique<CountingGateway>(delivered));
        netcode::ServerConfig config;
        config.bindAddress = *netcode::Address::Parse("127.0.0.1:0");
        config.protocolId = kProtocolId;
        config.privateKey = netcode::Key::Random();
        config.maxClients = 1;
        _server = std::make_unique<netcode::Server>(config);
        _server->Start(kStart);
        _server->SetClientConnectedHandler([this](int index) { _client = index; });
        netcode::ConnectTokenParams params;
        params.protocolId = kProtocolId;
        params.createTimestamp = static_cast<std::uint64_t>(kStart);
        params.timeoutSeconds = 10;
        params.clientId = 1;
        params.serverAddresses.Add(_server->PublicAddress());
        _manager = UDPManager::Make();
        _manager->SetTickInterval(std::chrono::milliseconds(1));
        _manager->ConnectToServer(*netcode::GenerateConnectToken(params, config.privateKey),
                                  static_cast<std::uint64_t>(kStart));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!(_manager->IsConnected() && _client >= 0) &&
               std::chrono::steady_clock::now() < deadline)
            Frame();
    }
    ~ClientAndServer() {
        _manager->DisconnectFromServer();
        UDPManager::SetMatchGateway(nullptr);
    }

    bool Connected() const { return _client >= 0 && _manager->IsConnected(); }

    // One world state out; frames until the match has it (or a second passed).
    bool WorldStateRoundTrip() {
        const std::uint64_t before = delivered;
        _serverChannel.Send(static_cast<std::uint8_t>(GameUDPEndpoints::WorldState), _worldState,
                            false);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (delivered == before && std::chrono::steady_clock::now() < deadline)
            Frame();
        return delivered > before;
    }

    std::uint64_t delivered = 0;

  private:
    void Frame() {
        _app.Step(1.0 / 60.0);
        _server->Update(_manager->ServerTime());
        while (_client >= 0 && _server->ReceivePayload(_client)) {
        }
        std::this_thread::yield();
    }

    vexor::engine::TestApplication _app;
    std::unique_ptr<netcode::Server> _server;
    int _client = -1;
    UDPManager* _manager = nullptr;
    std::vector<std::uint8_t> _worldState = TenPlayerWorldState();
    GameChannel _serverChannel{GameChannel::Settings{0, 1, 1},
                               [this](std::span<const std::uint8_t> p) {
                                   if (_client >= 0)
                                       _server->SendPayload(_client, p);
                               },
                               [](const ReceivedMessage&) {}};
};

void BM_WorldStateReceive(benchmark::State& state) {
    ClientAndServer pair;
    if (!pair.Connected()) {
        state.SkipWithError("the transport did not connect");
        return;
    }
    for (int n = 0; n < 200; ++n)
        pair.WorldStateRoundTrip();  // warm: queues and buffers at their size
    const std::uint64_t before = AllocationCount();
    std::uint64_t lost = 0;
    for (auto _ : state)
        lost += pair.WorldStateRoundTrip() ? 0 : 1;
    const auto allocations = static_cast<double>(AllocationCount() - before);
    vexor::bench::AtMost(state, "allocs_per_state",
                         allocations / static_cast<double>(state.iterations()), 0);
    state.counters["lost"] = static_cast<double>(lost);
}
BENCHMARK(BM_WorldStateReceive)->Iterations(2000)->UseRealTime();

}  // namespace
