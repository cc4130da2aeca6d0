#include "server/matchmaker/Matchmaker.h"

#include <algorithm>

#include "common/Log.h"
#include "netcode/ConnectToken.h"
#include "server/game/ConnectUserData.h"

namespace vexor::server::matchmaker {

namespace {

constexpr const char* kTag = "matchmaker";

uint64_t RandomSeed() {
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) ^ device();
}

bool Open(game::RoomState state) {
    return state == game::RoomState::WaitingForPlayers || state == game::RoomState::Starting;
}

}  // namespace

Matchmaker::Matchmaker(MatchmakerConfig config, std::vector<game::GameServer*> servers)
    : _config(std::move(config)),
      _servers(std::move(servers)),
      _random(_config.seed != 0 ? _config.seed : RandomSeed()),
      _codes(_random()),
      // Client ids only need to differ per request; a random start keeps two
      // matchmaker runs from reusing each other's ids on a long-lived server.
      _nextClientId(_random() | 1) {}

MatchResult Matchmaker::NewGame(const Requester& who, const NewGameRequest& request, double now) {
    Prune();
    const int vexors = std::clamp(request.vexorCount, 1, 2);
    Record* room = request.isPrivate ? nullptr : FindOpenPublic(request.language, vexors, now);
    if (!room)
        room = CreateRoom(request.isPrivate, request.language, vexors);
    if (!room)
        return Refuse(FindRoomError::ServerFault);
    return Seat(*room, who, now);
}

MatchResult Matchmaker::FindRoom(const Requester& who, std::string_view code, double now) {
    Prune();
    const auto id = RoomCode::Normalize(code);
    auto it = std::find_if(_rooms.begin(), _rooms.end(), [&](auto& r) { return r.id == id; });
    if (it == _rooms.end())
        return Refuse(FindRoomError::UnknownRoom);
    if (auto refusal = CheckSeat(*it, now))
        return *refusal;
    return Seat(*it, who, now);
}

MatchResult Matchmaker::Refuse(FindRoomError error) {
    ++(error == FindRoomError::ServerFault ? _counters.faults : _counters.refusals);
    return {std::nullopt, error};
}

std::optional<MatchResult> Matchmaker::CheckSeat(Record& room, double now) {
    const auto status = room.server->QueryRoom(room.id);
    if (!status)
        return Refuse(FindRoomError::UnknownRoom);
    if (status->started || status->state == game::RoomState::Finished)
        return Refuse(FindRoomError::RoomStarted);
    if (status->full || Occupied(room, status->players, now) >= status->settings.MaxPlayers)
        return Refuse(FindRoomError::RoomFull);
    return std::nullopt;
}

Matchmaker::Record* Matchmaker::FindOpenPublic(int language, int vexorCount, double now) {
    for (auto& room : _rooms) {
        if (room.language != language || room.vexorCount != vexorCount)
            continue;
        const auto status = room.server->QueryRoom(room.id);
        if (!status || status->isPrivate || !Open(status->state) || status->full)
            continue;
        if (Occupied(room, status->players, now) < status->settings.MaxPlayers)
            return &room;
    }
    return nullptr;
}

Matchmaker::Record* Matchmaker::CreateRoom(bool isPrivate, int language, int vexorCount) {
    auto* server = LeastLoaded();
    if (!server) {
        Log::Error(kTag, "no game server is running");
        return nullptr;
    }
    auto profile = isPrivate ? _config.privateProfile : _config.publicProfile;
    profile.settings.NumVexors = static_cast<uint8_t>(vexorCount);
    const auto id = FreshId();
    if (!server->CreateRoom({id, profile, isPrivate, _random()})) {
        Log::Error(kTag, "room ", id, " could not be created");
        return nullptr;
    }
    ++(isPrivate ? _counters.privateRoomsCreated : _counters.publicRoomsCreated);
    Log::Debug(kTag, isPrivate ? "private" : "public", " room ", id, " created");
    _rooms.push_back({id, server, language, vexorCount, {}});
    return &_rooms.back();
}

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
        const bool taken =
            std::any_of(_rooms.begin(), _rooms.end(), [&](auto& r) { return r.id == id; }) ||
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

    const auto status = room.server->QueryRoom(room.id);
    const std::size_t players = status ? status->players : 0;
    if (now > room.seats.until)
        room.seats = {0, players, 0};
    room.seats.until = now + _config.seatHoldSeconds;
    ++room.seats.issued;
    ++_counters.assignments;
    return {Assignment{{token->begin(), token->end()}, params.createTimestamp, room.id},
            FindRoomError::ServerFault};
}

std::size_t Matchmaker::Occupied(const Record& room, std::size_t players, double now) const {
    if (now > room.seats.until)
        return players;
    // Joins since the tokens went out; a leave meanwhile makes this an
    // overestimate of the seats still held, which only errs towards a new room.
    const auto joined = players > room.seats.basePlayers ? players - room.seats.basePlayers : 0;
    const auto issued = static_cast<std::size_t>(room.seats.issued);
    return players + (issued > joined ? issued - joined : 0);
}

void Matchmaker::Prune() {
    std::erase_if(_rooms, [](const Record& r) { return !r.server->QueryRoom(r.id); });
}

}  // namespace vexor::server::matchmaker
