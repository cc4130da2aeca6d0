#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "net/channel/Datagram.h"
#include "net/channel/ReliableReceiveBuffer.h"
#include "net/channel/ReliableSendBuffer.h"
#include "net/channel/SegmentReassembler.h"
#include "net/channel/SegmentWriter.h"
#include "net/channel/TransportCounters.h"

namespace vexor::net::game {

// One side of a game connection above the datagram link: reliable sends that
// carry every unacknowledged message, the replay, acknowledgements, in-order
// release and unreliable messages, all over segmented `UDPPacket` datagrams.
// It owns no socket, thread or clock: payloads leave through `PayloadSink`,
// received payloads come in through `OnPayload`, and messages ready for the
// game go to `Delivery`. Not thread-safe; the owner serialises calls. A
// delivery may send on the channel, but must not feed it received payloads.
class GameChannel {
  public:
    static constexpr std::uint8_t AckEndpoint = 19;  // GameUDPEndpoints::Ack

    struct Settings {
        std::uint8_t firstOutgoingSegment = 1;  // our client numbers from 1, the server from 0
        std::uint8_t firstIncomingSegment = 0;  // and expects the other side's numbering
        int maxBursts = 1;                      // copies of each reliable datagram sent in a row
    };
    using Delivery = std::function<void(const ReceivedMessage&)>;

    GameChannel(Settings settings, PayloadSink sink, Delivery delivery);

    // Each message carries this id when it is non-empty.
    void SetUserId(std::string userId) { _userId = std::move(userId); }

    // Sends one message. Reliable ones are numbered and buffered; the datagram
    // carries every unacknowledged message, newest first. An empty payload
    // sends the message without a `Payload` field.
    void Send(std::uint8_t endpoint, std::span<const std::uint8_t> payload, bool reliable);

    // Sends every unacknowledged message again in one datagram; false when
    // nothing was outstanding.
    bool ReplayBuffer();

    // Takes one received netcode payload (a `Segments` table).
    void OnPayload(std::span<const std::uint8_t> payload);

    // Empties all slots and reassembly entries; numbering restarts at 0.
    void Reset();

    std::size_t OutstandingReliable() const { return _sendBuffer.Outstanding(); }
    bool NextReliableSlotFree() const { return _sendBuffer.NextSlotFree(); }
    std::uint32_t AckBits() const { return _sendBuffer.AckBits(); }
    const TransportCounters& Counters() const { return _counters; }

  private:
    void SendUnreliable(std::uint8_t endpoint, std::span<const std::uint8_t> payload);
    void SendReliable(std::uint8_t endpoint, std::span<const std::uint8_t> payload);
    void SendDatagram(std::span<const std::uint8_t> datagram, Sequence sequence, bool reliable,
                      int copies);
    void HandleDatagram(std::span<const std::uint8_t> bytes);
    void HandleReliable(const UDPPackets::UDPPacket& datagram);
    void HandleUnreliable(const UDPPackets::UDPPacket& datagram);
    void Acknowledge(Sequence sequence);

    Settings _settings;
    PayloadSink _sink;
    Delivery _delivery;
    std::string _userId;
    TransportCounters _counters;

    ReliableSendBuffer _sendBuffer;
    ReliableReceiveBuffer _receiveBuffer{_counters};
    SegmentWriter _segments{_settings.firstOutgoingSegment};
    SegmentReassembler _reassembler{_settings.firstIncomingSegment, _counters};
    Sequence _sequence;  // next unreliable number

    DatagramWriter _datagram{1024};
    std::vector<std::uint8_t> _unreliablePayload;
    flatbuffers::FlatBufferBuilder _ackBuilder{128};
};

}  // namespace vexor::net::game
