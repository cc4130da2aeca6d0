#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <queue>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "netcode/Crypto.h"
#include "server/game/GameServer.h"
#include "server/game/RoomProfile.h"
#include "server/matchmaker/RoomCode.h"

namespace vexor::server::matchmaker {

struct MatchmakerConfig {
    uint64_t protocolId = 0;
    netcode::Key privateKey;
    uint32_t tokenExpireSeconds = 60;
    int32_t tokenTimeoutSeconds = 10;
    // Room defaults; NumVexors comes from each request.
    game::RoomProfile publicProfile = game::RoomProfile::Normal();
    game::RoomProfile privateProfile = game::RoomProfile::Normal();
    // A handed-out token holds a seat this long, or until its holder joined,
    // so a burst of requests cannot overfill a room before anyone connects.
    double seatHoldSeconds = 15;
    uint64_t seed = 0;  // 0: a random seed
    // Rooms alive on all servers, and rooms still in their lobby made by one
    // account or one address; a request over a cap is refused, not queued.
    std::size_t maxRooms = 500;
    std::size_t maxLobbiesPerAccount = 3;
    std::size_t maxLobbiesPerAddress = 20;
    double pruneSeconds = 5;  // how often each room is asked whether it is still there
};

// Who asks: the router's user record.
struct Requester {
    std::string userId;
    std::string name;
    std::string address;  // the socket's IP address
};

struct NewGameRequest {
    int vexorCount = 1;
    bool isPrivate = false;
    int language = 2;
};

// The client's find-room codes.
enum class FindRoomError : int32_t {
    UnknownRoom = 2,
    RoomFull = 3,
    RoomStarted = 4,
    ServerFault = 5
};

// A seat in a room: what "mm"/"NG" answers.
struct Assignment {
    std::vector<uint8_t> connectToken;
    uint64_t serverTime = 0;
    std::string roomId;
};

struct MatchResult {
    std::optional<Assignment> assignment;
    FindRoomError error = FindRoomError::ServerFault;  // when there is no assignment
};

struct MatchmakerCounters {
    uint64_t publicRoomsCreated = 0;
    uint64_t privateRoomsCreated = 0;
    uint64_t assignments = 0;
    uint64_t refusals = 0;
    uint64_t faults = 0;
    uint64_t overCap = 0;  // room creations refused by a cap (answered as a server fault)
};

// Places players in rooms on the game servers and hands out connect tokens.
// Called from the router's thread; the game servers lock for themselves.
class Matchmaker {
  public:
    // The servers outlive the matchmaker. `now` arguments are unix seconds.
    Matchmaker(MatchmakerConfig config, std::vector<game::GameServer*> servers);

    // Public: the oldest open public room with the same language and Vexor
    // count, else a new one. Private: a new room; its first player hosts it.
    MatchResult NewGame(const Requester& who, const NewGameRequest& request, double now);
    // A seat in the room with that invite code.
    MatchResult FindRoom(const Requester& who, std::string_view code, double now);

    const MatchmakerCounters& Counters() const { return _counters; }
    // Rooms the matchmaker still knows of (closed ones linger until pruned).
    std::size_t RoomCount() const { return _rooms.size(); }

  private:
    struct Seats {
        double until = 0;
        std::size_t basePlayers = 0;  // present when the first of these tokens went out
        int issued = 0;
    };
    // Public matches are shared by language and Vexor count.
    using Kind = std::pair<int, int>;
    struct Record {
        std::string id;
        game::GameServer* server = nullptr;
        Kind kind;
        // Who made it, while it counts against their lobby caps.
        std::optional<Requester> lobbyOf;
        Seats seats;
    };

    MatchResult Refuse(FindRoomError error);
    std::optional<MatchResult> CheckSeat(Record& room, double now);
    Record* FindOpenPublic(Kind kind, double now);
    Record* CreateRoom(const Requester& who, bool isPrivate, Kind kind, double now);
    bool UnderCaps(const Requester& who) const;
    game::GameServer* LeastLoaded() const;
    std::string FreshId();
    MatchResult Seat(Record& room, const Requester& who, double now);
    std::size_t Occupied(const Record& room, std::size_t players, double now) const;
    // What the room's server says of it: none, and the room is forgotten,
    // when it is gone; a started room leaves its maker's lobby count.
    std::optional<game::GameServer::RoomStatus> Query(Record& room);
    void LeaveLobby(Record& room);
    void Forget(const std::string& id);
    void Prune(double now);

    MatchmakerConfig _config;
    std::vector<game::GameServer*> _servers;
    std::mt19937_64 _random;
    RoomCode _codes;
    uint64_t _nextClientId;
    std::unordered_map<std::string, Record> _rooms;  // by id
    // Rooms that may take players from a public request, oldest first
    // (private ones too: the host may make them public).
    std::map<Kind, std::deque<std::string>> _open;
    // When each room is next asked whether it is still there, soonest first.
    using Check = std::pair<double, std::string>;
    std::priority_queue<Check, std::vector<Check>, std::greater<>> _checks;
    std::unordered_map<std::string, std::size_t> _lobbiesByAccount;
    std::unordered_map<std::string, std::size_t> _lobbiesByAddress;
    MatchmakerCounters _counters;
};

}  // namespace vexor::server::matchmaker
