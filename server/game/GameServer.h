#pragma once

#include <flatbuffers/flatbuffers.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/channel/GameChannel.h"
#include "netcode/Server.h"
#include "server/game/ConnectUserData.h"
#include "server/game/RoomRegistry.h"
#include "server/game/WorkerPool.h"

namespace vexor::server::game {

// What one client may send before it counts as hostile and is dropped.
struct ClientLimits {
    double reliablePerSecond = 20;  // requests: chat, votes, tasks, customization
    double reliableBurst = 40;
    double inputsPerSecond = 90;  // the client sends one InputState per 1/60 s step
    double inputBurst = 120;
    int maxStrikes = 8;  // undecodable segments, datagrams or messages
};

struct GameServerConfig {
    netcode::Address bind;                          // port 0 picks a free port
    std::optional<netcode::Address> publicAddress;  // what tokens name; default the bound one
    uint64_t protocolId = 0;
    netcode::Key privateKey;
    int maxClients = 64;
    ClientLimits limits;
    double replaySeconds = 0.2;   // unacknowledged reliable messages go out again
    double kickGraceSeconds = 1;  // a kicked or refused client hears why before it is cut off
    // Threads that run the rooms' simulation, the one calling Update among
    // them; network in and out stay on that one.
    int gameThreads = 1;
};

struct GameServerCounters {
    uint64_t clientsConnected = 0;
    uint64_t joins = 0;
    uint64_t joinsRefused = 0;
    uint64_t clientsDropped = 0;  // hostile: garbage, out-of-range values or floods
    uint64_t messagesIn = 0;
    uint64_t inputsDropped = 0;  // over a client's input budget
    uint64_t messagesOut = 0;
    uint64_t messagesHeld = 0;  // waited for a free reliable slot
    uint64_t updates = 0;       // ticks: network in, rooms, network out
    double updateSeconds = 0;   // wall time spent in them
};

// One game server: netcode.io connections, the game framing with a reliable
// channel per client, and the rooms placed on it. The owner drives Update,
// which spreads the rooms' ticks over a pool of `gameThreads` and waits for
// them; every public call takes one lock, so a matchmaker on another thread
// may create and query rooms, never while rooms are being ticked.
class GameServer {
  public:
    // The content outlives the server.
    GameServer(const Catalogue& catalogue, const StationLayout& layout,
               RoomRegistry::MovementFactory movement);
    ~GameServer();

    bool Start(const GameServerConfig& config, double now);
    void Stop();
    bool Running() const;
    // Network in, simulation, network out. `now` is in seconds on the clock
    // connect tokens use (unix time in production).
    void Update(double now);
    // Or let the server drive itself: Update on a thread of its own, one
    // starting every 8 ms (after a late one, at once but for a 1 ms pause),
    // with the system clock in unix seconds, until StopThread.
    void StartThread();
    void StopThread();  // Stop stops it too
    static double UnixNow();

    // A room for the matchmaker; false when the id is taken.
    bool CreateRoom(RoomOptions options);
    struct RoomStatus {
        std::string id;
        RoomState state = RoomState::WaitingForPlayers;
        bool isPrivate = false;
        bool full = false;
        bool started = false;
        std::size_t players = 0;
        GameSettings settings;
        int language = 0;
        double createdAt = 0;  // on the Update clock; the oldest room is the first to fill
    };
    std::optional<RoomStatus> QueryRoom(std::string_view id) const;
    std::vector<RoomStatus> ListRooms() const;
    std::size_t RoomCount() const;
    int ClientCount() const;
    // The address the server listens on (the bound port when 0 was asked).
    netcode::Address Address() const;
    netcode::Address PublicAddress() const;
    GameServerCounters Counters() const;

  private:
    struct Session;

    void OnConnected(int client);
    void OnDisconnected(int client);
    void Receive(int client);
    void Deliver(int client, const net::game::ReceivedMessage& message);
    void Join(int client, Session& session, std::span<const uint8_t> payload);
    void Strike(int client, Session& session, std::string_view why);
    void MarkHostile(int client, std::string_view why);
    void Flush(Room& room);
    void SendTo(int client, Endpoint endpoint, std::span<const uint8_t> payload, bool reliable);
    void SendHeld(Session& session);
    void DropDueClients();
    void Unseat(Session& session);

    mutable std::mutex _mutex;
    RoomRegistry _rooms;
    GameServerConfig _config;
    std::unique_ptr<netcode::Server> _server;
    std::unique_ptr<WorkerPool> _workers;
    std::vector<std::unique_ptr<Session>> _sessions;
    // Each room's clients by player number (-1: none), so sending to a
    // room does not search every client.
    std::map<std::string, std::array<int, Roster::kMaxPlayers + 1>, std::less<>> _seats;
    flatbuffers::FlatBufferBuilder _builder{1024};
    GameServerCounters _counters;
    double _now = 0;
    std::jthread _thread;
};

}  // namespace vexor::server::game
