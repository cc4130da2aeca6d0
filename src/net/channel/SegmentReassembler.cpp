#include "net/channel/SegmentReassembler.h"

#include <algorithm>

#include "common/Log.h"
#include "protocol/ReadVerified.h"
#include "schema/game_generated.h"

namespace vexor::net::game {

std::optional<std::span<const std::uint8_t>> SegmentReassembler::Add(
    std::span<const std::uint8_t> payload) {
    ++_counters.segmentsReceived;
    // Received buffers may sit anywhere in memory; FlatBuffers reads need the
    // alignment the builder gave them.
    _aligned.assign(payload.begin(), payload.end());
    const auto* segment = protocol::ReadVerifiedSilent<UDPPackets::Segments>(_aligned);
    if (segment == nullptr) {
        ++_counters.badSegments;
        Log::Warning("transport", "dropped a segment that failed verification (", payload.size(),
                     " bytes)");
        return std::nullopt;
    }
    const std::span<const std::uint8_t> data =
        segment->Data()
            ? std::span<const std::uint8_t>(segment->Data()->data(), segment->Data()->size())
            : std::span<const std::uint8_t>();
    Ring& ring = segment->Reliable() ? _reliable : _unreliable;
    const Sequence sequence(segment->SequenceID());
    const std::uint8_t total = segment->TotalSegments();

    // The common case, a one-segment datagram, is handed on without a copy.
    if (total == 1 && segment->SegmentNumber() == _first) {
        ring.Remove(sequence);
        return data;
    }
    if (total == 0) {  // can never complete
        ++_counters.reassemblyDiscarded;
        return std::nullopt;
    }
    Entry* entry = EntryFor(ring, sequence, total);
    if (entry == nullptr)
        return std::nullopt;
    Store(*entry, segment->SegmentNumber(), data);
    if (entry->used != total)
        return std::nullopt;

    ring.Remove(sequence);
    if (!Combine(*entry)) {
        ++_counters.reassemblyDiscarded;
        return std::nullopt;
    }
    return std::span<const std::uint8_t>(_combined);
}

void SegmentReassembler::Reset() {
    _reliable.Reset();
    _unreliable.Reset();
}

SegmentReassembler::Entry* SegmentReassembler::EntryFor(Ring& ring, Sequence sequence,
                                                        std::uint8_t total) {
    if (Entry* entry = ring.Find(sequence)) {
        // A different count means a different datagram under the same number
        // (a replay after acknowledgements changed its content): start over
        // rather than splice two datagrams together.
        if (entry->total != total) {
            entry->total = total;
            entry->used = 0;
        }
        return entry;
    }
    const std::size_t slot = Ring::IndexOf(sequence);
    if (ring.Occupied(slot)) {
        ++_counters.reassemblyEvicted;
        // A late segment of a datagram a whole window older is not worth keeping.
        if (ring.SequenceAt(slot) > sequence)
            return nullptr;
    }
    Entry& entry = ring.Insert(sequence);
    entry.total = total;
    entry.used = 0;
    return &entry;
}

void SegmentReassembler::Store(Entry& entry, std::uint8_t number,
                               std::span<const std::uint8_t> data) {
    const auto live = entry.parts.begin() + static_cast<std::ptrdiff_t>(entry.used);
    auto part = std::find_if(entry.parts.begin(), live,
                             [number](const Part& p) { return p.number == number; });
    if (part == live) {  // a new number; a repeated one replaces its earlier copy
        if (entry.used == entry.parts.size())
            entry.parts.emplace_back();
        part = entry.parts.begin() + static_cast<std::ptrdiff_t>(entry.used++);
        part->number = number;
    }
    part->bytes.assign(data.begin(), data.end());
}

bool SegmentReassembler::Combine(const Entry& entry) {
    _combined.clear();
    const auto live = entry.parts.begin() + static_cast<std::ptrdiff_t>(entry.used);
    for (std::size_t k = 0; k < entry.total; ++k) {
        const auto number = static_cast<std::uint8_t>(_first + k);
        const auto part = std::find_if(entry.parts.begin(), live,
                                       [number](const Part& p) { return p.number == number; });
        if (part == live)
            return false;
        _combined.insert(_combined.end(), part->bytes.begin(), part->bytes.end());
    }
    return true;
}

}  // namespace vexor::net::game
