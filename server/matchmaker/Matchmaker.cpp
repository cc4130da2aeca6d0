/*
 * Finds or makes a room for a player and answers with a connect token for the game server that
 * runs it. NewGame and FindRoom first prune the rooms that fell due, then settle on a record in
 * `_rooms` and end in Seat, which issues the token. The servers know a room's real state, so Query
 * asks them, drops rooms that have vanished and frees lobby counts; a Record reference is dead
 * once Query returns nothing. Seats promised by tokens count as taken until their holders join or
 * the hold runs out.
 */
#include "server/matchmaker/Matchmaker.h"

#include <algorithm>

#include "common/Log.h"
#include "netcode/ConnectToken.h"
#include "server/game/ConnectUserData.h"

namespace vexor::server::matchmaker {

namespace {

constexpr const char* kTag = "matchmaker";

// Joins two draws, the first shifted into the upper 32 bits, as a single draw is just an unsigned
// int.
uint64_t RandomSeed() {
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) ^ device();
}

// Starting still counts as open, so a room keeps its place in the public list and in its maker's
// lobby count until it leaves both states.
bool Open(game::RoomState state) {
    return state == game::RoomState::WaitingForPlayers || state == game::RoomState::Starting;
}

}  // namespace

// `_codes` and `_nextClientId` draw from `_random`, so it must stay declared ahead of them in the
// class. A fixed nonzero seed repeats the same sequence of codes and client ids.
Matchmaker::Matchmaker(MatchmakerConfig config, std::vector<game::GameServer*> servers)
    : _config(std::move(config)),
      _servers(std::move(servers)),
      _random(_config.seed != 0 ? _config.seed : RandomSeed()),
      _codes(_random()),
      // Client ids only need to differ per request; a random start keeps two
      // matchmaker runs from reusing each other's ids on a long-lived server.
      _nextClientId(_random() | 1) {}

// An existing public room is tried before the caps, which limit just the making of rooms. A
// request over a cap returns directly and not through Refuse, so it shows in `overCap` but not in
// `faults`.
MatchResult Matchmaker::NewGame(const Requester& who, const NewGameRequest& request, double now) {
    Prune(now);
    // The count is clamped before it becomes part of the key, so requests for 0 and 1 share rooms,
    // as do those for 2 and 5.
    const Kind kind{request.language, std::clamp(request.vexorCount, 1, 2)};
    Record* room = request.isPrivate ? nullptr : FindOpenPublic(kind, now);
    if (!room && !UnderCaps(who)) {
        ++_counters.overCap;
        return {std::nullopt, FindRoomError::ServerFault};
    }
    if (!room)
        room = CreateRoom(who, request.isPrivate, kind, now);
    if (!room)
        return Refuse(FindRoomError::ServerFault);
    return Seat(*room, who, now);
}

MatchResult Matchmaker::FindRoom(const Requester& who, std::string_view code, double now) {
    Prune(now);
    auto it = _rooms.find(RoomCode::Normalize(code));
    if (it == _rooms.end())
        return Refuse(FindRoomError::UnknownRoom);
    // CheckSeat may have erased the record behind `it`, but then it returns a refusal, so Seat
    // below gets a live one.
    if (auto refusal = CheckSeat(it->second, now))
        return *refusal;
    return Seat(it->second, who, now);
}

MatchResult Matchmaker::Refuse(FindRoomError error) {
    ++(error == FindRoomError::ServerFault ? _counters.faults : _counters.refusals);
    return {std::nullopt, error};
}

std::optional<MatchResult> Matchmaker::CheckSeat(Record& room, double now) {
    const auto status = Query(room);  // `room` is gone when there is no status
    if (!status)
        return Refuse(FindRoomError::UnknownRoom);
    // Tested before the full check, so a full room already in play reports RoomStarted.
    if (status->started || status->state == game::RoomState::Finished)
        return Refuse(FindRoomError::RoomStarted);
    if (status->full || Occupied(room, status->players, now) >= status->settings.MaxPlayers)
        return Refuse(FindRoomError::RoomFull);
    return std::nullopt;
}

Matchmaker::Record* Matchmaker::FindOpenPublic(Kind kind, double now) {
    auto open = _open.find(kind);
    if (open == _open.end())
        return nullptr;
    // Rooms found started or gone leave the list: they never take a public
    // request again. A copy, as Query may forget rooms.
    const auto ids = open->second;
    for (const auto& id : ids) {
        auto it = _rooms.find(id);
        if (it == _rooms.end())
            continue;
        auto& room = it->second;
        const auto status = Query(room);
        if (!status)
            continue;
        if (!Open(status->state)) {
            std::erase(_open[kind], id);
            continue;
        }
        // Reads the current private flag, since the list holds private rooms too. Promised seats
        // count: 7 players and 3 unclaimed tokens fill a room of 10.
        if (!status->isPrivate && !status->full &&
            Occupied(room, status->players, now) < status->settings.MaxPlayers)
            return &room;
    }
    return nullptr;
}

// Counts fall when Query sees a room started or gone, so such a room may still count here until it
// is next asked. A key without an entry has no lobbies; with a cap of 3, counts of 0 to 2 pass.
bool Matchmaker::UnderCaps(const Requester& who) const {
    auto count = [](const auto& counts, const std::string& key) {
        auto it = counts.find(key);
        return it == counts.end() ? std::size_t{0} : it->second;
    };
    return _rooms.size() < _config.maxRooms &&
           count(_lobbiesByAccount, who.userId) < _config.maxLobbiesPerAccount &&
           count(_lobbiesByAddress, who.address) < _config.maxLobbiesPerAddress;
}

// Nothing is counted or listed until the server has accepted the room, so a failure leaves nothing
// to undo. The record keeps `who` as `lobbyOf`, through which LeaveLobby later takes both lobby
// counts back.
Matchmaker::Record* Matchmaker::CreateRoom(const Requester& who, bool isPrivate, Kind kind,
                                           double now) {
    auto* server = LeastLoaded();
    if (!server) {
        Log::Error(kTag, "no game server is running");
        return nullptr;
    }
    auto profile = isPrivate ? _config.privateProfile : _config.publicProfile;
    profile.settings.NumVexors = static_cast<uint8_t>(kind.second);
    const auto id = FreshId();
    if (!server->CreateRoom({id, profile, isPrivate, _random()})) {
        Log::Error(kTag, "room ", id, " could not be created");
        return nullptr;
    }
    ++(isPrivate ? _counters.privateRoomsCreated : _counters.publicRoomsCreated);
    Log::Debug(kTag, isPrivate ? "private" : "public", " room ", id, " created");
    ++_lobbiesByAccount[who.userId];
    ++_lobbiesByAddress[who.address];
    _open[kind].push_back(id);
    _checks.push({now + _config.pruneSeconds, id});
    // The pointer survives later insertions, as a rehash does not move the elements of an
    // unordered_map; it ends when Forget erases the entry.
    return &_rooms.emplace(id, Record{id, server, kind, who, {}}).first->second;
}

// Pairs compare rooms first, then clients: (2, 90) beats (3, 10), which beats (3, 40). A tie keeps
// the server listed first, and null means that none is running.
game::GameServer* Matchmaker::LeastLoaded() const {
    game::GameServer* best = nullptr;
    auto load = [](const game::GameServer& s) { return std::pair(s.RoomCount(), s.ClientCount()); };
    for (auto* server : _servers) {
        if (server->Running() && (!best || load(*server) < load(*best)))
            best = server;
    }
    return best;
}

std::string Matchmaker::FreshId() {
    // 31^6 codes: a clash is rare, but an id must never name two rooms.
    for (;;) {
        auto id = _codes.Next();
        // The servers are asked as well, because `_rooms` holds just the rooms made here.
        const bool taken = _rooms.contains(id) ||
                           std::any_of(_servers.begin(), _servers.end(),
                                       [&](auto* s) { return s->QueryRoom(id).has_value(); });
        if (!taken)
            return id;
    }
}

MatchResult Matchmaker::Seat(Record& room, const Requester& who, double now) {
    const auto userData = game::ConnectUserData{who.userId, who.name, room.id}.Encode();
    netcode::ConnectTokenParams params;
    params.protocolId = _config.protocolId;
    params.createTimestamp = static_cast<uint64_t>(now);
    params.expireSeconds = _config.tokenExpireSeconds;
    params.timeoutSeconds = _config.tokenTimeoutSeconds;
    params.clientId = _nextClientId++;
    params.serverAddresses.Add(room.server->PublicAddress());
    if (!userData) {
        Log::Warning(kTag, "user data does not fit a connect token");
        return Refuse(FindRoomError::ServerFault);
    }
    params.userData = *userData;
    const auto token = netcode::GenerateConnectToken(params, _config.privateKey);
    if (!token) {
        Log::Error(kTag, "connect token for room ", room.id, " could not be made");
        return Refuse(FindRoomError::ServerFault);
    }

    // Asked directly and not through Query, which could erase the record that `room` refers to.
    const auto status = room.server->QueryRoom(room.id);
    const std::size_t players = status ? status->players : 0;
    // Once the hold has run out, counting restarts from the players present now. Until then, each
    // new token extends the hold for the earlier ones too.
    if (now > room.seats.until)
        room.seats = {0, players, 0};
    room.seats.until = now + _config.seatHoldSeconds;
    ++room.seats.issued;
    ++_counters.assignments;
    return {Assignment{{token->begin(), token->end()}, params.createTimestamp, room.id},
            FindRoomError::ServerFault};
}

// With 4 players when counting began, 3 tokens issued and 5 players now, 1 holder has joined and 2
// seats are pending, so the result is 7.
std::size_t Matchmaker::Occupied(const Record& room, std::size_t players, double now) const {
    if (now > room.seats.until)
        return players;
    // Joins since the tokens went out; a leave meanwhile makes this an
    // overestimate of the seats still held, which only errs towards a new room.
    const auto joined = players > room.seats.basePlayers ? players - room.seats.basePlayers : 0;
    const auto issued = static_cast<std::size_t>(room.seats.issued);
    return players + (issued > joined ? issued - joined : 0);
}

std::optional<game::GameServer::RoomStatus> Matchmaker::Query(Record& room) {
    auto status = room.server->QueryRoom(room.id);
    if (!status) {
        Forget(room.id);
        return std::nullopt;
    }
    if (!Open(status->state))
        LeaveLobby(room);
    return status;
}

// Takes effect once per room, as `lobbyOf` is emptied at the end, so Query may call it repeatedly
// for a room in play. The decrement sits in the condition: 2 becomes 1 and stays, 1 becomes 0 and
// the key goes.
void Matchmaker::LeaveLobby(Record& room) {
    if (!room.lobbyOf)
        return;
    auto drop = [](auto& counts, const std::string& key) {
        if (auto it = counts.find(key); it != counts.end() && --it->second == 0)
            counts.erase(it);
    };
    drop(_lobbiesByAccount, room.lobbyOf->userId);
    drop(_lobbiesByAddress, room.lobbyOf->address);
    room.lobbyOf.reset();
}

void Matchmaker::Forget(const std::string& id) {
    auto it = _rooms.find(id);
    if (it == _rooms.end())
        return;
    LeaveLobby(it->second);
    if (auto open = _open.find(it->second.kind); open != _open.end()) {
        std::erase(open->second, id);
        if (open->second.empty())
            _open.erase(open);
    }
    // Must come last: `id` can be the record's own string, as when Query calls this.
    _rooms.erase(it);
}

// Each room is asked once per prune interval, in the order they are due,
// so a request costs the rooms that fell due, not every room.
void Matchmaker::Prune(double now) {
    while (!_checks.empty() && _checks.top().first <= now) {
        auto id = _checks.top().second;
        _checks.pop();
        auto it = _rooms.find(id);
        // A room that is gone is not queued again. The new due time has to lie after `now`, or the
        // loop would take the same entry again, so `pruneSeconds` must be positive.
        if (it != _rooms.end() && Query(it->second))
            _checks.push({now + _config.pruneSeconds, std::move(id)});
    }
}

}  // namespace vexor::server::matchmaker
