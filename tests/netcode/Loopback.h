/*
 * Runs a real netcode server and its clients in one process over loopback sockets, on a clock that
 * moves only when a test steps it. StartServer has to come first, since default token parameters
 * ask the server for its address. AddClient then begins a connect with a token sealed under the
 * fixture's private key, and Step or StepUntil carry the handshake forward. What a client reports
 * through its handlers lands in the Recorder stored beside it.
 */
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "netcode/Client.h"
#include "netcode/ConnectToken.h"
#include "netcode/Server.h"

namespace vexor::netcode::loopback {

inline constexpr uint64_t kProtocolId = 0x1122334455667788ull;
inline constexpr double kStartTime = 1'700'000'000.0;  // the server's clock, unix seconds
inline constexpr double kStep = 0.05;

// Port 0 leaves the choice to the OS, so the real port must be read back from the opened socket.
inline Address Loopback4() {
    return *Address::Parse("127.0.0.1:0");
}

// Everything a client reported, in order.
struct Recorder {
    std::vector<ClientState> states;
    std::vector<std::vector<uint8_t>> messages;

    // Both handlers capture this, so the Recorder must not move while the client can still call
    // them.
    void Attach(Client& client) {
        client.SetStateChangedHandler([this](ClientState state) { states.push_back(state); });
        client.SetMessageHandler([this](std::span<const uint8_t> payload) {
            messages.emplace_back(payload.begin(), payload.end());
        });
    }
};

// A server on loopback, clients, and one stepped clock for all of them.
class LoopbackTest : public ::testing::Test {
  public:
    // A failed ASSERT_TRUE leaves only this function; the calling test carries on.
    void StartServer(int maxClients = 4, std::optional<Address> publicAddress = std::nullopt,
                     size_t receiveQueueSize = 256) {
        ServerConfig config;
        config.bindAddress = bind;
        config.publicAddress = publicAddress;
        config.protocolId = kProtocolId;
        config.privateKey = privateKey;
        config.maxClients = maxClients;
        config.receiveQueueSize = receiveQueueSize;
        server = std::make_unique<Server>(config);
        ASSERT_TRUE(server->Start(time));
    }

    ConnectTokenParams Params(uint64_t clientId, std::vector<Address> addresses = {}) const {
        ConnectTokenParams params;
        params.protocolId = kProtocolId;
        params.createTimestamp = uint64_t(time);
        params.expireSeconds = 30;
        // One second is 20 steps of kStep.
        params.timeoutSeconds = 1;
        params.clientId = clientId;
        // Falling back to the server's own address dereferences server, so it must exist by now.
        if (addresses.empty())
            addresses.push_back(server->PublicAddress());
        for (const Address& address : addresses)
            params.serverAddresses.Add(address);
        params.userData[0] = uint8_t(clientId);
        params.userData[255] = 0xAB;
        return params;
    }

    std::array<uint8_t, kConnectTokenBytes> Token(const ConnectTokenParams& params) const {
        auto token = GenerateConnectToken(params, privateKey);
        EXPECT_TRUE(token.has_value());
        return token.value_or(std::array<uint8_t, kConnectTokenBytes>{});
    }

    Client& AddClient(uint64_t clientId) {
        // Entries live on the heap so that a growing vector moves only pointers; returned
        // references and the recorder's captured this stay valid.
        auto& entry = clients.emplace_back(std::make_unique<Entry>());
        entry->recorder.Attach(entry->client);
        EXPECT_TRUE(entry->client.Connect(Token(Params(clientId)), false, time));
        return entry->client;
    }

    Recorder& RecorderOf(const Client& client) {
        for (auto& entry : clients) {
            if (&entry->client == &client)
                return entry->recorder;
        }
        ADD_FAILURE() << "unknown client";
        return clients.front()->recorder;
    }

    // One step of the shared clock: every client ticks, then the server.
    void Step(bool serverRuns = true) {
        time += kStep;
        for (auto& entry : clients)
            entry->client.Tick(time);
        if (serverRuns && server)
            server->Update(time);
    }

    // The condition is tested before each step, so none is taken if it already holds. The default
    // 100 steps cover 5 s of test time.
    template <typename Done>
    bool StepUntil(Done done, int maxSteps = 100, bool serverRuns = true) {
        for (int i = 0; i < maxSteps && !done(); ++i)
            Step(serverRuns);
        return done();
    }

    // Also true when there are no clients.
    bool AllConnected() const {
        for (auto& entry : clients) {
            if (entry->client.State() != ClientState::Connected)
                return false;
        }
        return true;
    }

    struct Entry {
        Client client;
        Recorder recorder;
    };

    Address bind = Loopback4();
    Key privateKey = Key::Random();
    double time = kStartTime;
    std::unique_ptr<Server> server;
    std::vector<std::unique_ptr<Entry>> clients;
};

inline std::vector<uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

}  // namespace vexor::netcode::loopback
