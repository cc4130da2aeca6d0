#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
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
};

// Who asks: the router's user record.
struct Requester {
    std::string userId;
    std::string name;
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

  private:
    struct Seats {
        double until = 0;
        std::size_t basePlayers = 0;  // present when the first of these tokens went out
        int issued = 0;
    };
    struct Record {
        std::string id;
        game::GameServer* server = nullptr;
        int language = 0;
        int vexorCount = 1;
        Seats seats;
    };

    MatchResult Refuse(FindRoomError error);
    std::optional<MatchResult> CheckSeat(Record& room, double now);
    Record* FindOpenPublic(int language, int vexorCount, double now);
    Record* CreateRoom(bool isPrivate, int language, int vexorCount);
    game::GameServer* LeastLoaded() const;
    std::string FreshId();
    MatchResult Seat(Record& room, const Requester& who, double now);
    std::size_t Occupied(const Record& room, std::size_t players, double now) const;
    void Prune();

    MatchmakerConfig _config;
    std::vector<game::GameServer*> _servers;
    std::mt19937_64 _random;
    RoomCode _codes;
    uint64_t _nextClientId;
    std::vector<Record> _rooms;  // oldest first
    MatchmakerCounters _counters;
};

}  // namespace vexor::server::matchmaker
