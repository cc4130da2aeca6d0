/*
 * Turns game messages into datagrams and received payloads back into messages. Outgoing datagrams
 * pass through the segment writer to the sink; incoming payloads are reassembled, verified and
 * split by the reliability flag. Reliable messages are acknowledged and released through the
 * receive buffer, while the acknowledgements themselves travel as unreliable messages. The two
 * kinds are numbered separately. One datagram writer serves both, so a send finishes its datagram
 * before another begins.
 */
#include "net/channel/GameChannel.h"

#include "common/Log.h"

namespace vexor::net::game {

GameChannel::GameChannel(Settings settings, PayloadSink sink, Delivery delivery)
    : _settings(settings), _sink(std::move(sink)), _delivery(std::move(delivery)) {}

void GameChannel::Send(std::uint8_t endpoint, std::span<const std::uint8_t> payload,
                       bool reliable) {
    if (reliable) {
        SendReliable(endpoint, payload);
    } else {
        SendUnreliable(endpoint, payload);
    }
}

void GameChannel::SendUnreliable(std::uint8_t endpoint, std::span<const std::uint8_t> payload) {
    ++_counters.unreliableSent;
    _datagram.Begin(false, _userId);
    _datagram.Add(endpoint, payload, _sequence);
    SendDatagram(_datagram.Finish(), _sequence, false, 1);
    ++_sequence;
}

void GameChannel::SendReliable(std::uint8_t endpoint, std::span<const std::uint8_t> payload) {
    ++_counters.reliableSent;
    bool abandoned = false;
    // Storing comes first, so the visit below finds the new message. Storing 40 overwrites 8; if 8
    // was still unacknowledged, it can no longer be resent and counts as abandoned.
    const Sequence q = _sendBuffer.Store(endpoint, payload, &abandoned);
    if (abandoned)
        ++_counters.messagesAbandoned;

    _datagram.Begin(true, _userId);
    _sendBuffer.ForEachOutstandingFrom(q, [this](Sequence s, const PacketInfo& info) {
        // At most 32 messages are outstanding, which equals MaxMessages, so Add cannot refuse one
        // here.
        _datagram.Add(info.Endpoint, info.Buffer, s);
    });
    // The new message is not a resend: with 5 and 6 unacknowledged and 7 new, the datagram holds
    // 7, 6, 5 and this adds 2.
    _counters.messagesResent += _datagram.Count() - 1;
    SendDatagram(_datagram.Finish(), q, true, _settings.maxBursts);
}

bool GameChannel::ReplayBuffer() {
    _datagram.Begin(true, _userId);
    bool any = false;
    Sequence greatest;
    _sendBuffer.ForEachOutstandingBySlot([&](Sequence s, const PacketInfo& info) {
        _datagram.Add(info.Endpoint, info.Buffer, s);
        // Slot order is not number order: 31 sits in slot 31 and 32 in slot 0, so 31 is visited
        // first and the greatest must be tracked.
        if (!any || s > greatest)
            greatest = s;
        any = true;
    });
    if (!any)
        return false;
    ++_counters.replays;
    _counters.messagesResent += _datagram.Count();
    SendDatagram(_datagram.Finish(), greatest, true, _settings.maxBursts);
    return true;
}

void GameChannel::SendDatagram(std::span<const std::uint8_t> datagram, Sequence sequence,
                               bool reliable, int copies) {
    for (int copy = 0; copy < copies; ++copy) {
        if (!_segments.Write(datagram, sequence, reliable, _sink)) {
            ++_counters.oversizedDatagrams;
            return;
        }
        ++_counters.datagramsSent;
        _counters.segmentsSent += SegmentWriter::SegmentCount(datagram.size());
    }
}

void GameChannel::OnPayload(std::span<const std::uint8_t> payload) {
    if (const auto datagram = _reassembler.Add(payload))
        HandleDatagram(*datagram);
}

void GameChannel::HandleDatagram(std::span<const std::uint8_t> bytes) {
    const UDPPackets::UDPPacket* datagram = ReadDatagram(bytes);
    if (datagram == nullptr) {
        ++_counters.badDatagrams;
        Log::Warning("transport", "dropped a datagram that failed verification (", bytes.size(),
                     " bytes)");
        return;
    }
    ++_counters.datagramsReceived;
    if (datagram->Reliable()) {
        HandleReliable(*datagram);
    } else {
        HandleUnreliable(*datagram);
    }
}

void GameChannel::HandleReliable(const UDPPackets::UDPPacket& datagram) {
    if (const auto* packets = datagram.Packets()) {
        for (const UDPPackets::Packet* packet : *packets) {
            const Sequence q(packet->SequenceID());
            // A repeated message is acknowledged again, which lets the sender stop resending it
            // when the first acknowledgement was lost.
            if (_receiveBuffer.Store(packet->Endpoint(), q, PayloadOf(*packet)))
                Acknowledge(q);
        }
    }
    // Runs once the whole datagram is stored: SendReliable writes newest first, so 7, 6, 5 must be
    // in before 5, 6, 7 can go out together.
    _receiveBuffer.Release(_delivery);
}

void GameChannel::HandleUnreliable(const UDPPackets::UDPPacket& datagram) {
    const auto* packets = datagram.Packets();
    if (packets == nullptr || packets->size() == 0)
        return;
    const UDPPackets::Packet& packet = *packets->Get(0);
    if (packet.Endpoint() == AckEndpoint) {
        const auto* ack = ReadAcknowledgment(PayloadOf(packet));
        if (ack == nullptr) {
            ++_counters.badAcks;
            return;
        }
        // One acknowledgement settles one number; a repeat, or one for an overwritten message,
        // returns false and is not counted.
        if (_sendBuffer.Acknowledge(Sequence(ack->LastSequence())))
            ++_counters.acksReceived;
        return;
    }
    ++_counters.unreliableDelivered;
    // Inside the datagram a payload is only 4-byte aligned; tables with
    // 8-byte fields (world states) must be read from a copy.
    const auto payload = PayloadOf(packet);
    _unreliablePayload.assign(payload.begin(), payload.end());
    _delivery(ReceivedMessage{packet.Endpoint(), Sequence(packet.SequenceID()), _unreliablePayload,
                              false});
}

void GameChannel::Acknowledge(Sequence sequence) {
    _ackBuilder.Clear();
    _ackBuilder.Finish(
        UDPPackets::CreateAcknowledgment(_ackBuilder, _sendBuffer.AckBits(), sequence.value));
    ++_counters.acksSent;
    // The payload needs its own builder because SendUnreliable clears the datagram's builder
    // before copying it.
    SendUnreliable(AckEndpoint, {_ackBuilder.GetBufferPointer(), _ackBuilder.GetSize()});
}

// The counters and the user id survive a reset.
void GameChannel::Reset() {
    _sendBuffer.Reset();
    _receiveBuffer.Reset();
    _reassembler.Reset();
    _sequence = Sequence();
}

}  // namespace vexor::net::game
