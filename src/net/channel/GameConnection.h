#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "net/channel/GameChannel.h"
#include "net/channel/LossyLink.h"
#include "net/channel/TransportCounters.h"
#include "netcode/Client.h"
#include "protocol/GameMessageSink.h"

namespace vexor::net::game {

// A simulated bad network on one direction of a connection.
struct SimulatedLink {
    LinkConditions conditions{};
    std::uint32_t seed = 1;
};

struct GameConnectionConfig {
    GameChannel::Settings channel{};          // the client's numbering by default
    std::optional<SimulatedLink> outgoing{};  // our payloads, before the socket
    std::optional<SimulatedLink> incoming{};  // received payloads, before the channel
};

// The client end of a game connection: a netcode.io client carrying the game
// channel, with an optional simulated link each way. It owns no thread and
// reads no clock: time comes in through Connect and Step (seconds, on the
// clock connect tokens use), and sends onto a simulated link are stamped with
// the last of them. Not thread-safe; the owner serialises every call.
//
// Step(now) pumps in one order:
//   1. the outgoing link hands every payload due by `now` to the socket;
//   2. the netcode client ticks: it reads the socket (each payload goes to
//      the incoming link, or without one straight into the channel), sends
//      keep-alives and checks timeouts;
//   3. the incoming link hands every payload due by `now` to the channel.
// Deliveries and state changes run inside steps 2 and 3 (state changes also
// inside Connect and Disconnect). They may send and disconnect, but must not
// step, reset or reconnect the connection.
//
// Steady traffic allocates nothing: the channel and the links pool their
// buffers. Destroying it tells a connected server, without raising events.
class GameConnection final : public protocol::GameMessageSink {
  public:
    using Delivery = GameChannel::Delivery;
    using StateChanged = std::function<void(netcode::ClientState)>;

    GameConnection(GameConnectionConfig config, Delivery delivery, StateChanged onState = {});
    GameConnection(const GameConnection&) = delete;
    GameConnection& operator=(const GameConnection&) = delete;

    // Starts connecting with a 2048-byte connect token at `now`. Any previous
    // connection is closed first, and the channel numbers from 0 again,
    // however that one ended. False when the token or the socket is refused.
    bool Connect(std::span<const std::uint8_t> connectToken, double now);
    // Redundant disconnect packets when connected; nothing when not. The
    // channel keeps its state until Reset or the next Connect.
    void Disconnect();
    void Step(double now);

    // One game message. While not connected its payloads are counted
    // (`sendsWhileDisconnected`) and dropped; a reliable one stays buffered
    // for the replay until Connect or Reset.
    void Send(protocol::GameUDPEndpoints endpoint, std::span<const std::uint8_t> payload,
              bool reliable) override;
    // Every unacknowledged reliable message again; false when none waited.
    bool ReplayBuffer();
    // One netcode payload beside the channel, through the outgoing link.
    void SendPayload(std::span<const std::uint8_t> payload);

    // Each message carries the user's profile id when it is non-empty.
    void SetUserId(std::string userId);
    // Replaces the simulated links; what was in flight on them is lost.
    void SetLinks(std::optional<SimulatedLink> outgoing, std::optional<SimulatedLink> incoming);
    // Empties the channel: numbering restarts at 0.
    void Reset();

    netcode::ClientState State() const { return _client.State(); }
    bool Connected() const { return State() == netcode::ClientState::Connected; }
    // The time of the last Connect or Step.
    double Now() const { return _now; }
    TransportCounters Counters() const;
    // Zero for a direction without a simulated link.
    LossyLink::Counters OutgoingLinkCounters() const;
    LossyLink::Counters IncomingLinkCounters() const;
    std::size_t OutstandingReliable() const { return _channel.OutstandingReliable(); }
    bool NextReliableSlotFree() const { return _channel.NextReliableSlotFree(); }

  private:
    void OnClientPayload(std::span<const std::uint8_t> payload);

    netcode::Client _client;
    GameChannel _channel;
    std::optional<LossyLink> _outgoing;
    std::optional<LossyLink> _incoming;
    // Made once: a link hands its due payloads to these.
    LossyLink::Receiver _toSocket;
    LossyLink::Receiver _toChannel;
    double _now = 0;
    std::uint64_t _sendsWhileDisconnected = 0;
};

}  // namespace vexor::net::game
