#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <flatbuffers/flatbuffers.h>

#include "engine/websocket/WebSocketServer.h"
#include "server/router/UserStore.h"

namespace Packets {
struct Packet;
}

namespace vexor::server::matchmaker {
class Matchmaker;
}

namespace vexor::server::router {

struct RouterConfig {
    std::string bindAddress = "127.0.0.1";
    uint16_t port = 0;  // 0 picks a free port
    std::string path = "/ws";
    double heartbeatSeconds = 5;
    int maxMissedHeartbeats = 3;
    double joinSeconds = 10;  // a socket that has not sent "JO" by then is closed
    // Frame size, handshake and close timeouts, sockets in all and per address.
    engine::WebSocketServerLimits sockets;
    // New accounts per address: a burst, then this many a minute.
    double accountsPerMinute = 30;
    double accountBurst = 60;
    // Per socket: a real client sends a handful of frames a minute.
    double framesPerSecond = 20;
    double frameBurst = 40;
    int maxStrikes = 10;  // bad or throttled frames before the socket is closed
    // Clients older than this are told an update exists; empty: never.
    std::string minClientVersion;
    std::string updateMessage = "A new version of Vexor is available.";
    std::filesystem::path usersFile;  // empty: accounts live in memory only
    double saveDelaySeconds = 1;      // new or renamed users reach the file this soon
};

struct RouterCounters {
    uint64_t connections = 0;
    uint64_t joins = 0;
    uint64_t framesIn = 0;
    uint64_t badFrames = 0;        // not an envelope, unknown service or endpoint, bad payload
    uint64_t beforeJoin = 0;       // anything but "JO" before the join
    uint64_t throttledFrames = 0;  // over the socket's rate
    uint64_t closedForAbuse = 0;
    uint64_t heartbeatTimeouts = 0;
    uint64_t joinTimeouts = 0;  // upgraded but never joined
    uint64_t usersCreated = 0;
    uint64_t accountsRefused = 0;  // over the address's account rate
    uint64_t saveFailures = 0;
    engine::WebSocketServerCounters sockets;  // refused at accept, timed out, slow readers
};

// The router and account service: one WebSocket per client carrying
// `Packets.Packet` envelopes. "r" joins and heartbeats, "u" profiles,
// "mm" goes to the matchmaker. Runs on the NetworkLoop's thread: the owner
// polls the loop and calls Update with the unix time.
class Router {
  public:
    // The loop and the matchmaker outlive the router; no matchmaker answers
    // every room request with the server-fault code.
    Router(engine::NetworkLoop& loop, RouterConfig config, matchmaker::Matchmaker* matchmaker);
    ~Router();
    Router(const Router&) = delete;
    Router& operator=(const Router&) = delete;

    // Loads the users and starts listening.
    Status Start(double now);
    uint16_t Port() const;
    // Heartbeats, the heartbeat timeout and saving the users.
    void Update(double now);
    // Closes every socket and saves the users.
    void Stop();

    const RouterCounters& Counters() const { return _counters; }
    const UserStore& Users() const { return _users; }
    std::size_t ConnectionCount() const { return _connections.size(); }

  private:
    using ConnectionId = engine::WebSocketServer::ConnectionId;
    struct Connection {
        std::string address;
        double joinBy = 0;
        bool joined = false;
        std::string userId;  // a known user, once the join named one or a request made one
        std::string buildVersion;
        int missedHeartbeats = 0;
        double nextHeartbeat = 0;
        double tokens = 0;  // frames the socket may still send now
        double refilledAt = 0;
        int strikes = 0;
    };

    // Account creations an address may still make now.
    struct Allowance {
        double tokens = 0;
        double refilledAt = 0;
    };

    void OnConnect(ConnectionId id, std::string_view address);
    void OnMessage(ConnectionId id, std::span<const uint8_t> bytes);
    void OnDisconnect(ConnectionId id);
    bool Admit(ConnectionId id, Connection& c);
    void Dispatch(ConnectionId id, Connection& c, const Packets::Packet& packet);
    bool RouterService(ConnectionId id, Connection& c, std::string_view endpoint,
                       std::span<const uint8_t> payload);
    bool UserService(ConnectionId id, Connection& c, std::string_view endpoint,
                     std::span<const uint8_t> payload);
    bool MatchmakerService(ConnectionId id, Connection& c, std::string_view endpoint,
                           std::span<const uint8_t> payload);
    // The socket's user, made when it has none; none when its address may
    // make no more accounts now.
    const User* EnsureUser(Connection& c, std::string_view requestedName);
    bool TakeAccount(const std::string& address);
    void ForgetFullAllowances();
    void Strike(ConnectionId id, Connection& c);
    void Send(ConnectionId id, std::string_view service, std::string_view endpoint,
              std::span<const uint8_t> payload = {});
    void SendFindRoomAck(ConnectionId id, int32_t code);
    bool SendServerError(ConnectionId id);
    void SaveIfDue();

    engine::NetworkLoop& _loop;
    RouterConfig _config;
    matchmaker::Matchmaker* _matchmaker;
    UserStore _users;
    std::unique_ptr<engine::WebSocketServer> _server;
    std::unordered_map<ConnectionId, Connection> _connections;
    std::unordered_map<std::string, Allowance> _allowances;  // by address
    double _allowancesCheckedAt = 0;
    RouterCounters _counters;
    double _now = 0;
    std::mt19937 _random{std::random_device{}()};  // default names
    double _saveAt = -1;                           // when the pending user changes are written
    std::vector<uint8_t> _frame;                   // aligned copy of the frame being read
    flatbuffers::FlatBufferBuilder _payload{512};
    flatbuffers::FlatBufferBuilder _envelope{1024};
};

// Whether dotted version `version` is older than `minimum` ("1.2.9" < "1.10").
// Non-numeric parts compare as 0; an empty minimum is never newer.
bool OlderVersion(std::string_view version, std::string_view minimum);

}  // namespace vexor::server::router
