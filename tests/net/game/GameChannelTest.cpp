/*
 * Drives the client end of a game channel by handing it payloads built as the peer would send them
 * and decoding what it sends back. Peer payloads enter through OnPayload and come out as recorded
 * deliveries, as acknowledgements on the captured wire, or as changes to the counters and
 * acknowledgement bits. Reliable messages pass through rings of 32 slots on both sides: the sender
 * repeats what is unacknowledged, and the receiver releases in sequence order. The channel keeps
 * its state through a test, so captured payloads are cleared between steps to isolate what the
 * next step sends.
 */
#include <gtest/gtest.h>

#include "WireKit.h"
#include "net/channel/GameChannel.h"

namespace vexor::net::game {
namespace {

using testing::Bytes;
using testing::Decode;
using testing::PeerAck;
using testing::PeerReliable;
using testing::PeerSegments;
using Seqs = std::vector<std::uint16_t>;

// A client-side channel whose payloads are captured and whose deliveries are
// recorded (endpoint, sequence, reliable).
struct ClientChannel : ::testing::Test {
    testing::Wire wire;
    std::vector<testing::Message> delivered;
    std::vector<bool> deliveredReliable;
    // Declared last because members are built in declaration order: the channel takes its sink
    // from wire, and its callback writes to the two vectors above.
    GameChannel channel{GameChannel::Settings{}, wire.Sink(), [this](const ReceivedMessage& m) {
                            // The payload is copied into its own buffer, so the record does not
                            // depend on how long the received message lives.
                            delivered.push_back({m.endpoint, m.sequence.value,
                                                 Bytes(m.payload.begin(), m.payload.end())});
                            deliveredReliable.push_back(m.reliable);
                        }};

    void SendReliable(int count) {
        for (int i = 0; i < count; ++i)
            channel.Send(9, Bytes{1, 2, 3}, true);
    }
    Seqs DeliveredSequences() const {
        Seqs out;
        for (const auto& m : delivered)
            out.push_back(m.sequence);
        return out;
    }
    // Acknowledgements the channel sent, by the number they acknowledge.
    Seqs AcksSent() {
        // Picks the unreliable messages to endpoint 19 out of the captured payloads and reads the
        // number each acknowledges. It then clears the capture, so a call reports only what was
        // sent since the last one, and may be made just to discard.
        Seqs out;
        for (const auto& p : wire.payloads) {
            const auto d = Decode(p);
            if (d.reliable || d.messages.empty() || d.messages[0].endpoint != 19)
                continue;
            const auto* ack = ReadAcknowledgment(d.messages[0].payload);
            if (ack != nullptr)
                out.push_back(ack->LastSequence());
        }
        wire.payloads.clear();
        return out;
    }
};

TEST_F(ClientChannel, EachReliableSendCarriesEveryUnacknowledgedMessageNewestFirst) {
    SendReliable(5);
    ASSERT_EQ(wire.payloads.size(), 5u);
    const Seqs expected[] = {{0}, {1, 0}, {2, 1, 0}, {3, 2, 1, 0}, {4, 3, 2, 1, 0}};
    for (std::size_t i = 0; i < 5; ++i) {
        const auto d = Decode(wire.payloads[i]);
        EXPECT_TRUE(d.reliable);
        EXPECT_EQ(d.segmentSequence, i);
        EXPECT_EQ(d.segmentNumber, 1);
        EXPECT_EQ(d.Sequences(), expected[i]);
        EXPECT_EQ(d.messages[0].endpoint, 9);
        EXPECT_EQ(d.messages[0].payload, (Bytes{1, 2, 3}));
    }
    wire.payloads.clear();
    channel.OnPayload(PeerAck(2));
    // Slot n maps to bit 31 - n, so slot 0 is the top bit and slot 2 is bit 29. The next send then
    // leaves out message 2.
    EXPECT_EQ(channel.AckBits(), 1u << (31 - 2));
    SendReliable(1);
    EXPECT_EQ(Decode(wire.payloads.back()).Sequences(), (Seqs{5, 4, 3, 1, 0}));
}

TEST_F(ClientChannel, AnAckForARefilledSlotSetsNoBit) {
    SendReliable(36);  // slot 3 now holds 35
    // A slot is the number modulo 32, and 35 % 32 = 3. The acknowledged number must match the one
    // held, or this late acknowledgement of 3 would mark 35 as received and end its resending.
    channel.OnPayload(PeerAck(3));
    EXPECT_EQ(channel.AckBits(), 0u);
    EXPECT_EQ(channel.Counters().acksReceived, 0u);
    channel.OnPayload(PeerAck(35));
    EXPECT_EQ(channel.AckBits(), 1u << (31 - 3));
}

TEST_F(ClientChannel, ReplaySendsAllOutstandingInSlotOrderOrNothing) {
    EXPECT_FALSE(channel.ReplayBuffer());  // nothing ever sent
    SendReliable(3);
    for (std::uint16_t q = 0; q < 3; ++q)
        channel.OnPayload(PeerAck(q));
    wire.payloads.clear();
    EXPECT_FALSE(channel.ReplayBuffer());  // everything acknowledged
    EXPECT_TRUE(wire.payloads.empty());

    // After more than a lap: numbers 3 .. 39 were sent, 8 .. 39 are buffered
    // (slots 8 .. 31 hold 8 .. 31, slots 0 .. 7 hold 32 .. 39); 20 is acknowledged.
    SendReliable(37);
    channel.OnPayload(PeerAck(20));
    wire.payloads.clear();
    EXPECT_TRUE(channel.ReplayBuffer());
    ASSERT_EQ(wire.payloads.size(), 1u);
    const auto d = Decode(wire.payloads[0]);
    Seqs expected;
    // Walks slots 31 down to 0; the test comes before the decrement, so the unsigned counter ends
    // cleanly at 0. The result is slot order and not number order: 31 to 21, 19 to 8, then 39 to
    // 32.
    for (std::uint16_t slot = 32; slot-- > 0;) {
        if (slot == 20)
            continue;
        expected.push_back(slot < 8 ? slot + 32 : slot);
    }
    EXPECT_EQ(d.Sequences(), expected);
    EXPECT_EQ(d.segmentSequence, 39);  // the greatest number carried
    EXPECT_TRUE(d.reliable);
}

TEST_F(ClientChannel, ReceivedOneThenZeroDeliversBothInOrderAndAcksEach) {
    channel.OnPayload(PeerReliable(1));
    EXPECT_TRUE(delivered.empty());
    // A message is acknowledged when it is stored, although its delivery waits for 0.
    EXPECT_EQ(AcksSent(), Seqs{1});
    channel.OnPayload(PeerReliable(0));
    EXPECT_EQ(DeliveredSequences(), (Seqs{0, 1}));
    EXPECT_EQ(AcksSent(), Seqs{0});
    EXPECT_EQ(delivered[1].payload, Bytes{1});
    // Again after release: acknowledged again, not delivered again.
    channel.OnPayload(PeerReliable(1));
    EXPECT_EQ(AcksSent(), Seqs{1});
    EXPECT_EQ(delivered.size(), 2u);
}

TEST_F(ClientChannel, AMessageALapAheadSkipsTheGapItOvertook) {
    for (std::uint16_t q = 0; q < 8; ++q)
        channel.OnPayload(PeerReliable(q));
    delivered.clear();
    channel.OnPayload(PeerReliable(40));  // slot 8 now holds 40: 8 can never arrive
    EXPECT_TRUE(delivered.empty());
    // Giving up 8 moves the awaited number to 9; without that step the receiver would wait for
    // ever and hold back 40 and all between.
    EXPECT_EQ(channel.Counters().reliableSkipped, 1u);
    channel.OnPayload(PeerReliable(10));
    EXPECT_TRUE(delivered.empty());  // 9 is awaited
    channel.OnPayload(PeerReliable(9));
    EXPECT_EQ(DeliveredSequences(), (Seqs{9, 10}));
    // An old copy of 8 is now stale: not stored, not acknowledged.
    AcksSent();
    channel.OnPayload(PeerReliable(8));
    EXPECT_TRUE(AcksSent().empty());
    EXPECT_EQ(channel.Counters().reliableStale, 1u);
    for (std::uint16_t q = 11; q < 40; ++q)
        channel.OnPayload(PeerReliable(q));
    EXPECT_EQ(DeliveredSequences().back(), 40);
    // The sum is 9 and 10, then the 29 numbers from 11 to 39, then 40, which was held since its
    // early arrival until 39 closed the gap.
    EXPECT_EQ(delivered.size(), 2u + 29u + 1u);
}

TEST_F(ClientChannel, UnreliableDatagramDeliversOnlyItsFirstMessage) {
    channel.OnPayload(
        PeerSegments(false, {{5, 70, {1}}, {12, 71, {2}}, {13, 72, {3}}}, 70).front());
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].endpoint, 5);
    EXPECT_EQ(delivered[0].sequence, 70);
    EXPECT_FALSE(deliveredReliable[0]);
    channel.OnPayload(PeerSegments(false, {}, 71).front());  // no messages: ignored
    EXPECT_EQ(delivered.size(), 1u);
    EXPECT_TRUE(wire.payloads.empty());  // unreliable messages are never acknowledged
}

TEST_F(ClientChannel, UnreliableSendsNumberThemselvesAndCarryOneMessage) {
    channel.SetUserId("user-7");
    channel.Send(4, Bytes{9}, false);
    channel.Send(4, {}, false);
    ASSERT_EQ(wire.payloads.size(), 2u);
    const auto first = Decode(wire.payloads[0]), second = Decode(wire.payloads[1]);
    EXPECT_FALSE(first.reliable);
    EXPECT_EQ(first.Sequences(), Seqs{0});
    EXPECT_EQ(second.Sequences(), Seqs{1});
    EXPECT_EQ(second.segmentSequence, 1);
    EXPECT_TRUE(second.messages[0].payload.empty());
    // The user id is written; a table-less message has no Payload field.
    const Bytes data = [&] {
        const auto* s = flatbuffers::GetRoot<UDPPackets::Segments>(wire.payloads[1].data());
        return Bytes(s->Data()->begin(), s->Data()->end());
    }();
    // The packet is read in place inside data, so data must be a named local that outlives it.
    const auto* packet = ReadDatagram(data)->Packets()->Get(0);
    EXPECT_EQ(packet->UserID()->str(), "user-7");
    EXPECT_EQ(packet->Payload(), nullptr);
}

TEST_F(ClientChannel, BadBuffersAreCountedAndChangeNothing) {
    // A valid segment around bytes that are no datagram.
    channel.OnPayload([] {
        flatbuffers::FlatBufferBuilder b;
        const Bytes junk(40, 0xEE);
        b.Finish(UDPPackets::CreateSegments(b, 1, 0, 1, true, false, b.CreateVector(junk)));
        return Bytes(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
    }());
    EXPECT_EQ(channel.Counters().badDatagrams, 1u);
    // An Ack whose payload is no Acknowledgment.
    SendReliable(1);
    // Two bytes are too short for an Acknowledgment. The message sent above must stay outstanding,
    // which the zero bits confirm.
    channel.OnPayload(PeerSegments(false, {{19, 0, Bytes{1, 2}}}, 0).front());
    EXPECT_EQ(channel.Counters().badAcks, 1u);
    EXPECT_EQ(channel.AckBits(), 0u);
    EXPECT_TRUE(delivered.empty());
}

TEST_F(ClientChannel, ResetNumbersFromZeroAgain) {
    SendReliable(3);
    channel.Send(4, {}, false);
    channel.OnPayload(PeerReliable(0));
    // The receiver has taken 0 and now awaits 1. Without the reset, a second 0 would be treated as
    // a duplicate, acknowledged but not delivered.
    channel.Reset();
    wire.payloads.clear();
    delivered.clear();
    SendReliable(1);
    channel.Send(4, {}, false);
    EXPECT_EQ(Decode(wire.payloads[0]).Sequences(), Seqs{0});
    // Unreliable messages have a count of their own: this one is 0 although a reliable message
    // went out just before it.
    EXPECT_EQ(Decode(wire.payloads[1]).Sequences(), Seqs{0});
    // The receive side expects 0 again, and accepts it.
    channel.OnPayload(PeerReliable(0));
    EXPECT_EQ(DeliveredSequences(), Seqs{0});
}

TEST_F(ClientChannel, ReleaseKeepsGoingAcrossTheWrap) {
    // Walk the receive side to just before the wrap, then across it.
    for (std::uint32_t q = 0; q < 65536 + 40; ++q) {
        channel.OnPayload(PeerReliable(static_cast<std::uint16_t>(q)));
    }
    EXPECT_EQ(delivered.size(), 65536u + 40u);
    EXPECT_EQ(DeliveredSequences().back(), 39);
    // After 65535 the receiver must take 0 as the next number and not as an old one; a plain
    // comparison of size would count it as stale.
    EXPECT_EQ(channel.Counters().reliableStale, 0u);
}

}  // namespace
}  // namespace vexor::net::game
