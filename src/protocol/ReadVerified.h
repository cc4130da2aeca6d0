#pragma once

#include <flatbuffers/flatbuffers.h>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "common/Log.h"

namespace vexor::protocol {

// The root `Table` of `bytes` once flatbuffers::Verifier has accepted them,
// or null with one log line naming `tableName`. The table is read in place,
// so `bytes` must outlive it. FlatBuffers reads offsets and vector lengths as
// aligned 32-bit loads, so `bytes` must start 4-byte aligned: the start of an
// allocation, or a byte vector inside an aligned buffer (a Packet's or an
// envelope's Payload), is.
template <typename Table>
const Table* ReadVerified(std::span<const std::uint8_t> bytes, std::string_view tableName) {
    if (reinterpret_cast<std::uintptr_t>(bytes.data()) % alignof(flatbuffers::uoffset_t) != 0) {
        Log::Warning("protocol", "dropped ", tableName, ": buffer is misaligned");
        return nullptr;
    }
    flatbuffers::Verifier verifier(bytes.data(), bytes.size());
    if (bytes.empty() || !verifier.VerifyBuffer<Table>(nullptr)) {
        Log::Warning("protocol", "dropped ", tableName, ": ", bytes.size(), " bytes do not verify");
        return nullptr;
    }
    return flatbuffers::GetRoot<Table>(bytes.data());
}

// A temporary would be gone before the table is read.
template <typename Table>
const Table* ReadVerified(std::vector<std::uint8_t>&&, std::string_view) = delete;

}  // namespace vexor::protocol
