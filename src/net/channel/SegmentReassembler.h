#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "net/channel/SequenceBuffer.h"
#include "net/channel/TransportCounters.h"

namespace vexor::net::game {

// Collects received `UDPPackets.Segments` payloads into datagrams, one
// collection per reliability flag, keyed by the datagram's sequence number.
// A datagram completes when its entry holds `TotalSegments` segments; it is
// handed on only when they are numbered first .. first + total - 1 (our client
// expects 0-based numbers from the server, the server 1-based ones from us).
//
// Entries live in a ring of `Window` slots per flag, so an entry that a lost
// segment left incomplete is dropped once a datagram `Window` numbers newer
// claims its slot, and memory stays flat however lossy the link.
class SegmentReassembler {
  public:
    static constexpr std::size_t Window = 64;

    SegmentReassembler(std::uint8_t firstSegmentNumber, TransportCounters& counters)
        : _first(firstSegmentNumber), _counters(counters) {}

    // Takes one received payload. Returns the datagram it completed; the
    // bytes stay valid until the next call. Unverifiable payloads are dropped
    // and counted.
    std::optional<std::span<const std::uint8_t>> Add(std::span<const std::uint8_t> payload);

    // Forgets every incomplete datagram.
    void Reset();

  private:
    struct Part {
        std::uint8_t number = 0;
        std::vector<std::uint8_t> bytes;
    };
    struct Entry {
        std::uint8_t total = 0;
        std::size_t used = 0;     // parts[0 .. used) are live; the rest keep their storage
        std::vector<Part> parts;  // in arrival order
    };
    using Ring = SequenceBuffer<Entry, Window>;

    Entry* EntryFor(Ring& ring, Sequence sequence, std::uint8_t total);
    static void Store(Entry& entry, std::uint8_t number, std::span<const std::uint8_t> data);
    bool Combine(const Entry& entry);

    std::uint8_t _first;
    TransportCounters& _counters;
    Ring _reliable;
    Ring _unreliable;
    std::vector<std::uint8_t> _aligned;   // the payload, copied so tables read aligned
    std::vector<std::uint8_t> _combined;  // the last completed datagram
};

}  // namespace vexor::net::game
