/*
 * Serves clients over WebSocket: it admits their frames, keeps their user accounts and passes
 * their match requests to the matchmaker. A frame runs from OnMessage through Admit, verification
 * and Dispatch to one of three service handlers, which returns false for a malformed or unknown
 * request and so costs the socket a strike. A request that was understood but cannot be served is
 * answered with an error and returns true. Time enters through Start and Update, which set `_now`;
 * the budgets, timeouts and delayed saves are measured against it, so Update has to be called
 * regularly.
 */
#include "server/router/Router.h"

#include <algorithm>
#include <charconv>

#include "common/Log.h"
#include "protocol/ReadVerified.h"
#include "schema/router_generated.h"
#include "server/matchmaker/Matchmaker.h"

namespace vexor::server::router {

namespace {

constexpr const char* kTag = "router";

// The root table of `bytes` if they verify; `bytes` is an aligned copy.
template <typename Table>
const Table* Verified(const std::vector<uint8_t>& bytes) {
    return protocol::ReadVerifiedSilent<Table>(bytes);
}

// An absent FlatBuffers string field reads as null and becomes an empty view. The view points into
// the buffer and must not outlive it.
std::string_view View(const flatbuffers::String* s) {
    return s ? std::string_view(s->c_str(), s->size()) : std::string_view();
}

// Takes the next number of a dotted version; 0 for a missing or odd part.
long NextPart(std::string_view& text) {
    const auto dot = text.find('.');
    const auto part = text.substr(0, dot);
    text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    long value = 0;
    // Reading stops at the first character that does not fit, so "12b" gives 12. With no digits,
    // or a number too large for long, `value` keeps its 0.
    std::from_chars(part.data(), part.data() + part.size(), value);
    return value;
}

}  // namespace

// Compares part by part as numbers, so "1.9" is older than "1.10". The shorter text is filled up
// with zeros: "1.2" equals "1.2.0", and an empty version is older than "1.0".
bool OlderVersion(std::string_view version, std::string_view minimum) {
    while (!version.empty() || !minimum.empty()) {
        const long a = NextPart(version);
        const long b = NextPart(minimum);
        if (a != b)
            return a < b;
    }
    return false;
}

Router::Router(engine::NetworkLoop& loop, RouterConfig config, matchmaker::Matchmaker* matchmaker)
    : _loop(loop), _config(std::move(config)), _matchmaker(matchmaker), _users(_config.usersFile) {}

Router::~Router() {
    Stop();
}

// Users are loaded before the socket opens, so no client is served from an unread store. The
// callbacks hold `this`, so the router must stay in place while the server lives.
Status Router::Start(double now) {
    _now = now;
    if (auto loaded = _users.Load(); !loaded)
        return loaded;
    engine::WebSocketServer::Callbacks callbacks;
    callbacks.onConnect = [this](ConnectionId id, std::string_view address) {
        OnConnect(id, address);
    };
    callbacks.onMessage = [this](ConnectionId id, std::span<const uint8_t> b) { OnMessage(id, b); };
    callbacks.onDisconnect = [this](ConnectionId id) { OnDisconnect(id); };
    _server = engine::WebSocketServer::Create(_loop, std::move(callbacks), _config.sockets);
    std::string error;
    if (!_server->Listen(_config.bindAddress, _config.port, _config.path, error)) {
        // Without a server, Port gives 0, and Stop has no sockets to close.
        _server.reset();
        return Status::Fail(error);
    }
    Log::Info(kTag, "listening on ws://", _config.bindAddress, ":", Port(), _config.path, " with ",
              _users.Count(), " users");
    return Status::Ok();
}

uint16_t Router::Port() const {
    return _server ? _server->Port() : 0;
}

void Router::Update(double now) {
    _now = now;
    // Ids are gathered first and closed after the loop, because closing a socket can run
    // OnDisconnect, which erases from the map being walked.
    std::vector<ConnectionId> silent, unjoined;
    for (auto& [id, c] : _connections) {
        if (!c.joined && now >= c.joinBy) {
            unjoined.push_back(id);
            continue;
        }
        if (now < c.nextHeartbeat)
            continue;
        // `missedHeartbeats` counts beats sent since the last "HBA". With a limit of 3, three go
        // out unanswered and the socket is closed when the fourth falls due.
        if (c.missedHeartbeats >= _config.maxMissedHeartbeats) {
            silent.push_back(id);
            continue;
        }
        ++c.missedHeartbeats;
        c.nextHeartbeat = now + _config.heartbeatSeconds;
        Send(id, "r", "HB");
    }
    for (auto id : silent) {
        ++_counters.heartbeatTimeouts;
        Log::Debug(kTag, "socket ", id, " missed its heartbeats");
        _server->Close(id);
    }
    for (auto id : unjoined) {
        ++_counters.joinTimeouts;
        Log::Debug(kTag, "socket ", id, " never joined");
        _server->Close(id);
    }
    ForgetFullAllowances();
    if (_server)
        _counters.sockets = _server->Counters();
    SaveIfDue();
}

// Safe to repeat: a second call finds no server and no connections. Unsaved users are written at
// once, whatever delay `_saveAt` still had to run.
void Router::Stop() {
    if (_server) {
        _server->Stop();
        _server.reset();
    }
    _connections.clear();
    if (_users.Dirty()) {
        if (auto saved = _users.Save(); !saved)
            Log::Error(kTag, saved.error());
    }
}

// A socket starts with a full frame budget, and its first heartbeat is due one whole interval
// later. It has until `joinBy` to send "JO", or Update closes it.
void Router::OnConnect(ConnectionId id, std::string_view address) {
    ++_counters.connections;
    Connection c;
    c.address = std::string(address);
    c.joinBy = _now + _config.joinSeconds;
    c.nextHeartbeat = _now + _config.heartbeatSeconds;
    c.tokens = _config.frameBurst;
    c.refilledAt = _now;
    _connections[id] = c;
}

void Router::OnDisconnect(ConnectionId id) {
    _connections.erase(id);
}

void Router::OnMessage(ConnectionId id, std::span<const uint8_t> bytes) {
    ++_counters.framesIn;
    auto it = _connections.find(id);
    if (it == _connections.end())
        return;
    auto& c = it->second;
    if (!Admit(id, c))
        return;
    // The packet is read in place, so `packet` and the views taken from it point into `_frame`,
    // which must stay unchanged until Dispatch returns.
    _frame.assign(bytes.begin(), bytes.end());
    const auto* packet = Verified<Packets::Packet>(_frame);
    if (!packet || !packet->Service()) {
        ++_counters.badFrames;
        return Strike(id, c);
    }
    // Before joining, the one frame let through is "r"/"JO"; even a heartbeat answer costs a
    // strike.
    if (!c.joined && !(View(packet->Service()) == "r" && View(packet->Endpoint()) == "JO")) {
        ++_counters.beforeJoin;
        return Strike(id, c);
    }
    Dispatch(id, c, *packet);
}

// The socket's frame budget; a socket over it loses the frame and a strike.
bool Router::Admit(ConnectionId id, Connection& c) {
    // Refills by elapsed time up to the burst: at 10 frames a second, an empty budget holds 5
    // after half a second. `_now` stands still between updates, so frames arriving within one
    // update share what is left.
    c.tokens =
        std::min(_config.frameBurst, c.tokens + (_now - c.refilledAt) * _config.framesPerSecond);
    c.refilledAt = _now;
    if (c.tokens >= 1) {
        c.tokens -= 1;
        return true;
    }
    ++_counters.throttledFrames;
    // The strike may close the socket and erase `c`, so the caller must return on false without
    // touching it.
    Strike(id, c);
    return false;
}

void Router::Dispatch(ConnectionId id, Connection& c, const Packets::Packet& packet) {
    const auto service = View(packet.Service());
    const auto endpoint = View(packet.Endpoint());
    std::span<const uint8_t> payload;
    if (packet.Payload())
        payload = {packet.Payload()->data(), packet.Payload()->size()};
    // Stays false for an unknown service too, which then costs a strike like a malformed payload.
    bool handled = false;
    if (service == "r")
        handled = RouterService(id, c, endpoint, payload);
    else if (service == "u")
        handled = UserService(id, c, endpoint, payload);
    else if (service == "mm")
        handled = MatchmakerService(id, c, endpoint, payload);
    if (!handled) {
        ++_counters.badFrames;
        Strike(id, c);
    }
}

bool Router::RouterService(ConnectionId id, Connection& c, std::string_view endpoint,
                           std::span<const uint8_t> payload) {
    if (endpoint == "HBA") {
        c.missedHeartbeats = 0;
        return true;
    }
    if (endpoint != "JO")
        return false;
    const Packets::RouterJoin* join = nullptr;
    // The nested payload may start at any offset in the frame, so it is copied to get an aligned
    // buffer. `join` points into this copy, which has to live as long as it does.
    std::vector<uint8_t> bytes(payload.begin(), payload.end());
    // An empty payload is a valid join and leaves `join` null; one that is present but fails to
    // verify is refused.
    if (!payload.empty() && !(join = Verified<Packets::RouterJoin>(bytes)))
        return false;
    c.joined = true;
    c.userId.clear();
    c.buildVersion.clear();
    if (join) {
        // An id that the store does not know is dropped, leaving `userId` empty; EnsureUser then
        // makes an account at the first request that needs one. A repeated "JO" starts over from
        // the new payload.
        if (_users.Find(View(join->UserID())))
            c.userId = std::string(View(join->UserID()));
        c.buildVersion = std::string(View(join->BuildVersion()));
    }
    ++_counters.joins;
    Send(id, "r", "JA");
    return true;
}

// Returns the connection's user, creating one on first need. Creation is charged to the address,
// and null means its allowance is used up, which callers must answer as an error. A requested name
// that is not valid is replaced by "Player" and a number from 1000 to 9999, which need not be
// unique.
const User* Router::EnsureUser(Connection& c, std::string_view requestedName) {
    if (const auto* known = _users.Find(c.userId))
        return known;
    if (!TakeAccount(c.address)) {
        ++_counters.accountsRefused;
        return nullptr;
    }
    std::string name(requestedName);
    if (!UserStore::ValidName(name)) {
        name = "Player" + std::to_string(std::uniform_int_distribution<int>(1000, 9999)(_random));
    }
    const auto& user = _users.Create(std::move(name));
    c.userId = user.id;
    ++_counters.usersCreated;
    // A negative `_saveAt` means that no save is pending. A pending one keeps its time, so a
    // steady flow of new users cannot put the save off forever.
    if (_saveAt < 0)
        _saveAt = _now + _config.saveDelaySeconds;
    return &user;
}

bool Router::TakeAccount(const std::string& address) {
    // A new address starts with a full allowance; for a known one, try_emplace leaves the entry as
    // it is and the refill below brings it up to date. At 6 accounts a minute, one token takes 10
    // seconds.
    auto [it, fresh] = _allowances.try_emplace(address, Allowance{_config.accountBurst, _now});
    auto& a = it->second;
    a.tokens = std::min(_config.accountBurst,
                        a.tokens + (_now - a.refilledAt) * _config.accountsPerMinute / 60);
    a.refilledAt = _now;
    if (a.tokens < 1)
        return false;
    a.tokens -= 1;
    return true;
}

// An address whose allowance has refilled is no different from a new one:
// dropping it keeps the table as small as the addresses recently active.
void Router::ForgetFullAllowances() {
    // The whole table is walked, so this happens at most once in 10 seconds.
    if (_now < _allowancesCheckedAt + 10)
        return;
    _allowancesCheckedAt = _now;
    std::erase_if(_allowances, [&](const auto& entry) {
        const auto& a = entry.second;
        // Works out the refilled amount without storing it, so entries that stay keep their own
        // `refilledAt` and lose no time.
        return a.tokens + (_now - a.refilledAt) * _config.accountsPerMinute / 60 >=
               _config.accountBurst;
    });
}

bool Router::UserService(ConnectionId id, Connection& c, std::string_view endpoint,
                         std::span<const uint8_t> payload) {
    std::vector<uint8_t> bytes(payload.begin(), payload.end());
    if (endpoint == "UP") {
        const auto* update = Verified<Packets::UpdateProfile>(bytes);
        if (!update)
            return false;
        // An invalid name is ignored, as the menu never sends one.
        const auto* user = EnsureUser(c, {});
        if (!user)
            return SendServerError(id);
        // Schedules a save just when the name was accepted, the store has unsaved changes and no
        // save is pending yet.
        if (_users.SetName(user->id, View(update->Name())) && _users.Dirty() && _saveAt < 0)
            _saveAt = _now + _config.saveDelaySeconds;
        return true;
    }
    if (endpoint != "UG")
        return false;
    const Packets::UserGet* request = nullptr;
    if (!payload.empty() && !(request = Verified<Packets::UserGet>(bytes)))
        return false;
    const auto requestedName = request ? View(request->Name()) : std::string_view();
    const auto* found = EnsureUser(c, requestedName);
    if (!found)
        return SendServerError(id);
    const auto& user = *found;
    // The version in the request wins over the one given at "JO". If neither was sent, the empty
    // text counts as 0, so a minimum of "1.2" reports an update.
    const auto version = request && request->BuildVersion() ? View(request->BuildVersion())
                                                            : std::string_view(c.buildVersion);
    const bool hasUpdate =
        !_config.minClientVersion.empty() && OlderVersion(version, _config.minClientVersion);

    _payload.Clear();
    // The strings and the settings table must be finished before the response builder starts, as
    // FlatBuffers cannot build one object inside another.
    const auto userId = _payload.CreateString(user.id);
    const auto name = _payload.CreateString(user.name);
    const auto message = hasUpdate ? _payload.CreateString(_config.updateMessage) : 0;
    const auto settings = Packets::CreateClientSettingsTable(_payload, true);
    Packets::UserGetResponseBuilder response(_payload);
    response.add_ID(userId);
    response.add_Name(name);
    response.add_HasUpdate(hasUpdate);
    if (hasUpdate)
        response.add_UpdateMsg(message);
    response.add_ClientSettings(settings);
    _payload.Finish(response.Finish());
    // Send copies these bytes into `_envelope`, a separate builder, so `_payload` may be cleared
    // for the next answer.
    Send(id, "u", "UG", {_payload.GetBufferPointer(), _payload.GetSize()});
    return true;
}

bool Router::MatchmakerService(ConnectionId id, Connection& c, std::string_view endpoint,
                               std::span<const uint8_t> payload) {
    std::vector<uint8_t> bytes(payload.begin(), payload.end());
    // Starts with no assignment and ServerFault, so a refused account or an absent matchmaker
    // falls through to the failure answer below.
    matchmaker::MatchResult result;
    if (endpoint == "NG") {
        const Packets::NewGame* request = nullptr;
        if (!payload.empty() && !(request = Verified<Packets::NewGame>(bytes)))
            return false;
        matchmaker::NewGameRequest ask;
        if (request)
            ask = {request->VexorCount(), request->Private(), request->Language()};
        else
            ask = {0, false, 0};
        const auto* user = EnsureUser(c, {});
        if (user && _matchmaker)
            result = _matchmaker->NewGame({user->id, user->name, c.address}, ask, _now);
    } else if (endpoint == "FR") {
        const auto* request = Verified<Packets::FindRoom>(bytes);
        if (!request)
            return false;
        const auto* user = EnsureUser(c, {});
        if (user && _matchmaker)
            result = _matchmaker->FindRoom({user->id, user->name, c.address},
                                           View(request->RoomID()), _now);
    } else {
        return false;
    }
    if (!result.assignment) {
        // A failed "NG" is answered the same way: the menu's only path back
        // to its play button is the find-room failure.
        SendFindRoomAck(id, static_cast<int32_t>(result.error));
        return true;
    }
    const auto& seat = *result.assignment;
    _payload.Clear();
    const auto token = _payload.CreateVector(seat.connectToken);
    const auto roomId = _payload.CreateString(seat.roomId);
    _payload.Finish(Packets::CreateNewGameResponse(_payload, token, seat.serverTime, roomId));
    // A successful "FR" is answered with "NG" as well, so both requests deliver their seat in the
    // same message.
    Send(id, "mm", "NG", {_payload.GetBufferPointer(), _payload.GetSize()});
    return true;
}

// The client's server-error popup: the request was heard but cannot be served.
bool Router::SendServerError(ConnectionId id) {
    Send(id, "r", "SE");
    return true;
}

void Router::SendFindRoomAck(ConnectionId id, int32_t code) {
    _payload.Clear();
    _payload.Finish(Packets::CreateFindRoomAck(_payload, code));
    Send(id, "mm", "FR", {_payload.GetBufferPointer(), _payload.GetSize()});
}

// The count goes up before the test: with a limit of 5, the fifth strike closes the socket.
// Callers must not use `c` afterwards.
void Router::Strike(ConnectionId id, Connection& c) {
    if (++c.strikes < _config.maxStrikes)
        return;
    ++_counters.closedForAbuse;
    Log::Info(kTag, "closing socket ", id, " after ", c.strikes, " bad frames");
    _server->Close(id);  // `c` is gone after this
}

void Router::Send(ConnectionId id, std::string_view service, std::string_view endpoint,
                  std::span<const uint8_t> payload) {
    _envelope.Clear();
    const auto s = _envelope.CreateString(service.data(), service.size());
    const auto e = _envelope.CreateString(endpoint.data(), endpoint.size());
    // Made before the packet table is begun, like the strings. An empty payload leaves the field
    // out altogether, which Dispatch reads back as an empty span on its side of the protocol.
    const auto p = payload.empty() ? 0 : _envelope.CreateVector(payload.data(), payload.size());
    Packets::PacketBuilder packet(_envelope);
    packet.add_Service(s);
    packet.add_Endpoint(e);
    if (!payload.empty())
        packet.add_Payload(p);
    _envelope.Finish(packet.Finish());
    _server->Send(id, {_envelope.GetBufferPointer(), _envelope.GetSize()});
}

void Router::SaveIfDue() {
    if (_saveAt < 0 || _now < _saveAt)
        return;
    // Cleared before saving, so that success leaves nothing pending; a failure sets a new time and
    // tries again after the same delay.
    _saveAt = -1;
    if (auto saved = _users.Save(); !saved) {
        ++_counters.saveFailures;
        Log::Error(kTag, saved.error());
        _saveAt = _now + _config.saveDelaySeconds;
    }
}

}  // namespace vexor::server::router
