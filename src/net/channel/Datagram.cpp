/*
 * Encodes channel messages into one FlatBuffers datagram and reads received ones back. The writer
 * must run as Begin, then Add for each message, then Finish, because they share one builder and
 * Begin discards its contents. The readers return a table only after verification, and it points
 * into the caller's bytes.
 */
#include "net/channel/Datagram.h"

#include "protocol/ReadVerified.h"

namespace vexor::net::game {

void DatagramWriter::Begin(bool reliable, std::string_view userId) {
    _builder.Clear();
    _count = 0;
    _reliable = reliable;
    // Written once; the packets of this datagram all refer to the same string.
    _userId = userId.empty() ? 0 : _builder.CreateString(userId.data(), userId.size());
}

bool DatagramWriter::Add(std::uint8_t endpoint, std::span<const std::uint8_t> payload,
                         Sequence sequence) {
    if (_count == MaxMessages)
        return false;
    // FlatBuffers cannot nest objects under construction, so the payload vector is complete before
    // the packet table that refers to it.
    const auto data = payload.empty() ? 0 : _builder.CreateVector(payload.data(), payload.size());
    _packets[_count++] =
        UDPPackets::CreatePacket(_builder, endpoint, _userId, data, sequence.value);
    return true;
}

std::span<const std::uint8_t> DatagramWriter::Finish() {
    const auto packets = _builder.CreateVector(_packets.data(), _count);
    _builder.Finish(UDPPackets::CreateUDPPacket(_builder, _reliable, packets));
    return {_builder.GetBufferPointer(), _builder.GetSize()};
}

const UDPPackets::UDPPacket* ReadDatagram(std::span<const std::uint8_t> bytes) {
    return protocol::ReadVerifiedSilent<UDPPackets::UDPPacket>(bytes);
}

const UDPPackets::Acknowledgment* ReadAcknowledgment(std::span<const std::uint8_t> payload) {
    return protocol::ReadVerifiedSilent<UDPPackets::Acknowledgment>(payload);
}

std::span<const std::uint8_t> PayloadOf(const UDPPackets::Packet& packet) {
    const auto* payload = packet.Payload();
    if (payload == nullptr)
        return {};
    return {payload->data(), payload->size()};
}

}  // namespace vexor::net::game
