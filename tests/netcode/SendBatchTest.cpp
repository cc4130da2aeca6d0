/*
 * Tests batched sending through a whole server first and then on a bare SendBatch, and ends with a
 * connected socket. A batch is filled by writing into the space from Next and committing it with
 * Push; SendMany then sends it and empties it. Received datagrams are read back from loopback, so
 * that count, order and content can be compared with what was queued.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Loopback.h"
#include "common/Log.h"
#include "netcode/Socket.h"

namespace vexor::netcode::loopback {
namespace {

// Queues `text` in the batch for `to`.
bool Queue(SendBatch& batch, const Address& to, const std::string& text,
           Address::Type family = Address::Type::IPv4) {
    // The text is written first and Push then sets its address and length. A Push that refuses
    // leaves the batch's count unchanged.
    auto room = batch.Next();
    std::copy(text.begin(), text.end(), room.begin());
    return batch.Push(to, text.size(), family);
}

std::vector<std::string> ReadAll(Socket& socket) {
    std::vector<std::string> got;
    // One byte more than the largest packet, so an oversized datagram shows up as too long instead
    // of being cut to a legal size.
    std::array<uint8_t, kMaxPacketBytes + 1> buffer;
    Address from;
    while (auto size = socket.ReceiveFrom(buffer, from))
        got.emplace_back(buffer.begin(), buffer.begin() + std::ptrdiff_t(*size));
    return got;
}

TEST_F(LoopbackTest, ABurstOverSeveralBatchesReachesEveryClientInOrderOnceTheScopeEnds) {
    StartServer();
    std::vector<Client*> receivers = {&AddClient(1), &AddClient(2), &AddClient(3)};
    ASSERT_TRUE(StepUntil([&] { return AllConnected(); }));
    // Once each client has spoken, its payloads need no keep-alive ahead of them.
    for (Client* client : receivers)
        ASSERT_TRUE(client->Send(Bytes("hello")));
    // Lets the server read the greetings. Otherwise keep-alives would go out with the payloads and
    // upset the exact packet count below.
    Step();
    for (Client* client : receivers)
        RecorderOf(*client).messages.clear();
    // That is 71 payloads for each client and 213 in all. Neither is a multiple of 32, so a
    // part-filled batch is left for the end of the scope to send.
    constexpr int kPerClient = 2 * 32 + 7;
    const uint64_t sentBefore = server->GetCounters().packetsSent;
    {
        // Never used by name; its lifetime is what holds the sends back, up to the closing brace.
        const auto batch = server->BatchSends();
        // Five rounds for three clients queue 15 datagrams, too few to fill a batch, so the sent
        // counter must not have moved.
        for (int i = 0; i < 5; ++i)
            for (Client* client : receivers)
                ASSERT_TRUE(
                    server->SendPayload(int(client->ClientIndex()), Bytes(std::to_string(i))));
        EXPECT_EQ(server->GetCounters().packetsSent, sentBefore) << "held until the batch is full";
        for (int i = 5; i < kPerClient; ++i)
            for (Client* client : receivers)
                ASSERT_TRUE(
                    server->SendPayload(int(client->ClientIndex()), Bytes(std::to_string(i))));
    }
    EXPECT_EQ(server->GetCounters().packetsSent - sentBefore, uint64_t(3 * kPerClient));
    EXPECT_EQ(server->GetCounters().sendFailures, 0u);
    Step();
    for (Client* client : receivers) {
        const auto& messages = RecorderOf(*client).messages;
        ASSERT_EQ(messages.size(), size_t(kPerClient)) << client->ClientIndex();
        // Each payload is its own index as text, so a lost, repeated or swapped datagram shows up
        // here.
        for (int i = 0; i < kPerClient; ++i)
            EXPECT_EQ(std::string(messages[size_t(i)].begin(), messages[size_t(i)].end()),
                      std::to_string(i));
    }
}

TEST(SendBatchTest, ARefusedDatagramIsLoggedAndTheRestOfTheBatchStillGoes) {
    auto sender = Socket::Open(Loopback4());
    auto receiver = Socket::Open(Loopback4());
    ASSERT_TRUE(sender && receiver);
    // Broadcast without SO_BROADCAST: the OS refuses it.
    const Address refused =
        *Address::Parse("255.255.255.255:" + std::to_string(receiver->LocalAddress().Port()));
    SendBatch batch;
    std::vector<std::string> expected;
    for (int i = 0; i < int(SendBatch::kDatagrams); ++i) {
        const std::string text = "d" + std::to_string(i);
        // Refused datagrams stand first, in the middle and last, so sending has to resume after a
        // failure wherever it falls.
        const bool bad = i == 0 || i == 10 || i == int(SendBatch::kDatagrams) - 1;
        ASSERT_TRUE(Queue(batch, bad ? refused : receiver->LocalAddress(), text));
        if (!bad)
            expected.push_back(text);
    }
    EXPECT_FALSE(Queue(batch, receiver->LocalAddress(), "over")) << "full";
    std::vector<std::string> warnings;
    // The sink captures a local vector by reference, so it has to be removed before the test
    // returns.
    Log::SetSink([&](LogLevel level, std::string_view, std::string_view line) {
        if (level == LogLevel::Warning)
            warnings.emplace_back(line);
    });
    const size_t sent = sender->SendMany(batch);
    Log::SetSink(nullptr);
    // 32 queued less 3 refused leaves 29.
    EXPECT_EQ(sent, expected.size());
    // The batch is emptied even though some of its datagrams failed.
    EXPECT_EQ(batch.Count(), 0u);
    EXPECT_EQ(ReadAll(*receiver), expected);
    // One warning sums up the whole batch; there is none per datagram.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_THAT(warnings[0], ::testing::HasSubstr("3 of 32"));
}

TEST(SendBatchTest, PushRefusesWhatNoSocketOfTheFamilyCanSend) {
    SendBatch batch;
    const Address v4 = *Address::Parse("127.0.0.1:9");
    const Address v6 = *Address::Parse("[::1]:9");
    // Refused in turn: an address of the other family, an address with no family set, and an empty
    // payload.
    EXPECT_FALSE(Queue(batch, v6, "x", Address::Type::IPv4));
    EXPECT_FALSE(Queue(batch, Address(), "x", Address::Type::IPv4));
    EXPECT_FALSE(Queue(batch, v4, "", Address::Type::IPv4));
    EXPECT_TRUE(Queue(batch, v6, "x", Address::Type::IPv6));
    EXPECT_EQ(batch.Count(), 1u);
}

// A connected socket hears only its peer, and a send after the peer's port
// was closed (its ICMP error pending on the socket) still goes out once the
// port is open again, as an unconnected one's would.
TEST(SocketTest, AConnectedSocketHearsOnlyItsPeerAndSendsPastAStaleError) {
    const Address any = *Address::Parse("127.0.0.1:0");
    auto peer = Socket::Open(any);
    auto other = Socket::Open(any);
    auto socket = Socket::Open(any);
    ASSERT_TRUE(peer && other && socket);
    const Address peerAddress = peer->LocalAddress();
    ASSERT_TRUE(socket->Connect(peerAddress));
    const std::vector<uint8_t> hello = {'h', 'i'};
    // The stranger sends first, so without the filter its datagram would be the first one read and
    // the sender check would fail.
    ASSERT_TRUE(other->SendTo(socket->LocalAddress(), hello));
    ASSERT_TRUE(peer->SendTo(socket->LocalAddress(), hello));
    std::array<uint8_t, 16> buffer;
    Address from;
    ASSERT_TRUE(socket->ReceiveFrom(buffer, from));
    EXPECT_EQ(from, peerAddress);
    EXPECT_FALSE(socket->ReceiveFrom(buffer, from)) << "the other sender is not heard";

    peer.reset();
    // A UDP send does not wait for an answer, so this succeeds and the error is left for a later
    // call on the socket.
    EXPECT_TRUE(socket->SendTo(peerAddress, hello));  // answered by port unreachable
    peer = Socket::Open(peerAddress);
    ASSERT_TRUE(peer) << "the port was taken meanwhile";
    EXPECT_TRUE(socket->SendTo(peerAddress, hello));
    // Only the second send can arrive, as the first went to a closed port.
    EXPECT_EQ(ReadAll(*peer).size(), 1u);
}

}  // namespace
}  // namespace vexor::netcode::loopback
