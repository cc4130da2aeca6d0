/*
 * Connects netcode clients to game rooms: it takes in their payloads, admits them to a room,
 * passes on their messages and sends out what the rooms produce. Update drives everything under
 * one mutex: network, incoming messages, rooms, outgoing messages, then disconnects. A session is
 * found by its client index, and _seats maps a room's player number back to that index, so both
 * must change together. Clients are not cut off on the spot; code sets dropAt, and DropDueClients
 * closes them at the end of an update.
 */
#include "server/game/GameServer.h"

#include <algorithm>
#include <chrono>
#include <deque>

#include "common/Log.h"
#include "server/game/MessageCodec.h"

namespace vexor::server::game {

namespace {

constexpr const char* kTag = "gameserver";
// Reliable messages held back while the client's 32 slots are all in flight;
// a client this far behind is not reading and is let go.
constexpr std::size_t kMaxHeldMessages = 512;

// Allows `rate` events per second with bursts up to `burst`.
class TokenBucket {
  public:
    TokenBucket(double rate, double burst) : _rate(rate), _burst(burst), _tokens(burst) {}

    // Refills by the time since the last call, up to the burst, then spends one token. At rate 10
    // an empty bucket holds 5 tokens half a second later. The first call finds it full.
    bool Take(double now) {
        if (_last)
            _tokens = std::min(_burst, _tokens + (now - *_last) * _rate);
        _last = now;
        if (_tokens < 1)
            return false;
        _tokens -= 1;
        return true;
    }

  private:
    double _rate;
    double _burst;
    double _tokens;
    std::optional<double> _last;
};

// Sum of the channel's error counters. Receive compares it before and after a payload to see
// whether that payload was bad.
uint64_t Garbage(const net::game::TransportCounters& c) {
    return c.badSegments + c.badDatagrams + c.badAcks + c.reassemblyDiscarded + c.oversizedPayloads;
}

}  // namespace

// State of one connected client, kept in _sessions at its netcode client index from OnConnected
// until OnDisconnected.
struct GameServer::Session {
    Session(const ClientLimits& limits)
        : reliable(limits.reliablePerSecond, limits.reliableBurst),
          inputs(limits.inputsPerSecond, limits.inputBurst) {}

    std::unique_ptr<net::game::GameChannel> channel;
    ConnectUserData user;
    std::string roomId;
    uint8_t number = 0;  // 0 until the join is accepted
    TokenBucket reliable;
    TokenBucket inputs;
    // Grows for the whole connection; good messages do not lower it.
    int strikes = 0;
    double nextReplay = 0;
    // Empty while the client may stay. Once set, its incoming data is ignored, and it is
    // disconnected when the time is reached.
    std::optional<double> dropAt;
    // Sending into a slot still waiting for its acknowledgement would abandon
    // that message, so newer ones wait here until a slot frees.
    std::deque<std::pair<Endpoint, std::vector<uint8_t>>> held;
};

GameServer::GameServer(const Catalogue& catalogue, const StationLayout& layout,
                       RoomRegistry::MovementFactory movement)
    : _rooms(catalogue, layout, std::move(movement)) {}

GameServer::~GameServer() {
    Stop();
}

double GameServer::UnixNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void GameServer::StartThread() {
    // Assigning over a running jthread would stop and join it, so a second call does nothing.
    if (_thread.joinable())
        return;
    _thread = std::jthread([this](std::stop_token stop) {
        // Updates start every 8 ms: a sleep of 8 ms after each would leave a
        // loaded server idle between updates that already ran late. The
        // short pause after a late one lets the matchmaker's calls take the lock.
        using namespace std::chrono_literals;
        auto next = std::chrono::steady_clock::now();
        while (!stop.stop_requested()) {
            Update(UnixNow());
            // An update of 3 ms is followed by a 5 ms sleep. After one of 20 ms the next starts 1
            // ms later, and the missed starts are not made up.
            next = std::max(next + 8ms, std::chrono::steady_clock::now() + 1ms);
            std::this_thread::sleep_until(next);
        }
    });
}

// Must be called without holding _mutex: the thread takes it in Update, and the join would then
// wait forever.
void GameServer::StopThread() {
    if (!_thread.joinable())
        return;
    _thread.request_stop();
    _thread.join();
}

// Returns false with no server left when the address cannot be bound, so Running() then reports
// false.
bool GameServer::Start(const GameServerConfig& config, double now) {
    std::lock_guard lock(_mutex);
    _config = config;
    _now = now;
    netcode::ServerConfig netConfig;
    netConfig.bindAddress = config.bind;
    netConfig.publicAddress = config.publicAddress;
    netConfig.protocolId = config.protocolId;
    netConfig.privateKey = config.privateKey;
    netConfig.maxClients = config.maxClients;
    _server = std::make_unique<netcode::Server>(netConfig);
    // Both handlers are called from inside the server's own calls, with _mutex already held here,
    // so they must not lock it themselves.
    _server->SetClientConnectedHandler([this](int client) { OnConnected(client); });
    _server->SetClientDisconnectedHandler([this](int client) { OnDisconnected(client); });
    if (!_server->Start(now)) {
        Log::Error(kTag, "cannot listen on ", config.bind.ToString());
        _server.reset();
        return false;
    }
    _sessions.clear();
    _seats.clear();
    // One slot per possible client, so a client number can index the list directly.
    _sessions.resize(static_cast<std::size_t>(config.maxClients));
    // The pool survives a restart unless the thread count changed; a setting below 1 is compared
    // as one thread.
    if (!_workers || _workers->Threads() != std::max(config.gameThreads, 1))
        _workers = std::make_unique<WorkerPool>(config.gameThreads);
    Log::Info(kTag, "listening on ", _server->BoundAddress().ToString(), ", rooms on ",
              _workers->Threads(), " thread(s)");
    return true;
}

void GameServer::Stop() {
    // Comes before the lock, because the thread may need the mutex to finish its last update.
    StopThread();
    std::lock_guard lock(_mutex);
    if (!_server)
        return;
    // The server stops while the sessions still exist, since its disconnect handler looks them up.
    _server->Stop();
    _server.reset();
    _sessions.clear();
    _seats.clear();
}

bool GameServer::Running() const {
    std::lock_guard lock(_mutex);
    return _server != nullptr;
}

void GameServer::Update(double now) {
    std::lock_guard lock(_mutex);
    if (!_server)
        return;
    // Measured with the steady clock, as `now` is wall time and can jump. Waiting for the lock is
    // not counted.
    const auto started = std::chrono::steady_clock::now();
    _now = now;
    _server->Update(now);
    // Every world state, reply and disconnect of this update goes out at its end.
    const auto batch = _server->BatchSends();
    for (std::size_t i = 0; i < _sessions.size(); ++i) {
        if (_sessions[i])
            Receive(static_cast<int>(i));
    }
    // Called for a room that is going away. Its last messages are sent first, then its clients are
    // marked for dropping. Setting the number to 0 keeps OnDisconnected from calling Leave on a
    // room that is gone.
    _rooms.Update(now, *_workers, [this, now](Room& room) {
        Flush(room);
        for (auto& s : _sessions) {
            if (s && s->roomId == room.Id()) {
                s->dropAt = now;
                s->number = 0;
            }
        }
        _seats.erase(room.Id());
    });
    // Sends what the remaining rooms produced, both from messages received above and from their
    // own update.
    _rooms.ForEach([this](Room& room) { Flush(room); });
    for (auto& s : _sessions) {
        // Runs after the new messages were queued; acknowledgements read earlier in this update
        // may have freed slots.
        if (s)
            SendHeld(*s);
        if (s && now >= s->nextReplay) {
            s->channel->ReplayBuffer();
            // Counted from now, not from the missed time, so a late update does not cause several
            // replays in a row.
            s->nextReplay = now + _config.replaySeconds;
        }
    }
    // Last, so that a client dropped in this update is still sent its final messages.
    DropDueClients();
    ++_counters.updates;
    _counters.updateSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// A client with unreadable token data gets a session too, already due for dropping, so the rest of
// the update can handle it like the others.
void GameServer::OnConnected(int client) {
    auto data = ConnectUserData::Decode(_server->ClientUserData(client));
    auto session = std::make_unique<Session>(_config.limits);
    if (!data) {
        Log::Warning(kTag, "client ", client, ": connect token user data unreadable");
        session->dropAt = _now;
    } else {
        session->user = std::move(*data);
    }
    net::game::GameChannel::Settings settings;
    settings.firstOutgoingSegment = 0;  // the client expects our segments from 0
    settings.firstIncomingSegment = 1;  // and numbers its own from 1
    session->channel = std::make_unique<net::game::GameChannel>(
        settings,
        [this, client](std::span<const uint8_t> payload) { _server->SendPayload(client, payload); },
        [this, client](const net::game::ReceivedMessage& m) { Deliver(client, m); });
    session->nextReplay = _now + _config.replaySeconds;
    _sessions.at(static_cast<std::size_t>(client)) = std::move(session);
    ++_counters.clientsConnected;
}

// May run twice for one client, see DropDueClients; the second call finds the slot empty and
// returns.
void GameServer::OnDisconnected(int client) {
    auto index = static_cast<std::size_t>(client);
    if (index >= _sessions.size() || !_sessions[index])
        return;
    auto& s = *_sessions[index];
    // Number 0 means the client never joined, was evicted or lost its room, so there is no seat to
    // give up.
    if (s.number != 0) {
        if (auto* room = _rooms.Find(s.roomId))
            room->Leave(s.number);
        Unseat(s);
    }
    _sessions[index].reset();
}

void GameServer::Receive(int client) {
    auto& s = *_sessions[static_cast<std::size_t>(client)];
    while (auto payload = _server->ReceivePayload(client)) {
        if (s.dropAt)
            continue;  // drain and ignore a client on its way out
        auto before = Garbage(s.channel->Counters());
        s.channel->OnPayload(*payload);
        // One payload costs at most one framing strike, however many counters it raised.
        if (Garbage(s.channel->Counters()) > before)
            Strike(client, s, "unreadable framing");
    }
}

// Checks run from cheap to costly: message kind, rate budget, join, seat, decoding, and finally
// the room's verdict. Unreadable data costs a strike, while a flood or a hostile value drops the
// client at once.
void GameServer::Deliver(int client, const net::game::ReceivedMessage& message) {
    auto& s = *_sessions[static_cast<std::size_t>(client)];
    if (s.dropAt)
        return;
    ++_counters.messagesIn;
    auto endpoint = protocol::ToGameUDPEndpoint(message.endpoint);
    if (!endpoint) {
        Strike(client, s, "unknown message kind");
        return;
    }
    // Inputs beyond the budget are dropped: a client catching up after a
    // stall sends a burst, and the room only applies a few per tick anyway.
    // Requests beyond theirs are a flood.
    if (*endpoint == Endpoint::InputState) {
        if (!s.inputs.Take(_now)) {
            ++_counters.inputsDropped;
            return;
        }
    } else if (!s.reliable.Take(_now)) {
        MarkHostile(client, "message flood");
        return;
    }
    if (*endpoint == Endpoint::JoinMatch) {
        Join(client, s, message.payload);
        return;
    }
    // The room is looked up for each message, since it may have closed. A message without a room
    // is ignored and costs no strike.
    auto* room = s.number != 0 ? _rooms.Find(s.roomId) : nullptr;
    if (!room)
        return;  // nothing but the join counts before it
    auto decoded = DecodeClientMessage(*endpoint, message.payload);
    if (!decoded) {
        Strike(client, s, "unreadable message");
        return;
    }
    if (room->Receive(s.number, *decoded) == Verdict::Hostile) {
        MarkHostile(client, "value out of range");
    }
}

void GameServer::Join(int client, Session& s, std::span<const uint8_t> payload) {
    // A repeated join is ignored, so a client cannot hold two seats.
    if (s.number != 0)
        return;
    auto requested = DecodeJoinMatch(payload);
    if (!requested) {
        Strike(client, s, "unreadable join");
        return;
    }
    // Room, user id and name come from the connect token; the client's message supplies only the
    // requested value.
    auto result = _rooms.Join(s.user.roomId, *requested, s.user.userId, s.user.name);
    if (result.room) {
        s.roomId = result.room->Id();
        s.number = result.number;
        auto [seats, added] = _seats.try_emplace(s.roomId);
        // A new seat array must be filled with -1, because 0 is a valid client index.
        if (added)
            seats->second.fill(-1);
        seats->second[s.number] = client;
        ++_counters.joins;
        return;
    }
    ++_counters.joinsRefused;
    Log::Info(kTag, "client ", client, ": join of '", *requested,
              "' refused: ", result.refusal.Message);
    // The refusal goes out reliably, and the grace period gives it time to arrive before the
    // disconnect.
    SendTo(client, Endpoint::JoinMatch, EncodeServerMessage(result.refusal, _builder), true);
    s.dropAt = _now + _config.kickGraceSeconds;
}

void GameServer::Strike(int client, Session& s, std::string_view why) {
    // With maxStrikes at 3, the third strike drops the client.
    if (++s.strikes >= _config.limits.maxStrikes)
        MarkHostile(client, why);
}

// Only marks the client, because callers are still using its session. A client already due is not
// logged or counted again, while one in its grace period is brought forward to now.
void GameServer::MarkHostile(int client, std::string_view why) {
    auto& s = *_sessions[static_cast<std::size_t>(client)];
    if (s.dropAt && *s.dropAt <= _now)
        return;
    Log::Warning(kTag, "dropping client ", client, ": ", why);
    ++_counters.clientsDropped;
    s.dropAt = _now;
}

void GameServer::Flush(Room& room) {
    // Both lists are taken even when there are no seats, so they do not pile up in the room.
    const auto outbox = room.TakeOutbox();
    const auto evictions = room.TakeEvictions();
    auto seats = _seats.find(room.Id());
    if (seats == _seats.end())
        return;  // nobody ever joined
    for (const auto& o : outbox) {
        // Encoded once per message, then sent to each player whose bit is set.
        auto payload = EncodeServerMessage(o.message, _builder);
        auto endpoint = EndpointOf(o.message);
        for (uint8_t n = 1; n <= Roster::kMaxPlayers; ++n) {
            if (!(o.to & Bit(n)))
                continue;
            // An empty seat holds -1, as when a player left after the message was queued.
            int client = seats->second[n];
            if (client >= 0)
                SendTo(client, endpoint, payload, o.Reliable());
        }
    }
    // Handled after the outbox, so evicted players still receive the messages addressed to them.
    for (uint8_t n : evictions) {
        int client = n <= Roster::kMaxPlayers ? seats->second[n] : -1;
        if (client < 0)
            continue;
        auto& s = *_sessions[static_cast<std::size_t>(client)];
        // With the number at 0, the later disconnect does not call Leave for a slot that may by
        // then belong to someone else.
        Unseat(s);  // the room already let go of the slot
        s.dropAt = _now + _config.kickGraceSeconds;
    }
}

void GameServer::SendTo(int client, Endpoint endpoint, std::span<const uint8_t> payload,
                        bool reliable) {
    auto& s = *_sessions[static_cast<std::size_t>(client)];
    ++_counters.messagesOut;
    // While older messages wait, a new reliable one joins the queue even if a slot is free, or it
    // would overtake them. Unreliable messages skip the queue.
    if (reliable && (!s.held.empty() || !s.channel->NextReliableSlotFree())) {
        if (s.held.size() >= kMaxHeldMessages) {
            MarkHostile(client, "not acknowledging reliable messages");
            return;
        }
        // Copied, because the span belongs to the caller and the message may wait for several
        // updates.
        s.held.emplace_back(endpoint, std::vector<uint8_t>(payload.begin(), payload.end()));
        ++_counters.messagesHeld;
        return;
    }
    s.channel->Send(static_cast<uint8_t>(endpoint), payload, reliable);
}

void GameServer::SendHeld(Session& s) {
    // Oldest first, until the queue is empty or the next slot is still in use. The entry is
    // removed only after Send, which reads its bytes.
    while (!s.held.empty() && s.channel->NextReliableSlotFree()) {
        auto& [endpoint, bytes] = s.held.front();
        s.channel->Send(static_cast<uint8_t>(endpoint), bytes, true);
        s.held.pop_front();
    }
}

// Clears the seat and the number together. The seat is found through the number, so the number
// must be reset last.
void GameServer::Unseat(Session& s) {
    if (auto seats = _seats.find(s.roomId); seats != _seats.end() && s.number != 0)
        seats->second[s.number] = -1;
    s.number = 0;
}

void GameServer::DropDueClients() {
    for (std::size_t i = 0; i < _sessions.size(); ++i) {
        if (!_sessions[i] || !_sessions[i]->dropAt || *_sessions[i]->dropAt > _now)
            continue;
        _server->DisconnectClient(static_cast<int>(i));  // runs OnDisconnected
        OnDisconnected(static_cast<int>(i));             // when the slot was already gone
    }
}

bool GameServer::CreateRoom(RoomOptions options) {
    std::lock_guard lock(_mutex);
    // Uses the time of the latest update, the same clock the rooms run on.
    return _rooms.Create(std::move(options), _now);
}

namespace {

GameServer::RoomStatus StatusOf(const Room& room) {
    // Filled by position, so the order must match RoomStatus.
    return {room.Id(),       room.State(),     room.IsPrivate(),
            room.IsFull(),   room.IsStarted(), room.PlayerCount(),
            room.Settings(), room.Language(),  room.CreatedAt()};
}

}  // namespace

std::optional<GameServer::RoomStatus> GameServer::QueryRoom(std::string_view id) const {
    std::lock_guard lock(_mutex);
    const auto* room = _rooms.Find(id);
    if (!room)
        return std::nullopt;
    return StatusOf(*room);
}

std::vector<GameServer::RoomStatus> GameServer::ListRooms() const {
    // The lock is held for the whole walk, so the list shows all rooms at one moment.
    std::lock_guard lock(_mutex);
    std::vector<RoomStatus> rooms;
    _rooms.ForEach([&](const Room& room) { rooms.push_back(StatusOf(room)); });
    return rooms;
}

std::size_t GameServer::RoomCount() const {
    std::lock_guard lock(_mutex);
    return _rooms.Count();
}

int GameServer::ClientCount() const {
    std::lock_guard lock(_mutex);
    // A stopped server reports 0 clients, and the two address getters below return a default
    // address.
    return _server ? _server->ConnectedClientCount() : 0;
}

netcode::Address GameServer::Address() const {
    std::lock_guard lock(_mutex);
    return _server ? _server->BoundAddress() : netcode::Address();
}

netcode::Address GameServer::PublicAddress() const {
    std::lock_guard lock(_mutex);
    return _server ? _server->PublicAddress() : netcode::Address();
}

GameServerCounters GameServer::Counters() const {
    std::lock_guard lock(_mutex);
    // Returned by value as a snapshot; Start and Stop do not reset the counters.
    return _counters;
}

}  // namespace vexor::server::game
