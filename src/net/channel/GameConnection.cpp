/*
 * Joins the netcode client to the game channel, with room for a simulated link between them in
 * each direction. Outgoing payloads run from the channel through SendPayload to the link or the
 * socket, incoming ones from the client through OnClientPayload to the link or the channel. Links
 * release payloads only in Step, so simulated traffic stands still without it.
 */
#include "net/channel/GameConnection.h"

namespace vexor::net::game {

GameConnection::GameConnection(GameConnectionConfig config, Delivery delivery, StateChanged onState)
    : _channel(
          config.channel, [this](std::span<const std::uint8_t> p) { SendPayload(p); },
          std::move(delivery)),
      _toSocket([this](std::span<const std::uint8_t> p) { _client.Send(p); }),
      _toChannel([this](std::span<const std::uint8_t> p) { _channel.OnPayload(p); }) {
    _client.SetMessageHandler([this](std::span<const std::uint8_t> p) { OnClientPayload(p); });
    if (onState)
        _client.SetStateChangedHandler(std::move(onState));
    SetLinks(config.outgoing, config.incoming);
}

bool GameConnection::Connect(std::span<const std::uint8_t> connectToken, double now) {
    // Runs before the client connects, so messages buffered for the old connection are not
    // replayed on the new one. They are gone even if connecting then fails.
    _channel.Reset();
    _now = now;
    // The client closes a previous connection itself.
    return _client.Connect(connectToken, false, now);
}

void GameConnection::Disconnect() {
    _client.Disconnect();
}

void GameConnection::Step(double now) {
    _now = now;
    // A payload sent onto this link later in the step waits for the next Step, even with zero
    // latency.
    if (_outgoing)
        _outgoing->Deliver(now, _toSocket);
    _client.Tick(now);
    // With zero delay, a payload read by Tick is due at `now` and still reaches the channel in
    // this step.
    if (_incoming)
        _incoming->Deliver(now, _toChannel);
}

void GameConnection::Send(protocol::GameUDPEndpoints endpoint,
                          std::span<const std::uint8_t> payload, bool reliable) {
    _channel.Send(static_cast<std::uint8_t>(endpoint), payload, reliable);
}

bool GameConnection::ReplayBuffer() {
    return _channel.ReplayBuffer();
}

void GameConnection::SendPayload(std::span<const std::uint8_t> payload) {
    if (!Connected()) {
        // Counted per payload, not per message: a datagram cut into three segments adds 3 for each
        // copy sent.
        ++_sendsWhileDisconnected;
        return;
    }
    if (_outgoing) {
        _outgoing->Send(payload, _now);
    } else {
        _client.Send(payload);
    }
}

void GameConnection::OnClientPayload(std::span<const std::uint8_t> payload) {
    if (_incoming) {
        _incoming->Send(payload, _now);
    } else {
        _channel.OnPayload(payload);
    }
}

void GameConnection::SetUserId(std::string userId) {
    _channel.SetUserId(std::move(userId));
}

void GameConnection::SetLinks(std::optional<SimulatedLink> outgoing,
                              std::optional<SimulatedLink> incoming) {
    // New links restart their random sequence from the seed and their counters from zero. Call
    // this outside deliveries, since it destroys the link that may be handing payloads over.
    _outgoing.reset();
    _incoming.reset();
    if (outgoing)
        _outgoing.emplace(outgoing->conditions, outgoing->seed);
    if (incoming)
        _incoming.emplace(incoming->conditions, incoming->seed);
}

void GameConnection::Reset() {
    _channel.Reset();
}

TransportCounters GameConnection::Counters() const {
    TransportCounters counters = _channel.Counters();
    counters.sendsWhileDisconnected = _sendsWhileDisconnected;
    return counters;
}

LossyLink::Counters GameConnection::OutgoingLinkCounters() const {
    return _outgoing ? _outgoing->GetCounters() : LossyLink::Counters{};
}

LossyLink::Counters GameConnection::IncomingLinkCounters() const {
    return _incoming ? _incoming->GetCounters() : LossyLink::Counters{};
}

}  // namespace vexor::net::game
