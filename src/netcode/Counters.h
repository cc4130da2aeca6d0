#pragma once

#include <array>
#include <cstdint>
#include <numeric>
#include <string_view>

namespace vexor::netcode {

// Why a received datagram was ignored.
enum class DropReason : uint8_t {
    None = 0,
    TooShort,          // below the minimum for any packet, or cut by the read buffer
    BadType,           // type 7 or above
    NotExpected,       // a type this side never reads, or one its state does not want
    BadSequenceBytes,  // sequence byte count outside 1..8, or packet too short for it
    Replayed,
    Undecryptable,
    BadSize,        // decrypted size wrong for the type
    UnknownSender,  // no connection or encryption mapping for the source address
    BadVersion,
    WrongProtocol,
    TokenExpired,
    BadToken,          // private token or challenge token unreadable
    NotForThisServer,  // the token does not list this server's address
    AddressInUse,      // the source address already owns a slot
    ClientIdInUse,
    TokenReused,    // token seen from another address
    QueueFull,      // receive queue of the slot full
    NoMappingRoom,  // every encryption mapping is in use
    Count,
};
inline constexpr size_t kDropReasonCount = size_t(DropReason::Count);

std::string_view DropReasonName(DropReason reason);

struct Counters {
    uint64_t packetsSent = 0;
    uint64_t packetsReceived = 0;
    uint64_t payloadsSent = 0;
    uint64_t payloadsReceived = 0;
    uint64_t sendFailures = 0;
    std::array<uint64_t, kDropReasonCount> dropped{};

    uint64_t Dropped(DropReason reason) const { return dropped[size_t(reason)]; }
    uint64_t TotalDropped() const { return std::accumulate(dropped.begin(), dropped.end(), 0ull); }
};

}  // namespace vexor::netcode
