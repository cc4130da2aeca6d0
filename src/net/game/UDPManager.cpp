/*
 * Joins the game connection, stepped on a tick thread of its own, to the game on the main thread.
 * Every call into the connection is made with _lock held, and what it reports becomes actions on
 * the main-thread queues. Actions carrying received messages also carry the value of _generation;
 * connecting, disconnecting and resetting raise it, so stale actions do nothing. On the main
 * thread a message is copied into the one read buffer, then Deliver passes join answers to
 * OnJoinAnswer and other known kinds to the gateway if it has a match.
 */
#include "net/game/UDPManager.h"

#include <algorithm>

#include "common/Log.h"
#include "core/AnalyticsKeys.h"
#include "core/EventManager.h"
#include "core/EventNames.h"
#include "core/GameEvents.h"
#include "core/MainThreadQueue.h"
#include "protocol/PacketHelper.h"
#include "protocol/ReadVerified.h"
#include "schema/game_generated.h"

namespace vexor::net::game {

namespace {

constexpr std::string_view kTag = "transport";

class LoggingMatchGateway final : public MatchGateway {
  public:
    // False makes Deliver drop everything but join answers, so OnMessage below is not reached from
    // there while this default is installed.
    bool HasMatch() const override { return false; }
    void OnMessage(protocol::GameUDPEndpoints endpoint, std::span<const std::uint8_t>,
                   std::uint16_t) override {
        Log::Debug(kTag, "no match for ", protocol::EndpointName(endpoint));
    }
    void OnJoinAccepted(const UDPPackets::JoinMatchAck& answer) override {
        Log::Info(kTag, "joined room ", answer.RoomID() ? answer.RoomID()->str() : "",
                  " as player ", int{answer.PlayerIndex()});
    }
};

class LoggingPopups final : public TransportPopups {
  public:
    void ShowJoinFailed(std::optional<std::string_view> header,
                        std::optional<std::string_view> message) override {
        Log::Warning(kTag, "popup (error): ", header.value_or("-"), " / ", message.value_or("-"));
    }
    void ShowDisconnected(std::string_view reason) override {
        Log::Warning(kTag, "popup: disconnected: ", reason);
    }
};

// Built on first use, so an adapter can be installed before any manager exists. It is not null
// afterwards, because SetMatchGateway turns null into the logging default, and callers use it
// unchecked.
std::unique_ptr<MatchGateway>& Gateway() {
    static std::unique_ptr<MatchGateway> gateway = std::make_unique<LoggingMatchGateway>();
    return gateway;
}

std::unique_ptr<TransportPopups>& Popups() {
    static std::unique_ptr<TransportPopups> popups = std::make_unique<LoggingPopups>();
    return popups;
}

// What the player reads when the connection to the room fails.
std::string_view FailureText(netcode::ClientState state) {
    using State = netcode::ClientState;
    // Called for the negative states. One without a case of its own gets the general text, so a
    // new failure state still tells the player something.
    switch (state) {
        case State::ConnectionTimedOut:
            return "The connection to the room timed out.";
        case State::ConnectionRequestTimedOut:
        case State::ConnectionResponseTimedOut:
            return "The room's server did not answer.";
        case State::ConnectionDenied:
            return "The room's server refused the connection.";
        case State::InvalidConnectToken:
        case State::ConnectTokenExpired:
            return "The room's ticket could not be used. Please try again.";
        default:
            return "You lost the connection to the room.";
    }
}

constexpr std::string_view kNoSocketText = "Could not open a network connection to the room.";
constexpr std::string_view kServerClosedText = "The room's server closed the connection.";

// The server's reason is compared with message as a whole; header and text are what the popup then
// shows.
struct JoinFailure {
    std::string_view message, header, text;
};
constexpr JoinFailure kJoinFailures[] = {
    {"invalid-room", "error", "Could not find room, Please check the invite code once!"},
    {"room-full", "sorry", "The room you are trying to join is already full."},
    {"room-started", "oops!", "The game has been started in room!"},
    {"unassigned-room", "oops!", "Something went wrong..."},
};

// Without an event bus the event is silently dropped.
void Dispatch(std::string_view name) {
    if (auto* bus = core::EventManager::i())
        bus->Dispatch(name);
}

void Dispatch(std::string_view name, std::string value) {
    if (auto* bus = core::EventManager::i())
        bus->Dispatch(name, std::move(value));
}

}  // namespace

// The old adapter is destroyed at once, so it must not be replaced from inside one of its own
// calls. Queued actions use it without taking _lock, so install it on the main thread.
void UDPManager::SetMatchGateway(std::unique_ptr<MatchGateway> gateway) {
    Gateway() = gateway ? std::move(gateway) : std::make_unique<LoggingMatchGateway>();
}

void UDPManager::SetPopups(std::unique_ptr<TransportPopups> popups) {
    Popups() = popups ? std::move(popups) : std::make_unique<LoggingPopups>();
}

// The callbacks can arrive on the tick thread, so they do not call the gateway or the popups
// directly but queue actions for the main thread.
UDPManager::UDPManager()
    : _connection(
          GameConnectionConfig{.channel = {1, 0, MaxBursts}},
          [this](const ReceivedMessage& m) { Post(m); },
          [this](netcode::ClientState s) { Client_OnStateChanged(s); }) {}

UDPManager::~UDPManager() {
    StopTickLoop();
}

void UDPManager::Awake() {
    Singleton::Awake();
    // A manager that is not the instance stops here, so it neither resets anything nor takes the
    // packet sink from the live one.
    if (i() != this)
        return;
    _mainThread = std::this_thread::get_id();
    Reset();
    // The game's builders send through the transport while it exists.
    protocol::PacketHelper::SetSink(this);
}

void UDPManager::OnDestroy() {
    // Read before the base class runs, which may give up the instance. Destroying a duplicate must
    // leave the live manager's sink in place.
    const bool wasInstance = i() == this;
    Singleton::OnDestroy();
    if (wasInstance)
        protocol::PacketHelper::SetSink(nullptr);
    StopTickLoop();
    std::lock_guard lock(_lock);
    _connection.Disconnect();
}

void UDPManager::Reset() {
    std::lock_guard lock(_lock);
    _connection.Reset();
    ++_generation;
}

void UDPManager::ConnectToServer(std::span<const std::uint8_t> connectToken,
                                 std::uint64_t serverTime) {
    // Held across StartTickLoop, which locks again on the same thread, so _lock has to be a
    // recursive mutex.
    std::lock_guard lock(_lock);
    // What the previous connection posted is stale; the connection itself
    // numbers from 0 again. Leaving it is no loss to report.
    ++_generation;
    _connected = false;
    if (!_connection.Connect(connectToken, static_cast<double>(serverTime))) {
        // A refused token reported its state already; a socket that could
        // not open leaves the client merely disconnected.
        if (static_cast<int>(_connection.State()) >= 0) {
            Log::Error(kTag, "cannot connect to the room: no socket");
            core::MainThreadQueue::executeInLateUpdate(
                [] { Popups()->ShowDisconnected(kNoSocketText); });
        }
        return;
    }
    // Must be set before the loop starts, since KeepTicking ends a loop that finds it false. A
    // loop still active from an earlier connection carries on with the new one.
    _isRunning = true;
    StartTickLoop();
}

void UDPManager::DisconnectFromServer() {
    ++_generation;  // what the server said last no longer matters
    if (!_connected)
        return;
    // Both flags are cleared before Disconnect, so the state change it causes is not reported as a
    // lost connection. The tick thread is not joined here: it ends at its next KeepTicking, unless
    // a new connect sets _isRunning again first.
    _connected = false;
    _isRunning = false;
    StopReplay();
    {
        std::lock_guard lock(_lock);
        _connection.Disconnect();
    }
    Reset();
}

void UDPManager::Send(protocol::GameUDPEndpoints endpoint, std::span<const std::uint8_t> buffer,
                      bool reliable) {
    std::lock_guard lock(_lock);
    _connection.Send(endpoint, buffer, reliable);
}

void UDPManager::StartReplay(float startDelay, float repeatRate) {
    if (!OnMainThread()) {
        core::MainThreadQueue::executeInLateUpdate([startDelay, repeatRate] {
            // Looked up again when the action runs, because this manager may be gone by then.
            if (auto* manager = i())
                manager->StartReplay(startDelay, repeatRate);
        });
        return;
    }
    // A second start replaces the first timer; otherwise the old one would keep firing with no
    // handle left to cancel it.
    if (_replay)
        CancelInvoke(_replay);
    _replay = InvokeRepeating(startDelay, repeatRate, [this] { ReplayBuffer(); });
}

void UDPManager::StopReplay() {
    if (!OnMainThread()) {
        core::MainThreadQueue::executeInLateUpdate([] {
            if (auto* manager = i())
                manager->StopReplay();
        });
        return;
    }
    if (_replay)
        CancelInvoke(_replay);
    _replay = {};
}

void UDPManager::ReplayBuffer() {
    std::lock_guard lock(_lock);
    _connection.ReplayBuffer();
}

void UDPManager::SetUserId(std::string userId) {
    std::lock_guard lock(_lock);
    _connection.SetUserId(std::move(userId));
}

void UDPManager::SetLinkConditions(std::optional<LinkConditions> conditions, std::uint32_t seed) {
    std::lock_guard lock(_lock);
    if (!conditions) {
        _connection.SetLinks(std::nullopt, std::nullopt);
        return;
    }
    // The two links get neighbouring seeds, 7 and 8 for a seed of 7, so they do not share one yet
    // a single number still fixes both.
    _connection.SetLinks(SimulatedLink{*conditions, seed}, SimulatedLink{*conditions, seed + 1});
}

TransportCounters UDPManager::Counters() const {
    std::lock_guard lock(_lock);
    TransportCounters counters = _connection.Counters();
    // Oversized payloads are found on the main thread, after the connection has passed the message
    // on, so this count is kept by the manager and filled in here.
    counters.oversizedPayloads = _oversizedPayloads;
    return counters;
}

std::size_t UDPManager::OutstandingReliable() const {
    std::lock_guard lock(_lock);
    return _connection.OutstandingReliable();
}

bool UDPManager::NextReliableSlotFree() const {
    std::lock_guard lock(_lock);
    return _connection.NextReliableSlotFree();
}

netcode::ClientState UDPManager::ClientState() const {
    std::lock_guard lock(_lock);
    return _connection.State();
}

double UDPManager::ServerTime() const {
    std::lock_guard lock(_lock);
    return _connection.Now();
}

// ---- Tick thread -------------------------------------------------------------

void UDPManager::StartTickLoop() {
    std::lock_guard lock(_lock);
    if (_loopActive)
        return;
    // A loop that already decided to end holds no lock any more; let it go.
    if (_tickThread.joinable())
        _tickThread.join();
    // Set here and not by the new thread, so another call that comes before its first KeepTicking
    // does not start a second loop.
    _loopActive = true;
    _tickThread = std::jthread([this](std::stop_token stop) { TickLoop(stop); });
}

void UDPManager::StopTickLoop() {
    _isRunning = false;
    // Joined without holding _lock: the loop needs the lock for its tick and for KeepTicking, so
    // waiting for it with the lock held could last forever.
    if (_tickThread.joinable()) {
        _tickThread.request_stop();
        _tickThread.join();
    }
    std::lock_guard lock(_lock);
    _loopActive = false;
}

bool UDPManager::KeepTicking(const std::stop_token& stop) {
    // Deciding to end and clearing _loopActive happen under one lock. ConnectToServer sets
    // _isRunning under the same lock, so either this loop sees it and goes on, or StartTickLoop
    // finds the loop inactive and starts a new one.
    std::lock_guard lock(_lock);
    _loopActive = _isRunning && !stop.stop_requested();
    return _loopActive;
}

void UDPManager::TickLoop(std::stop_token stop) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point previous = Clock::now();
    while (KeepTicking(stop)) {
        const Clock::time_point now = Clock::now();
        // Time is measured from the start of one round to the start of the next, so it covers both
        // work and sleep: a 10 ms sleep after 2 ms of work makes the next step about 12 ms.
        Tick(std::chrono::duration<double>(now - previous).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(_tickMs.load()));
        previous = now;
    }
}

void UDPManager::Tick(double elapsed) {
    std::lock_guard lock(_lock);
    // The clock is read and advanced under one lock, so a reconnect cannot change it in between.
    _connection.Step(_connection.Now() + elapsed);
}

void UDPManager::Client_OnStateChanged(netcode::ClientState state) {
    // Takes the old flag and stores the new one in one step; the old one tells a live connection
    // that ended from an attempt that never got through.
    const bool wasConnected = _connected.exchange(state == netcode::ClientState::Connected);
    if (state == netcode::ClientState::Disconnected) {
        // The server ended a live connection (it shut down or restarted);
        // our own disconnects clear `_isRunning` or `_connected` first.
        if (wasConnected && _isRunning) {
            Log::Warning(kTag, "the game server closed the connection");
            StopReplay();
            // Behind the messages that came before it: a match that ended
            // with them has left on purpose, which drops this notice.
            const std::uint64_t generation = _generation;
            core::MainThreadQueue::executeInFixedUpdate([generation] {
                UDPManager* manager = i();
                if (manager != nullptr && manager->_generation == generation &&
                    !Gateway()->MatchOver())
                    Popups()->ShowDisconnected(kServerClosedText);
            });
        }
    } else if (state == netcode::ClientState::Connected) {
        core::MainThreadQueue::executeInLateUpdate(
            [] { Dispatch(core::EventNames::GameConnected); });
    } else if (static_cast<int>(state) < 0) {
        Log::Warning(kTag, "connection failed: ", netcode::ClientStateName(state));
        // This may be the tick thread; StopReplay then queues itself for the main thread, where
        // the timer is handled.
        StopReplay();
        core::MainThreadQueue::executeInLateUpdate(
            [state] { Popups()->ShowDisconnected(FailureText(state)); });
    }
}

void UDPManager::Post(const ReceivedMessage& message) {
    if (PostWorldState(message))
        return;
    const std::uint64_t generation = _generation;
    // The payload is only a view, which need not outlive this call, so the action carries its own
    // copy of the bytes.
    auto deliver = [generation,
                    delivery = Delivery{message.endpoint,
                                        message.sequence.value,
                                        {message.payload.begin(), message.payload.end()}}] {
        UDPManager* manager = i();
        if (manager != nullptr && manager->_generation == generation)
            manager->OnMessage(delivery);
    };
    // Reliable messages go to the fixed-update queue whatever the setting, so they stay in one
    // queue with each other and with the notice that the server closed the connection.
    if (!message.reliable && ExecuteInLateUpdate) {
        core::MainThreadQueue::executeInLateUpdate(std::move(deliver));
    } else {
        core::MainThreadQueue::executeInFixedUpdate(std::move(deliver));
    }
}

bool UDPManager::PostWorldState(const ReceivedMessage& message) {
    // Reliable or oversized world states take the general path in Post, where OnMessage logs and
    // counts the oversized ones. For the rest, this check also bounds the copy into the slot.
    if (message.reliable || message.payload.size() > ReadBufferSize ||
        protocol::ToGameUDPEndpoint(message.endpoint) != protocol::GameUDPEndpoints::WorldState)
        return false;
    std::lock_guard lock(_lock);
    // Each state gets a new ticket, and the ticket picks its slot. With 4 slots, ticket 9 would
    // land in slot 1 over ticket 5, and the action still waiting for 5 would then find 9 there and
    // do nothing.
    const std::uint64_t ticket = ++_worldStateTickets;
    WorldStateSlot& slot = _worldStates[ticket % kWorldStateSlots];
    slot.ticket = ticket;
    slot.sequence = message.sequence.value;
    slot.size = message.payload.size();
    std::copy(message.payload.begin(), message.payload.end(), slot.bytes.begin());
    // Two words: small enough for the action to live inside std::function.
    const std::uint64_t generation = _generation;
    auto deliver = [generation, ticket] {
        UDPManager* manager = i();
        if (manager != nullptr && manager->_generation == generation)
            manager->OnWorldState(ticket);
    };
    if (ExecuteInLateUpdate) {
        core::MainThreadQueue::executeInLateUpdate(deliver);
    } else {
        core::MainThreadQueue::executeInFixedUpdate(deliver);
    }
    return true;
}

// ---- Main thread ----------------------------------------------------------------

void UDPManager::OnMessage(const Delivery& delivery) {
    // A payload of exactly the buffer's size still fits.
    if (delivery.payload.size() > _readMessageBuffer.size()) {
        Log::Error(kTag, "dropped a message of kind ", int{delivery.endpoint}, ": ",
                   delivery.payload.size(), " bytes exceed the ", ReadBufferSize,
                   "-byte read buffer");
        std::lock_guard lock(_lock);
        ++_oversizedPayloads;
        return;
    }
    std::copy(delivery.payload.begin(), delivery.payload.end(), _readMessageBuffer.begin());
    Deliver(delivery.endpoint, delivery.payload.size(), delivery.sequence);
}

void UDPManager::OnWorldState(std::uint64_t ticket) {
    std::size_t size = 0;
    std::uint16_t sequence = 0;
    {
        // The tick thread may be refilling this slot, so the ticket check and the copy need the
        // same lock. It is released before Deliver, so the game's handling of the state does not
        // hold up the connection.
        std::lock_guard lock(_lock);
        const WorldStateSlot& slot = _worldStates[ticket % kWorldStateSlots];
        if (slot.ticket != ticket)
            return;  // overtaken by a newer state
        size = slot.size;
        sequence = slot.sequence;
        std::copy_n(slot.bytes.begin(), size, _readMessageBuffer.begin());
    }
    Deliver(static_cast<std::uint8_t>(protocol::GameUDPEndpoints::WorldState), size, sequence);
}

// The message is in the read buffer.
void UDPManager::Deliver(std::uint8_t kind, std::size_t size, std::uint16_t sequence) {
    // A view into the shared read buffer, which the next delivery overwrites; a gateway that needs
    // the bytes later must copy them.
    const std::span<const std::uint8_t> payload(_readMessageBuffer.data(), size);
    const auto endpoint = protocol::ToGameUDPEndpoint(kind);
    if (!endpoint) {
        Log::Debug(kTag, "ignored a message of unknown kind ", int{kind});
        return;
    }
    // Tested before HasMatch because the match is made only once this answer is accepted; behind
    // that check the answer itself would be dropped.
    if (*endpoint == protocol::GameUDPEndpoints::JoinMatch) {
        OnJoinAnswer(payload);
    } else if (Gateway()->HasMatch()) {
        Gateway()->OnMessage(*endpoint, payload, sequence);
    }
}

void UDPManager::OnJoinAnswer(std::span<const std::uint8_t> payload) {
    const auto* answer = protocol::ReadVerified<UDPPackets::JoinMatchAck>(payload, "JoinMatchAck");
    if (answer == nullptr)
        return;
    if (answer->Success()) {
        Gateway()->OnJoinAccepted(*answer);
        return;
    }
    // An absent message stays distinct from an empty one: it matches no table row, gives the
    // default popup and an event with empty text, and logs no analytics.
    const std::optional<std::string> message =
        answer->Message() ? std::optional(answer->Message()->str()) : std::nullopt;
    const auto known = std::find_if(std::begin(kJoinFailures), std::end(kJoinFailures),
                                    [&](const JoinFailure& f) { return message == f.message; });
    if (known != std::end(kJoinFailures)) {
        Popups()->ShowJoinFailed(known->header, known->text);
    } else {
        Popups()->ShowJoinFailed(std::nullopt, std::nullopt);
    }
    Dispatch(core::EventNames::RoomJoinFailed, message.value_or(""));
    if (message) {
        // The reason becomes part of the event key with underscores for dashes, so "room-full"
        // ends the key as "room_full". Reasons that are not in the table are logged too.
        std::string key = std::string(core::AnalyticsKeys::JoinFailedPrefix) + *message;
        std::replace(key.begin(), key.end(), '-', '_');
        core::GameEvents::LogAnalyticsEvent(key, core::AnalyticsKeys::JoinFailedRoomId,
                                            answer->RoomID() ? answer->RoomID()->str() : "");
    }
}

}  // namespace vexor::net::game
