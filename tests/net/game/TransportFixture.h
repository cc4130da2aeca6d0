/*
 * Lets a test drive the client transport and a netcode server in turn and then read what came of
 * it. Frame steps the application, pumps the server at the transport's own time and sleeps briefly
 * so that the tick thread can run; FrameUntil repeats this until a condition holds. What the
 * server gets ends up in TestServer::received, and what the client passes to the match and the
 * popups ends up in a shared MatchRecord. TestServer can also be pumped by hand, without the
 * manager.
 */
#pragma once

// A client transport against a small game server on loopback: UDPManager in
// a stepped test application, with its real tick thread and netcode client,
// and a netcode server carrying a server-side GameChannel.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/EventManager.h"
#include "core/MainThreadQueue.h"
#include "engine/platform/Analytics.h"
#include "engine/scene/Application.h"
#include "net/channel/GameChannel.h"
#include "net/game/UDPManager.h"
#include "netcode/ConnectToken.h"
#include "netcode/Server.h"
#include "schema/game_generated.h"

namespace vexor::net::game::testing {

using Bytes = std::vector<std::uint8_t>;

// What reached the match and the popups, on the main thread.
struct MatchRecord {
    struct Message {
        protocol::GameUDPEndpoints endpoint;
        Bytes payload;
        std::uint16_t sequence;
    };
    bool hasMatch = false;
    bool matchOver = false;
    std::vector<Message> messages;
    std::vector<std::string> joinedRooms;
    std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> joinFailedPopups;
    int disconnectedPopups = 0;
    std::string disconnectReason;  // the latest
    // Goes false with the first checked call from another thread and stays so. `mainThread` is
    // taken at construction, so the record has to be built on the main thread.
    bool allOnMainThread = true;
    std::thread::id mainThread = std::this_thread::get_id();
    void Check() { allOnMainThread = allOnMainThread && std::this_thread::get_id() == mainThread; }
};

class RecordingGateway final : public MatchGateway {
  public:
    explicit RecordingGateway(MatchRecord& record) : _record(record) {}
    bool HasMatch() const override { return _record.hasMatch; }
    bool MatchOver() const override { return _record.matchOver; }
    void OnMessage(protocol::GameUDPEndpoints endpoint, std::span<const std::uint8_t> payload,
                   std::uint16_t sequence) override {
        _record.Check();
        _record.messages.push_back({endpoint, Bytes(payload.begin(), payload.end()), sequence});
    }
    void OnJoinAccepted(const UDPPackets::JoinMatchAck& answer) override {
        _record.Check();
        // The room is copied out of the flatbuffer, and an absent one is recorded as an empty
        // string. Setting hasMatch below makes HasMatch answer true from then on.
        _record.joinedRooms.push_back(answer.RoomID() ? answer.RoomID()->str() : "");
        _record.hasMatch = true;
    }

  private:
    MatchRecord& _record;
};

class RecordingPopups final : public TransportPopups {
  public:
    explicit RecordingPopups(MatchRecord& record) : _record(record) {}
    void ShowJoinFailed(std::optional<std::string_view> header,
                        std::optional<std::string_view> message) override {
        _record.Check();
        // An absent text stays nullopt, so tests can tell it from an empty one.
        _record.joinFailedPopups.emplace_back(
            header ? std::optional<std::string>(*header) : std::nullopt,
            message ? std::optional<std::string>(*message) : std::nullopt);
    }
    void ShowDisconnected(std::string_view reason) override {
        _record.Check();
        ++_record.disconnectedPopups;
        _record.disconnectReason = reason;
    }

  private:
    MatchRecord& _record;
};

// Flattens an event to one string: key a with parameter b and value 3 is recorded as a b=3.
struct RecordingAnalytics final : engine::AnalyticsSink {
    std::vector<std::string> events;
    void LogEvent(std::string_view key) override { events.emplace_back(key); }
    void LogEvent(std::string_view key, std::string_view parameter,
                  std::string_view value) override {
        events.push_back(std::string(key) + " " + std::string(parameter) + "=" +
                         std::string(value));
    }
    void LogEvent(std::string_view key, std::string_view parameter, int value) override {
        events.push_back(std::string(key) + " " + std::string(parameter) + "=" +
                         std::to_string(value));
    }
};

// The game server's side of one connection.
class TestServer {
  public:
    static constexpr std::uint64_t kProtocolId = 0x56584f52ull;

    explicit TestServer(double now) {
        netcode::ServerConfig config;
        config.bindAddress = *netcode::Address::Parse("127.0.0.1:0");
        config.protocolId = kProtocolId;
        config.privateKey = _key;
        config.maxClients = 2;
        _server = std::make_unique<netcode::Server>(config);
        started = _server->Start(now);
        // The latest client to connect becomes the one served. Without the reset its messages
        // would continue the numbering of the connection before it.
        _server->SetClientConnectedHandler([this](int index) {
            _client = index;
            channel.Reset();  // a new connection numbers from 0
        });
    }

    std::array<std::uint8_t, netcode::kConnectTokenBytes> Token(double now, int timeout = 5) const {
        netcode::ConnectTokenParams params;
        params.protocolId = kProtocolId;
        params.createTimestamp = static_cast<std::uint64_t>(now);
        params.expireSeconds = 60;
        params.timeoutSeconds = timeout;
        // A fresh id for each token makes a reconnect count as another client; the counter is
        // mutable because Token is const.
        params.clientId = ++_nextClientId;
        params.serverAddresses.Add(_server->PublicAddress());
        return netcode::GenerateConnectToken(params, _key).value();
    }

    void Pump(double now) {
        if (link) {
            // Payloads held by the link go to netcode before Update. The client is checked at
            // delivery, as it may have been dropped since the payload was queued.
            link->Deliver(now, [this](auto p) {
                if (_client >= 0)
                    _server->SendPayload(_client, p);
            });
        }
        _server->Update(now);
        if (_client < 0)
            return;
        while (const auto payload = _server->ReceivePayload(_client))
            channel.OnPayload(*payload);
        // Link sends are stamped with this, so a payload sent between pumps counts its latency
        // from the last pump that had a client.
        _now = now;
    }

    // The server ends the connection, as when it shuts down.
    void Drop() {
        // exchange clears the index before DisconnectClient runs, so from that point the send
        // callback has no client to address.
        if (_client >= 0)
            _server->DisconnectClient(std::exchange(_client, -1));
    }

    void Send(protocol::GameUDPEndpoints endpoint, std::span<const std::uint8_t> payload,
              bool reliable = true) {
        channel.Send(static_cast<std::uint8_t>(endpoint), payload, reliable);
    }

    // The index stays set when a client leaves by itself, so the server is asked as well.
    bool HasClient() const { return _client >= 0 && _server->ClientConnected(_client); }

    struct Message {
        std::uint8_t endpoint;
        std::uint16_t sequence;
        Bytes payload;
        bool reliable;
    };

    std::optional<LossyLink> link;  // the server's outgoing payloads, when set
    std::vector<Message> received;
    GameChannel channel{
        GameChannel::Settings{0, 1, 1},
        [this](std::span<const std::uint8_t> p) {
            // With a link the payload waits for Pump. Without one it goes straight to netcode, or
            // is dropped if there is no client.
            if (link) {
                link->Send(p, _now);
            } else if (_client >= 0) {
                _server->SendPayload(_client, p);
            }
        },
        [this](const ReceivedMessage& m) {
            received.push_back({m.endpoint, m.sequence.value,
                                Bytes(m.payload.begin(), m.payload.end()), m.reliable});
        }};
    bool started = false;

  private:
    netcode::Key _key = netcode::Key::Random();
    std::unique_ptr<netcode::Server> _server;
    int _client = -1;
    double _now = 0;
    mutable std::uint64_t _nextClientId = 0;
};

class TransportTest : public ::testing::Test {
  protected:
    static constexpr std::uint64_t kStart = 1'700'000'000;

    // Gateway, popups and sink are in place before Make, so the manager has them from its start.
    // `analytics` is a plain pointer taken before the sink is moved away, for use until the
    // destructor replaces the sink.
    TransportTest() {
        core::EventManager::Make();
        core::MainThreadQueue::initMainThreadQueue(false);
        UDPManager::SetMatchGateway(std::make_unique<RecordingGateway>(record));
        UDPManager::SetPopups(std::make_unique<RecordingPopups>(record));
        auto sink = std::make_unique<RecordingAnalytics>();
        analytics = sink.get();
        engine::Analytics::SetSink(std::move(sink));
        manager = UDPManager::Make();
        manager->SetTickInterval(std::chrono::milliseconds(1));
    }
    // The gateway and the popups hold references to `record`, a member, so they are taken out
    // before the members are destroyed.
    ~TransportTest() override {
        UDPManager::SetMatchGateway(nullptr);
        UDPManager::SetPopups(nullptr);
        engine::Analytics::SetSink(nullptr);
    }

    // One frame of the game and one pass of the server, about a millisecond
    // of wall time; the server runs on the transport's clock.
    void Frame() {
        app.Step(1.0 / 60.0);
        server.Pump(manager->ServerTime());
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }

    template <typename Done>
    bool FrameUntil(Done done, double seconds = 3.0) {
        // The limit is wall time because the tick thread runs on the real clock, not on app.Step.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            Frame();
        // This frame runs even when time is up, and `done` is asked again after it, so the
        // condition must still hold one frame later.
        Frame();  // what was posted with the last change
        return done();
    }

    bool Connect(int timeoutSeconds = 5) {
        manager->ConnectToServer(server.Token(kStart, timeoutSeconds), kStart);
        return FrameUntil([&] { return manager->IsConnected() && server.HasClient(); });
    }

    static Bytes JoinAnswer(bool success, const char* message, const char* roomId = "room-42") {
        flatbuffers::FlatBufferBuilder b(256);
        // Strings are built before the table is opened, as FlatBuffers does not allow nesting.
        // With a null message the field is left out, which is not the same as an empty text.
        const auto m = message ? b.CreateString(message) : 0;
        const auto r = b.CreateString(roomId);
        UDPPackets::JoinMatchAckBuilder answer(b);
        answer.add_Success(success);
        if (message)
            answer.add_Message(m);
        answer.add_RoomID(r);
        answer.add_PlayerIndex(3);
        b.Finish(answer.Finish());
        return Bytes(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
    }

    engine::TestApplication app;
    MatchRecord record;
    RecordingAnalytics* analytics = nullptr;
    UDPManager* manager = nullptr;
    TestServer server{static_cast<double>(kStart)};
};

}  // namespace vexor::net::game::testing
