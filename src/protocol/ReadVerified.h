#pragma once

#include <flatbuffers/flatbuffers.h>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "common/Log.h"

namespace vexor::protocol {

namespace detail {

// FlatBuffers reads offsets and vector lengths as aligned 32-bit loads, and
// its verifier checks alignment only relative to the buffer's start.
inline bool AlignedForReading(std::span<const std::uint8_t> bytes) {
    return reinterpret_cast<std::uintptr_t>(bytes.data()) % alignof(flatbuffers::uoffset_t) == 0;
}

template <typename Table>
bool Verifies(std::span<const std::uint8_t> bytes) {
    if (bytes.empty())
        return false;
    flatbuffers::Verifier verifier(bytes.data(), bytes.size());
    return verifier.VerifyBuffer<Table>(nullptr);
}

}  // namespace detail

// The root `Table` of `bytes` once flatbuffers::Verifier has accepted them,
// or null. Silent, for paths that count their drops. The table is read in
// place, so `bytes` must outlive it, and `bytes` must start 4-byte aligned:
// the start of an allocation, or a byte vector inside an aligned buffer (a
// Packet's or an envelope's Payload), is; anything else is refused.
template <typename Table>
const Table* ReadVerifiedSilent(std::span<const std::uint8_t> bytes) {
    if (!detail::AlignedForReading(bytes) || !detail::Verifies<Table>(bytes))
        return nullptr;
    return flatbuffers::GetRoot<Table>(bytes.data());
}

// ReadVerifiedSilent with one log line naming `tableName` for each refusal.
template <typename Table>
const Table* ReadVerified(std::span<const std::uint8_t> bytes, std::string_view tableName) {
    if (!detail::AlignedForReading(bytes)) {
        Log::Warning("protocol", "dropped ", tableName, ": buffer is misaligned");
        return nullptr;
    }
    if (!detail::Verifies<Table>(bytes)) {
        Log::Warning("protocol", "dropped ", tableName, ": ", bytes.size(), " bytes do not verify");
        return nullptr;
    }
    return flatbuffers::GetRoot<Table>(bytes.data());
}

// A temporary would be gone before the table is read.
template <typename Table>
const Table* ReadVerifiedSilent(std::vector<std::uint8_t>&&) = delete;
template <typename Table>
const Table* ReadVerified(std::vector<std::uint8_t>&&, std::string_view) = delete;

// The text of a string field, empty when the field is absent (FlatBuffers
// accessors return null for it).
inline std::string_view StringOrEmpty(const flatbuffers::String* text) {
    return text != nullptr ? text->string_view() : std::string_view();
}

}  // namespace vexor::protocol
