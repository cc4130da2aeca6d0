#pragma once

// The client's router session against a small router on loopback: the real
// NetworkManager in a stepped test application, and a WebSocket server on a
// network loop of its own that records every envelope it receives.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/EventManager.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Application.h"
#include "engine/websocket/WebSocket.h"
#include "engine/websocket/WebSocketServer.h"
#include "net/router/Network.h"
#include "net/router/NetworkManager.h"
#include "protocol/ReadVerified.h"
#include "schema/router_generated.h"

namespace vexor::net::router::testing {

using Bytes = std::vector<std::uint8_t>;
using ConnectionId = engine::WebSocketServer::ConnectionId;

inline std::string Str(const flatbuffers::String* text) {
    return text ? text->str() : std::string();
}

// One envelope as the router received it, with its raw bytes kept so tests
// can look at which fields are present.
struct Frame {
    ConnectionId connection = 0;
    std::string service;
    std::string endpoint;
    Bytes payload;
    Bytes raw;

    const Packets::Packet* Envelope() const {
        return flatbuffers::GetRoot<Packets::Packet>(raw.data());
    }
    template <typename Table>
    const Table* As() const {
        return protocol::ReadVerified<Table>(payload, "test payload");
    }
};

template <typename Build>
Bytes Finished(std::size_t capacity, Build&& build) {
    flatbuffers::FlatBufferBuilder builder(capacity);
    builder.Finish(build(builder));
    return Bytes(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
}

class TestRouter {
  public:
    // Answers every "r"/"JO" with "r"/"JA" while set.
    bool answerJoin = true;

    engine::NetworkLoop loop;
    std::vector<ConnectionId> connected;
    std::vector<ConnectionId> disconnected;
    std::vector<Frame> frames;
    int undecodable = 0;

    // Port 0 picks a free one; a given port lets a router come back where it was.
    explicit TestRouter(std::uint16_t port = 0) {
        server = engine::WebSocketServer::Create(
            loop,
            {.onConnect = [this](ConnectionId id, std::string_view) { connected.push_back(id); },
             .onMessage = [this](ConnectionId id,
                                 std::span<const std::uint8_t> bytes) { Receive(id, bytes); },
             .onDisconnect = [this](ConnectionId id) { disconnected.push_back(id); }},
            {.maxFrame = 64 * 1024});
        listening = server->Listen("127.0.0.1", port, "/ws", listenError);
    }

    bool listening = false;
    std::string listenError;
    std::uint16_t Port() const { return server->Port(); }
    ConnectionId Latest() const { return connected.empty() ? 0 : connected.back(); }

    void Send(ConnectionId id, std::string_view service, std::string_view endpoint,
              std::span<const std::uint8_t> payload = {}) {
        const auto packet = Network::CreatePacket(service, endpoint, payload, 0, "");
        server->Send(id, {packet.data(), packet.size()});
    }
    void SendRaw(ConnectionId id, std::span<const std::uint8_t> bytes) { server->Send(id, bytes); }
    void Close(ConnectionId id) { server->Close(id); }

    std::vector<const Frame*> Received(std::string_view endpoint, ConnectionId id = 0) const {
        std::vector<const Frame*> found;
        for (const auto& frame : frames) {
            if (frame.endpoint == endpoint && (id == 0 || frame.connection == id))
                found.push_back(&frame);
        }
        return found;
    }
    std::size_t Count(std::string_view endpoint, ConnectionId id = 0) const {
        return Received(endpoint, id).size();
    }

    std::unique_ptr<engine::WebSocketServer> server;

  private:
    void Receive(ConnectionId id, std::span<const std::uint8_t> bytes) {
        Frame frame;
        frame.connection = id;
        frame.raw.assign(bytes.begin(), bytes.end());
        const auto* packet = protocol::ReadVerified<Packets::Packet>(frame.raw, "test envelope");
        if (!packet) {
            ++undecodable;
            return;
        }
        frame.service = Str(packet->Service());
        frame.endpoint = Str(packet->Endpoint());
        if (packet->Payload())
            frame.payload.assign(packet->Payload()->begin(), packet->Payload()->end());
        const bool join = frame.service == "r" && frame.endpoint == "JO";
        frames.push_back(std::move(frame));
        if (join && answerJoin)
            Send(id, "r", "JA");
    }
};

// A stepped application with in-memory settings, the bus and a router on
// loopback that the session's deployment points at.
class RouterSessionTest : public ::testing::Test {
  protected:
    static constexpr double kFrame = 0.25;  // exact in binary: stepped times add up exactly

    RouterSessionTest() {
        engine::Settings::SetCurrent(std::make_unique<engine::Settings>());
        const auto port = static_cast<std::int32_t>(router.Port());
        NetworkManager::Deployment = {"127.0.0.1", port, port, "/ws"};
        core::EventManager::Make();
    }

    ~RouterSessionTest() override {
        Network::RouterJoinAckHandler = nullptr;
        Network::ReconnectHandler = nullptr;
        Network::SetNotices(nullptr);
        NetworkManager::Deployment = {};
        engine::Settings::SetCurrent(nullptr);
    }

    void SetUp() override { ASSERT_TRUE(router.listening); }

    NetworkManager& Manager() { return *NetworkManager::i(); }
    NetworkManager::State State() { return NetworkManager::i()->GetState(); }

    // Frames without advancing game time until `done` holds, while real time
    // lets the sockets talk; false after `seconds` of real time.
    bool PumpUntil(const std::function<bool()>& done, double seconds = 3.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            router.loop.Poll();
            if (alsoPoll)
                alsoPoll();
            app.Step(0);
            if (!done())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Game time passes in whole frames; the sockets get no real time.
    void Advance(double seconds) {
        for (double passed = 0; passed < seconds; passed += kFrame) {
            router.loop.Poll();
            if (alsoPoll)
                alsoPoll();
            app.Step(kFrame);
        }
    }

    // Connects and waits until the router accepted the join.
    bool ConnectAndAck() {
        Network::Connect();
        return PumpUntil([this] { return State() == NetworkManager::State::Acked; });
    }

    engine::TestApplication app;
    TestRouter router;
    // Another server's loop, run along with the router's.
    std::function<void()> alsoPoll;
};

}  // namespace vexor::net::router::testing
