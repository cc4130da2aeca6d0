#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "net/channel/SequenceBuffer.h"
#include "net/channel/TransportCounters.h"

namespace vexor::net::game {

// One received game message as the channel hands it on.
struct ReceivedMessage {
    std::uint8_t endpoint = 0;
    Sequence sequence;
    std::span<const std::uint8_t> payload;  // aligned; valid during the hand-over only
    bool reliable = false;
};

// The 32 receive slots of the reliable channel: received messages wait in
// their slot (number mod 32) until every earlier number was released, then
// go out exactly once and in order. A number overtaken by a whole lap (its
// slot now holds a number at least 32 newer) can no longer arrive and is
// skipped so delivery does not stall.
class ReliableReceiveBuffer {
  public:
    static constexpr std::size_t BufferSize = 32;

    explicit ReliableReceiveBuffer(TransportCounters& counters) : _counters(counters) {}

    // Stores a received message. False, and nothing stored, when its slot
    // already holds a newer number; such a message is not acknowledged.
    bool Store(std::uint8_t endpoint, Sequence sequence, std::span<const std::uint8_t> payload);

    // Hands every message that is now next in order to `deliver`.
    template <typename Deliver>
    void Release(Deliver&& deliver) {
        for (;;) {
            const std::size_t slot = Slots::IndexOf(_next);
            if (!_slots.Occupied(slot))
                return;
            const int ahead = Distance(_slots.SequenceAt(slot), _next);
            if (ahead >= static_cast<int>(BufferSize)) {
                ++_counters.reliableSkipped;
                ++_next;
                continue;
            }
            if (ahead != 0)
                return;  // message _next has not arrived
            const Slot& message = _slots.At(slot);
            ++_counters.reliableDelivered;
            ++_next;
            deliver(
                ReceivedMessage{message.endpoint, _slots.SequenceAt(slot), message.payload, true});
        }
    }

    // The next number to release.
    Sequence NextToRelease() const { return _next; }

    // Empties every slot and expects number 0 next.
    void Reset();

  private:
    struct Slot {
        std::uint8_t endpoint = 0;
        std::vector<std::uint8_t> payload;
    };
    using Slots = SequenceBuffer<Slot, BufferSize>;

    TransportCounters& _counters;
    Slots _slots;
    Sequence _next;
};

}  // namespace vexor::net::game
