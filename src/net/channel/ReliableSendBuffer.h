#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "net/channel/SequenceBuffer.h"

namespace vexor::net::game {

// One buffered reliable message: its kind and a copy of its payload (the
// copy keeps its storage across reuse of the slot).
struct PacketInfo {
    std::uint8_t Endpoint = 0;
    std::vector<std::uint8_t> Buffer;
};

// The 32 send slots of the reliable channel: each reliable message is
// numbered, kept until acknowledged, and overwritten a lap (32 numbers) later
// whether acknowledged or not.
class ReliableSendBuffer {
  public:
    static constexpr std::size_t BufferSize = 32;
    using Slots = SequenceBuffer<PacketInfo, BufferSize>;

    // Numbers and stores a message; returns its number. `abandoned` is set
    // when an unacknowledged message a lap older was overwritten.
    Sequence Store(std::uint8_t endpoint, std::span<const std::uint8_t> payload,
                   bool* abandoned = nullptr);

    // Marks message `sequence` acknowledged if its slot still holds it;
    // true when that newly marked it.
    bool Acknowledge(Sequence sequence);

    // Bit (31 - slot) is set when the message in that slot was acknowledged.
    std::uint32_t AckBits() const { return _ackBits; }
    Sequence NextSequence() const { return _next; }
    std::size_t Outstanding() const;
    // The next message's slot holds nothing unacknowledged, so sending now
    // abandons nothing (a sender may pace itself on this).
    bool NextSlotFree() const {
        const std::size_t slot = Slots::IndexOf(_next);
        return !_slots.Occupied(slot) || IsAcked(slot);
    }

    // Visits (sequence, message) of every unacknowledged message numbered up
    // to `newest`, newest first.
    template <typename Visit>
    void ForEachOutstandingFrom(Sequence newest, Visit&& visit) const {
        for (int back = 0; back < static_cast<int>(BufferSize); ++back) {
            const Sequence s = newest - back;
            if (!IsAcked(Slots::IndexOf(s)) && _slots.Exists(s))
                visit(s, *_slots.Find(s));
        }
    }

    // Visits (sequence, message) of every unacknowledged message in slot
    // order 31 down to 0, the order a replay writes them.
    template <typename Visit>
    void ForEachOutstandingBySlot(Visit&& visit) const {
        for (std::size_t slot = BufferSize; slot-- > 0;) {
            if (_slots.Occupied(slot) && !IsAcked(slot))
                visit(_slots.SequenceAt(slot), _slots.At(slot));
        }
    }

    // Empties every slot and numbers from 0 again.
    void Reset();

  private:
    static constexpr std::uint32_t BitOf(std::size_t slot) { return 1u << (31 - slot); }
    bool IsAcked(std::size_t slot) const { return (_ackBits & BitOf(slot)) != 0; }

    Slots _slots;
    std::uint32_t _ackBits = 0;
    Sequence _next;
};

}  // namespace vexor::net::game
