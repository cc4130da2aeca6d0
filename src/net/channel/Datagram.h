#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include <flatbuffers/flatbuffers.h>

#include "net/channel/Sequence.h"
#include "schema/game_generated.h"

namespace vexor::net::game {

// Writes one `UDPPackets.UDPPacket`: the reliability flag and its messages in
// the order they are added. The builder is reused, so writing allocates
// nothing once it has grown to the largest datagram.
class DatagramWriter {
  public:
    // Reliable datagrams carry at most one message per send slot.
    static constexpr std::size_t MaxMessages = 32;

    explicit DatagramWriter(std::size_t initialCapacity) : _builder(initialCapacity) {}

    // Starts a datagram; every message carries `userId` when it is non-empty.
    void Begin(bool reliable, std::string_view userId);
    // Adds one message; an empty payload writes no `Payload` field. Messages
    // beyond MaxMessages are not written (false).
    bool Add(std::uint8_t endpoint, std::span<const std::uint8_t> payload, Sequence sequence);
    std::size_t Count() const { return _count; }
    // Finishes the datagram; the bytes stay valid until the next Begin.
    std::span<const std::uint8_t> Finish();

  private:
    flatbuffers::FlatBufferBuilder _builder;
    flatbuffers::Offset<flatbuffers::String> _userId;
    std::array<flatbuffers::Offset<UDPPackets::Packet>, MaxMessages> _packets{};
    std::size_t _count = 0;
    bool _reliable = false;
};

// The verified datagram in `bytes`, or null. `bytes` must stay alive while
// the result is read and start at an address aligned as the builder left it.
const UDPPackets::UDPPacket* ReadDatagram(std::span<const std::uint8_t> bytes);

// The verified acknowledgement in an `Ack` message's payload, or null.
const UDPPackets::Acknowledgment* ReadAcknowledgment(std::span<const std::uint8_t> payload);

// A message's payload bytes (empty when it has none).
std::span<const std::uint8_t> PayloadOf(const UDPPackets::Packet& packet);

}  // namespace vexor::net::game
