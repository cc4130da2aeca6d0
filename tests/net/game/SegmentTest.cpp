/*
 * Checks how a payload is cut into numbered flatbuffer segments and joined again. SegmentWriter
 * hands each segment to a callback, and the tests either read its fields back or feed its bytes to
 * a SegmentReassembler, which returns the whole payload with the segment that completes it. Writer
 * and reader must agree on the first segment number. Entries that never complete show up in the
 * TransportCounters that the reassembler shares with the fixture.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "WireKit.h"
#include "net/channel/SegmentReassembler.h"
#include "net/channel/SegmentWriter.h"

namespace vexor::net::game {
namespace {

using testing::Bytes;

// Bytes count up and wrap at 256. As 900 is no multiple of 256, the second chunk starts at 132
// rather than 0, so swapped chunks would not compare equal.
Bytes Pattern(std::size_t size) {
    Bytes bytes(size);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    return bytes;
}

struct Written {
    std::uint8_t number, total;
    bool last, reliable;
    std::uint16_t sequence;
    std::size_t size;
};

std::vector<Written> WriteAndRead(std::size_t size, std::uint8_t first) {
    std::vector<Written> out;
    const Bytes data = Pattern(size);
    // Each segment must verify as a complete flatbuffer of its own. An absent Data vector is read
    // as size 0.
    SegmentWriter(first).Write(data, 77, true, [&](std::span<const std::uint8_t> p) {
        flatbuffers::Verifier verifier(p.data(), p.size());
        EXPECT_TRUE(verifier.VerifyBuffer<UDPPackets::Segments>(nullptr));
        const auto* s = flatbuffers::GetRoot<UDPPackets::Segments>(p.data());
        out.push_back({s->SegmentNumber(), s->TotalSegments(), s->LastSegment(), s->Reliable(),
                       s->SequenceID(), s->Data() ? s->Data()->size() : 0});
    });
    return out;
}

// A zero-size payload makes no segment at all, and an exact multiple of 900 gets no empty tail:
// 2700 gives three full chunks.
TEST(SegmentWriter, SplitsAt900Bytes) {
    struct Case {
        std::size_t size;
        std::vector<std::size_t> chunks;
    };
    const Case cases[] = {
        {0, {}}, {1, {1}}, {900, {900}}, {901, {900, 1}}, {2700, {900, 900, 900}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const auto segments = WriteAndRead(c.size, 1);
        ASSERT_EQ(segments.size(), c.chunks.size());
        for (std::size_t k = 0; k < segments.size(); ++k) {
            EXPECT_EQ(segments[k].size, c.chunks[k]);
            EXPECT_EQ(segments[k].number, k + 1);  // our client numbers from 1
            EXPECT_EQ(segments[k].total, c.chunks.size());
            EXPECT_EQ(segments[k].last, k + 1 == c.chunks.size());
            EXPECT_TRUE(segments[k].reliable);
            EXPECT_EQ(segments[k].sequence, 77);
        }
    }
}

TEST(SegmentWriter, RefusesADatagramOfMoreThan255Segments) {
    int sent = 0;
    // One byte over 255 * 900 = 229,500 would need a 256th segment, which a one-byte number and
    // total cannot hold. The refusal comes before the first callback, so no partial datagram goes
    // out.
    const Bytes big(255 * 900 + 1);
    EXPECT_FALSE(SegmentWriter(1).Write(big, 1, false, [&](auto) { ++sent; }));
    EXPECT_EQ(sent, 0);
    EXPECT_TRUE(SegmentWriter(1).Write(Bytes(255 * 900), 1, false, [&](auto) { ++sent; }));
    EXPECT_EQ(sent, 255);
}

struct Reassembly : ::testing::Test {
    TransportCounters counters;
    SegmentReassembler reassembler{0, counters};

    std::vector<Bytes> Segments(const Bytes& data, std::uint16_t sequence, bool reliable,
                                std::uint8_t first = 0) {
        std::vector<Bytes> out;
        SegmentWriter(first).Write(data, sequence, reliable, [&](std::span<const std::uint8_t> p) {
            out.emplace_back(p.begin(), p.end());
        });
        return out;
    }
    std::optional<Bytes> Add(const Bytes& payload) {
        const auto done = reassembler.Add(payload);
        if (!done)
            return std::nullopt;
        return Bytes(done->begin(), done->end());
    }
};

TEST_F(Reassembly, SecondThenFirstSegmentDeliversOnceInNumberOrder) {
    const Bytes data = Pattern(901);
    const auto parts = Segments(data, 4, true);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_FALSE(Add(parts[1]));
    const auto done = Add(parts[0]);
    ASSERT_TRUE(done);
    EXPECT_EQ(*done, data);
    EXPECT_FALSE(Add(parts[1]));  // the entry is gone: a late copy starts a new one
}

TEST_F(Reassembly, ReliableAndUnreliableWithTheSameNumberStaySeparate) {
    const Bytes reliable = Pattern(1000), unreliable = Bytes(1000, 0xAB);
    // 1000 bytes make a segment of 900 and one of 100. Both datagrams carry number 9 and are open
    // together, so the reliable flag has to be part of what identifies an entry.
    const auto r = Segments(reliable, 9, true), u = Segments(unreliable, 9, false);
    EXPECT_FALSE(Add(r[0]));
    EXPECT_FALSE(Add(u[1]));
    EXPECT_EQ(Add(u[0]), unreliable);
    EXPECT_EQ(Add(r[1]), reliable);
}

TEST_F(Reassembly, RoundTripsEverySizeClass) {
    for (std::size_t size : {1u, 899u, 900u, 901u, 1800u, 5000u}) {
        SCOPED_TRACE(size);
        const Bytes data = Pattern(size);
        std::optional<Bytes> done;
        for (const auto& part : Segments(data, static_cast<std::uint16_t>(size), false)) {
            // Keeps the latest result, so the payload has to come back with the last segment: 5000
            // bytes take six, the last of 500.
            done = Add(part);
        }
        EXPECT_EQ(done, data);
    }
}

TEST_F(Reassembly, NumbersOutsideTheExpectedRangeAreDiscarded) {
    // One-based numbering, as our client writes it, does not match a 0-based reader.
    const auto parts = Segments(Pattern(1000), 3, true, /*first=*/1);
    // The parts are numbered 1 and 2, while this reader takes 0 and 1. Number 1 therefore passes
    // and waits, and number 2 is the one discarded.
    EXPECT_FALSE(Add(parts[0]));
    EXPECT_FALSE(Add(parts[1]));
    EXPECT_EQ(counters.reassemblyDiscarded, 1u);
    // And the server side reads them with first = 1.
    TransportCounters serverCounters;
    SegmentReassembler server(1, serverCounters);
    EXPECT_FALSE(server.Add(parts[0]));
    EXPECT_TRUE(server.Add(parts[1]));
}

TEST_F(Reassembly, GarbageIsCountedAndDropped) {
    const Bytes garbage[] = {{}, {1, 2, 3}, Bytes(64, 0xFF), Bytes(8, 0)};
    for (const Bytes& g : garbage)
        EXPECT_FALSE(Add(g));
    EXPECT_EQ(counters.badSegments, 4u);
}

TEST_F(Reassembly, IncompleteEntriesAreEvictedUnderLoss) {
    // 10,000 datagrams that each lose their second segment: only the window
    // of newest entries is kept, and a later complete datagram still arrives.
    for (std::uint16_t s = 0; s < 10000; ++s) {
        EXPECT_FALSE(Add(Segments(Pattern(1000), s, true)[0]));
    }
    EXPECT_EQ(counters.reassemblyEvicted, 10000u - SegmentReassembler::Window);
    const auto parts = Segments(Pattern(1000), 10000, true);
    EXPECT_FALSE(Add(parts[0]));
    EXPECT_EQ(Add(parts[1]), Pattern(1000));
    // A late segment of a datagram a window older than a live entry is
    // dropped without disturbing that entry.
    const std::uint16_t stale = 9999 - SegmentReassembler::Window;
    // Read again because datagram 10000 has itself pushed out an entry since the check above.
    const auto evicted = counters.reassemblyEvicted;
    EXPECT_FALSE(Add(Segments(Bytes(1000, 1), stale, true)[0]));
    // The late segment is itself counted as evicted. Number 9999 still holds its first segment
    // from the loop, so its second one completes it.
    EXPECT_EQ(counters.reassemblyEvicted, evicted + 1);
    EXPECT_EQ(Add(Segments(Pattern(1000), 9999, true)[1]), Pattern(1000));
}

TEST_F(Reassembly, ADifferentSegmentCountStartsTheEntryOver) {
    // A replay under the same number with other content must not be spliced
    // onto the remains of the first datagram.
    const auto first = Segments(Pattern(2000), 6, true);    // three segments
    const auto second = Segments(Bytes(1200, 7), 6, true);  // two segments
    EXPECT_FALSE(Add(first[0]));
    EXPECT_FALSE(Add(first[2]));
    // Segment 1 of 2 meets an entry begun for 3, so the old parts are discarded. If they stayed,
    // first[0] and this segment would together look like a full pair.
    EXPECT_FALSE(Add(second[1]));
    EXPECT_EQ(Add(second[0]), Bytes(1200, 7));
}

}  // namespace
}  // namespace vexor::net::game
