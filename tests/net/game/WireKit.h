/*
 * Builds and takes apart segment payloads for tests. In one direction, PeerSegments packs messages
 * into a datagram and splits it into segments, with PeerAck and PeerReliable as shortcuts for a
 * single segment. In the other, Wire stores what a channel hands to its sink, and Decode turns one
 * stored payload into plain structs that own their bytes.
 */
#pragma once

// Helpers that speak the game framing by hand, so tests can look at exactly
// what a channel put on the wire and feed it exactly what a peer would send.

#include <cstdint>
#include <span>
#include <vector>

#include "net/channel/Datagram.h"
#include "net/channel/SegmentWriter.h"
#include "schema/game_generated.h"

namespace vexor::net::game::testing {

using Bytes = std::vector<std::uint8_t>;

// Every payload a channel sent, in order.
struct Wire {
    std::vector<Bytes> payloads;
    // The sink keeps a pointer to this Wire, which must stay in place and outlive the sink's use.
    // Bytes are copied because a span only borrows them.
    PayloadSink Sink() {
        return
            [this](std::span<const std::uint8_t> p) { payloads.emplace_back(p.begin(), p.end()); };
    }
    // Removes the oldest payload; there must be at least one, since front on an empty vector is
    // undefined.
    Bytes Take() {
        Bytes first = std::move(payloads.front());
        payloads.erase(payloads.begin());
        return first;
    }
};

struct Message {
    std::uint8_t endpoint = 0;
    std::uint16_t sequence = 0;
    Bytes payload;
};

// A one-segment payload as seen on the wire.
struct Decoded {
    std::uint16_t segmentSequence = 0;
    std::uint8_t segmentNumber = 0;
    std::uint8_t totalSegments = 0;
    bool reliable = false;
    std::vector<Message> messages;
    std::vector<std::uint16_t> Sequences() const {
        std::vector<std::uint16_t> out;
        for (const auto& m : messages)
            out.push_back(m.sequence);
        return out;
    }
};

// Reports no error: a payload that fails verification gives a default Decoded, and a segment
// without a readable datagram gives its header fields and no messages. Tests can tell the two
// apart by totalSegments.
inline Decoded Decode(const Bytes& payload) {
    Decoded out;
    flatbuffers::Verifier verifier(payload.data(), payload.size());
    if (!verifier.VerifyBuffer<UDPPackets::Segments>(nullptr))
        return out;
    const auto* segment = flatbuffers::GetRoot<UDPPackets::Segments>(payload.data());
    out.segmentSequence = segment->SequenceID();
    out.segmentNumber = segment->SegmentNumber();
    out.totalSegments = segment->TotalSegments();
    out.reliable = segment->Reliable();
    if (segment->Data() == nullptr)
        return out;
    // The datagram and its packets point into this local copy, so each payload is copied out
    // before the function returns.
    const Bytes data(segment->Data()->begin(), segment->Data()->end());
    const auto* datagram = ReadDatagram(data);
    if (datagram == nullptr || datagram->Packets() == nullptr)
        return out;
    for (const auto* packet : *datagram->Packets()) {
        const auto p = PayloadOf(*packet);
        out.messages.push_back(
            {packet->Endpoint(), packet->SequenceID(), Bytes(p.begin(), p.end())});
    }
    return out;
}

// What a server would send: one datagram, segmented with 0-based numbers.
inline std::vector<Bytes> PeerSegments(bool reliable, const std::vector<Message>& messages,
                                       std::uint16_t sequence, std::uint8_t firstNumber = 0) {
    DatagramWriter writer(256);
    writer.Begin(reliable, "");
    for (const auto& m : messages)
        writer.Add(m.endpoint, m.payload, m.sequence);
    std::vector<Bytes> out;
    SegmentWriter(firstNumber)
        .Write(writer.Finish(), sequence, reliable,
               [&](std::span<const std::uint8_t> p) { out.emplace_back(p.begin(), p.end()); });
    return out;
}

inline Bytes AckPayload(std::uint16_t lastSequence) {
    flatbuffers::FlatBufferBuilder builder(128);
    builder.Finish(UDPPackets::CreateAcknowledgment(builder, 0, lastSequence));
    return Bytes(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
}

// The acknowledgement travels as an unreliable message on endpoint 19, with 0 for both the message
// and the segment sequence.
inline Bytes PeerAck(std::uint16_t lastSequence) {
    return PeerSegments(false, {{19, 0, AckPayload(lastSequence)}}, 0).front();
}

// Message and segment share one sequence, and the single payload byte is its low byte: sequence
// 258 carries 2. Only the first segment is returned, which is enough for a payload this small.
inline Bytes PeerReliable(std::uint16_t sequence, std::uint8_t endpoint = 5) {
    return PeerSegments(true, {{endpoint, sequence, {std::uint8_t(sequence & 0xff)}}}, sequence)
        .front();
}

}  // namespace vexor::net::game::testing
