/*
 * Keeps numbered messages and one acknowledged bit per slot; a message is outstanding while its
 * slot is occupied and its bit is clear.
 */
#include "net/channel/ReliableSendBuffer.h"

namespace vexor::net::game {

Sequence ReliableSendBuffer::Store(std::uint8_t endpoint, std::span<const std::uint8_t> payload,
                                   bool* abandoned) {
    const Sequence q = _next;
    ++_next;
    const std::size_t slot = Slots::IndexOf(q);
    // Must be read before Insert replaces the old message and its bit is cleared below.
    if (abandoned != nullptr)
        *abandoned = _slots.Occupied(slot) && !IsAcked(slot);
    PacketInfo& info = _slots.Insert(q);
    info.Endpoint = endpoint;
    info.Buffer.assign(payload.begin(), payload.end());
    // A bit left set by the previous lap would hide the new message from every resend.
    _ackBits &= ~BitOf(slot);
    return q;
}

bool ReliableSendBuffer::Acknowledge(Sequence sequence) {
    // A late acknowledgement for 5 is ignored once 37 has taken its slot.
    if (!_slots.Exists(sequence))
        return false;
    const std::size_t slot = Slots::IndexOf(sequence);
    const bool fresh = !IsAcked(slot);
    _ackBits |= BitOf(slot);
    return fresh;
}

std::size_t ReliableSendBuffer::Outstanding() const {
    std::size_t count = 0;
    for (std::size_t slot = 0; slot < BufferSize; ++slot) {
        if (_slots.Occupied(slot) && !IsAcked(slot))
            ++count;
    }
    return count;
}

void ReliableSendBuffer::Reset() {
    _slots.Reset();
    _ackBits = 0;
    _next = Sequence();
}

}  // namespace vexor::net::game
