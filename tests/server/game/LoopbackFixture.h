/*
 * Hosts a GameServer and its clients in one process and lets a test decide when time passes.
 * Connect issues a token, creates a TestClient and steps until it is connected. Step then moves
 * the shared time on for the clients and after them the server. Whatever a client receives is
 * appended to its list, which All and CountOf filter by endpoint. Tokens and server share one key,
 * one protocol id and one clock, and nothing is sent or read between steps.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "RoomHarness.h"
#include "net/channel/GameConnection.h"
#include "netcode/ConnectToken.h"
#include "protocol/ReadVerified.h"
#include "schema/game_generated.h"
#include "server/game/GameServer.h"

// Real client connections (netcode.io and the client's framing) against a
// GameServer on loopback UDP, all driven by one stepped clock.
namespace vexor::server::game::testing {

// The server and the tokens must agree on this value, as netcode.io turns away a token made for
// another protocol id.
inline constexpr uint64_t kProtocolId = 0x5645584f52ull;
inline constexpr double kStart = 1'700'000'000.0;  // token timestamps are unix seconds
// Run(0.5) is therefore about 30 steps.
inline constexpr double kStep = 1.0 / 60;

// A protocol-level player: the client's game connection.
class TestClient {
  public:
    bool Connect(const std::array<uint8_t, netcode::kConnectTokenBytes>& token, double now) {
        return net.Connect(token, now);
    }
    bool Connected() const { return net.Connected(); }

    // The builder must be finished before the call, since its buffer pointer is only valid then.
    void Send(Endpoint endpoint, flatbuffers::FlatBufferBuilder& b, bool reliable = true) {
        net.Send(endpoint, {b.GetBufferPointer(), b.GetSize()}, reliable);
    }
    void SendEmpty(Endpoint endpoint) { net.Send(endpoint, {}, true); }
    // Deaf, every payload is lost, so nothing is acknowledged either.
    void Deafen(bool deaf) {
        // A drop rate of 1 loses everything on the second link, and passing false removes the
        // simulated link again.
        net.SetLinks(std::nullopt, deaf ? std::optional(net::game::SimulatedLink{{.dropRate = 1}})
                                        : std::nullopt);
    }

    void Join(std::string_view room) {
        flatbuffers::FlatBufferBuilder b;
        // A string_view need not end in a zero byte, so it is copied into a string first.
        b.Finish(UDPPackets::CreateJoinMatchDirect(b, std::string(room).c_str()));
        Send(Endpoint::JoinMatch, b);
    }

    // Every received message of one kind, read as `Table` (verified).
    template <typename Table>
    std::vector<const Table*> All(Endpoint endpoint) const {
        std::vector<const Table*> tables;
        for (const auto& [e, bytes] : received) {
            if (e != static_cast<uint8_t>(endpoint))
                continue;
            // A payload that fails verification is left out, so All can return fewer entries than
            // CountOf reports. The tables are read in place and depend on the bytes in `received`.
            if (const auto* t = protocol::ReadVerified<Table>(bytes, "test"))
                tables.push_back(t);
        }
        return tables;
    }
    int CountOf(Endpoint endpoint) const {
        return static_cast<int>(std::count_if(received.begin(), received.end(), [&](auto& r) {
            return r.first == static_cast<uint8_t>(endpoint);
        }));
    }

    // Declared before `net`, so it is still there for as long as the connection's callback may
    // append to it.
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> received;
    // The callback keeps `this`, so a TestClient must stay at one address.
    net::game::GameConnection net{
        {}, [this](const net::game::ReceivedMessage& m) {
            received.push_back({m.endpoint, {m.payload.begin(), m.payload.end()}});
        }};
};

class GameServerLoopback : public ::testing::Test {
  protected:
    void SetUp() override {
        GameServerConfig config;
        config.bind = *netcode::Address::Parse("127.0.0.1:0");
        config.protocolId = kProtocolId;
        config.privateKey = key;
        config.maxClients = 32;
        server = std::make_unique<GameServer>(catalogue, layout,
                                              [] { return std::make_unique<OpenFloor>(); });
        ASSERT_TRUE(server->Start(config, now));
        ASSERT_TRUE(server->CreateRoom({"ROOM01", TestProfile(), false, 5}));
        ASSERT_TRUE(server->CreateRoom({"ROOM02", TestProfile(), false, 6}));
        // An id already in use is refused.
        EXPECT_FALSE(server->CreateRoom({"ROOM01", TestProfile(), false, 5}));
    }

    TestClient& Connect(std::string_view room, std::string_view name) {
        netcode::ConnectTokenParams params;
        params.protocolId = kProtocolId;
        params.createTimestamp = static_cast<uint64_t>(now);
        params.expireSeconds = 60;
        params.timeoutSeconds = 10;
        // Ids start at 1 and are never reused within a test.
        params.clientId = ++nextClientId;
        params.serverAddresses.Add(server->PublicAddress());
        params.userData =
            *ConnectUserData{"user-" + std::string(name), std::string(name), std::string(room)}
                 .Encode();
        // Held by pointer, so the returned reference stays valid when later clients make the
        // vector grow.
        auto& client = *clients.emplace_back(std::make_unique<TestClient>());
        EXPECT_TRUE(client.Connect(*netcode::GenerateConnectToken(params, key), now));
        Run(0.5, [&] { return client.Connected(); });
        EXPECT_TRUE(client.Connected());
        return client;
    }

    // Steps the shared clock until `done` or `seconds` have passed.
    template <typename Done>
    void Run(double seconds, Done done) {
        // The condition is tested before each step, so one that already holds costs no time.
        for (double t = 0; t < seconds && !done(); t += kStep)
            Step();
    }
    void Run(double seconds) {
        Run(seconds, [] { return false; });
    }
    void Step() {
        now += kStep;
        for (auto& c : clients) {
            c->net.Step(now);
            if (++replayCounter % 12 == 0)
                c->net.ReplayBuffer();
        }
        // The server goes last, so clients read what it sends here in the next step at the
        // earliest.
        server->Update(now);
    }

    std::vector<TestClient*> FullRoom(std::string_view room) {
        std::vector<TestClient*> players;
        for (int i = 0; i < 4; ++i) {
            auto& c = Connect(room, std::string(room) + "-p" + std::to_string(i));
            c.Join(room);
            players.push_back(&c);
        }
        // The room has to exist. If it never starts, this merely times out, which is why tests
        // check `started` themselves.
        Run(2, [&] { return server->QueryRoom(room)->started; });
        Run(0.2);  // the game start reaches the clients
        return players;
    }

    // Declared before the server that is built from them, so both the catalogue and the layout
    // outlive it.
    Catalogue catalogue = TestCatalogue();
    StationLayout layout = TestLayout();
    netcode::Key key = netcode::Key::Random();
    double now = kStart;
    std::unique_ptr<GameServer> server;
    std::vector<std::unique_ptr<TestClient>> clients;
    uint64_t nextClientId = 0;
    int replayCounter = 0;
};

}  // namespace vexor::server::game::testing
