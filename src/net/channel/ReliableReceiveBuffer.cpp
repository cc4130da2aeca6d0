/*
 * Accepts reliable messages into their slots and refuses those that a newer lap has overtaken.
 */
#include "net/channel/ReliableReceiveBuffer.h"

namespace vexor::net::game {

bool ReliableReceiveBuffer::Store(std::uint8_t endpoint, Sequence sequence,
                                  std::span<const std::uint8_t> payload) {
    const std::size_t index = Slots::IndexOf(sequence);
    // With 37 in slot 5, a late 5 is refused. An equal number passes, so a repeat is stored over
    // itself and returns true.
    if (_slots.Occupied(index) && sequence < _slots.SequenceAt(index)) {
        ++_counters.reliableStale;
        return false;
    }
    Slot& slot = _slots.Insert(sequence);
    slot.endpoint = endpoint;
    slot.payload.assign(payload.begin(), payload.end());
    ++_counters.reliableReceived;
    return true;
}

void ReliableReceiveBuffer::Reset() {
    _slots.Reset();
    _next = Sequence();
}

}  // namespace vexor::net::game
