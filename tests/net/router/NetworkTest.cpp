// The envelope builder, without a connection.

#include <gtest/gtest.h>

#include <vector>

#include "net/router/Network.h"
#include "protocol/ReadVerified.h"
#include "schema/VtableProbe.h"
#include "schema/router_generated.h"

namespace vexor::net::router {
namespace {

using Bytes = std::vector<std::uint8_t>;

// vtable offsets of the envelope's fields.
constexpr int kService = 4, kEndpoint = 6, kPayload = 8, kSequence = 10, kUserId = 12;

// A missing field reads back as its default, so the values alone cannot show whether a zero
// sequence was written or left out. The test therefore compares the vtable offsets that are
// present. A negative sequence such as -3 counts as something to write.
TEST(NetworkCreatePacket, WritesOnlyTheFieldsThatCarrySomething) {
    struct Case {
        const char* what;
        Bytes payload;
        std::int32_t sequence;
        const char* user;
        std::vector<int> present;
    } cases[] = {
        {"heartbeat answer", {}, 0, "", {kService, kEndpoint}},
        {"one payload byte", {7}, 0, "", {kService, kEndpoint, kPayload}},
        {"a sequence id", {}, 9, "", {kService, kEndpoint, kSequence}},
        {"a user id", {}, 0, "u-1", {kService, kEndpoint, kUserId}},
        {"everything", {1, 2}, -3, "u-1", {kService, kEndpoint, kPayload, kSequence, kUserId}},
    };
    for (const auto& c : cases) {
        const auto packet = Network::CreatePacket("r", "HBA", c.payload, c.sequence, c.user);
        const std::span<const std::uint8_t> bytes(packet.data(), packet.size());
        // Gives null when the bytes do not verify, so the assertion has to come before the fields
        // are read.
        const auto* envelope = protocol::ReadVerified<Packets::Packet>(bytes, "Packet");
        ASSERT_NE(envelope, nullptr) << c.what;
        // The list must match exactly: a needlessly written field fails as surely as a missing
        // one. For the heartbeat answer only offsets 4 and 6 may appear.
        EXPECT_EQ(vexor::testing::ProbeRoot(bytes).PresentVtableOffsets(), c.present) << c.what;
        EXPECT_EQ(envelope->Service()->str(), "r");
        EXPECT_EQ(envelope->Endpoint()->str(), "HBA");
        EXPECT_EQ(envelope->SequenceID(), c.sequence);
    }
}

TEST(NetworkCreatePacket, AThousandBytePayloadComesBackUnchanged) {
    Bytes payload(1000);
    // The values run 3, 10, 17 and so on, wrapping at 256: index 37 gives 262, stored as 6.
    // Because 7 is odd the pattern repeats only after 256 bytes, so shifted or cut data shows up.
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<std::uint8_t>(i * 7 + 3);
    const auto packet = Network::CreatePacket("mm", "NG", payload, 0, "");
    const auto* envelope =
        protocol::ReadVerified<Packets::Packet>({packet.data(), packet.size()}, "Packet");
    ASSERT_NE(envelope, nullptr);
    EXPECT_EQ(envelope->Service()->str(), "mm");
    EXPECT_EQ(envelope->Endpoint()->str(), "NG");
    ASSERT_NE(envelope->Payload(), nullptr);
    EXPECT_EQ(Bytes(envelope->Payload()->begin(), envelope->Payload()->end()), payload);
    // The builder's first allocation holds the whole envelope.
    EXPECT_LE(packet.size(), payload.size() + Network::kEnvelopeHeadroom);
}

}  // namespace
}  // namespace vexor::net::router
