#pragma once

#include <flatbuffers/flatbuffers.h>

#include <optional>
#include <span>
#include <string>

#include "server/game/Messages.h"

namespace vexor::server::game {

// Reads one client message. Nothing for a payload that does not verify, a
// table-less kind that carries bytes, or a kind no client sends (the join and
// acknowledgements are read elsewhere). `payload` must be 4-byte aligned.
std::optional<ClientMessage> DecodeClientMessage(Endpoint endpoint,
                                                 std::span<const uint8_t> payload);

// The room id of a `JoinMatch`, or nothing when the payload does not verify.
std::optional<std::string> DecodeJoinMatch(std::span<const uint8_t> payload);

// Writes one server message into `builder` (cleared first) and returns its
// finished bytes; empty for the kinds that travel without a table. The bytes
// live until the builder is used again.
std::span<const uint8_t> EncodeServerMessage(const ServerMessage& message,
                                             flatbuffers::FlatBufferBuilder& builder);

}  // namespace vexor::server::game
