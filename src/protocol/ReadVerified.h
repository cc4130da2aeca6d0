#pragma once

#include <flatbuffers/flatbuffers.h>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/Log.h"

namespace vexor::protocol {

// The root `Table` of `bytes` once flatbuffers::Verifier has accepted them,
// or null with one log line naming `tableName`. The table is read in place:
// `bytes` must outlive it. (A payload may sit inside a larger buffer, e.g. a
// Packet's Payload vector; FlatBuffers tolerates its 4-byte alignment.)
template <typename Table>
const Table* ReadVerified(std::span<const std::uint8_t> bytes, std::string_view tableName) {
    flatbuffers::Verifier verifier(bytes.data(), bytes.size());
    if (bytes.empty() || !verifier.VerifyBuffer<Table>(nullptr)) {
        engine::Log::Warning("protocol", "dropped ", tableName, ": ", bytes.size(),
                             " bytes do not verify");
        return nullptr;
    }
    return flatbuffers::GetRoot<Table>(bytes.data());
}

// A temporary would be gone before the table is read.
template <typename Table>
const Table* ReadVerified(std::vector<std::uint8_t>&&, std::string_view) = delete;

}  // namespace vexor::protocol
