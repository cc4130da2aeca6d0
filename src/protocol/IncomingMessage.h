#pragma once

#include <concepts>
#include <cstdint>
#include <span>
#include <vector>

#include "protocol/GameMessage.h"
#include "protocol/ReadVerified.h"

namespace vexor::protocol {

// What the client reads from a received message: the kind's table toward
// the client (GameMessage::ToClient).
template <GameUDPEndpoints Kind>
concept HasIncomingTable = PayloadTable<ToClientOf<Kind>>;

template <GameUDPEndpoints Kind>
requires HasIncomingTable<Kind>
using IncomingTable = ToClientOf<Kind>;

// The verified table of a received message of kind `Kind`, or null (with one
// log line) when its payload does not verify. Read in place, as ReadVerified.
template <GameUDPEndpoints Kind>
requires HasIncomingTable<Kind>
const IncomingTable<Kind>* ReadIncoming(std::span<const std::uint8_t> payload) {
    return ReadVerified<IncomingTable<Kind>>(payload, GameMessage<Kind>::ToClientName);
}
template <GameUDPEndpoints Kind>
const ToClientOf<Kind>* ReadIncoming(std::vector<std::uint8_t>&&) = delete;

// Kinds the client acts on without reading a payload.
constexpr bool IsBareIncoming(GameUDPEndpoints kind) {
    bool bare = false;
    WithKind(kind, [&]<GameUDPEndpoints Kind>() { bare = std::same_as<ToClientOf<Kind>, Bare>; });
    return bare;
}

// Reads a received message of a kind known only at run time: calls
// `visit(table)` with its verified table and returns true, or returns true
// without a call for a bare kind. Refuses (false) a table that does not verify
// (logged like ReadIncoming), kinds the client does not use and bytes past
// the last kind. Every table names one kind, so a visitor overloaded on table
// types dispatches by kind.
template <typename Visitor>
bool VisitIncoming(std::uint8_t kind, std::span<const std::uint8_t> payload, Visitor&& visit) {
    bool accepted = false;
    WithKind(kind, [&]<GameUDPEndpoints Kind>() {
        if constexpr (HasIncomingTable<Kind>) {
            const auto* table = ReadIncoming<Kind>(payload);
            if (table != nullptr)
                visit(*table);
            accepted = table != nullptr;
        } else {
            accepted = std::same_as<ToClientOf<Kind>, Bare>;
        }
    });
    return accepted;
}

// VisitIncoming without a visitor: whether the message may be handed on.
bool VerifyIncoming(std::uint8_t kind, std::span<const std::uint8_t> payload);

}  // namespace vexor::protocol
