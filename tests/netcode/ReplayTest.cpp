/*
 * Checks how server and client treat datagrams that are replayed, altered or late, and which
 * packets they send in return. Tokens name the relay's address, so traffic in both directions
 * passes through Pump, which logs it in toServer or toClient. A test can turn forwarding off to
 * hold genuine packets back, inject copies by hand, and then look at drop counters, recorded
 * messages or logged packet types. Nothing moves by itself: the test has to step the clock, or
 * call Pump, Tick and Update in the order it needs.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Loopback.h"
#include "netcode/Packet.h"
#include "netcode/Socket.h"

namespace vexor::netcode::loopback {
namespace {

using Datagram = std::vector<uint8_t>;

// Sits between one client and the server, forwarding and keeping a copy of
// every datagram so tests can replay or spoil them.
class Relay {
  public:
    // With two sockets the client deals only with clientSide_, and the server sees everything as
    // coming from serverSide_.
    explicit Relay(const Address& server)
        : clientSide_(*Socket::Open(Loopback4())),
          serverSide_(*Socket::Open(Loopback4())),
          server_(server) {}

    Address ClientFacing() const { return clientSide_.LocalAddress(); }

    void Pump() {
        std::array<uint8_t, 2048> buffer;
        Address from;
        while (auto size = clientSide_.ReceiveFrom(buffer, from)) {
            // The client's address is learned from its latest datagram, so nothing can be sent to
            // the client before it has spoken once.
            client_ = from;
            // The log entry is made whether or not the datagram is forwarded.
            toServer.emplace_back(buffer.begin(), buffer.begin() + long(*size));
            if (forward)
                serverSide_.SendTo(server_, toServer.back());
        }
        while (auto size = serverSide_.ReceiveFrom(buffer, from)) {
            toClient.emplace_back(buffer.begin(), buffer.begin() + long(*size));
            if (forward)
                clientSide_.SendTo(client_, toClient.back());
        }
    }

    // Leaves from the same socket as forwarded traffic, so the server sees the sender address it
    // already knows. Injected datagrams ignore the forward flag and are not logged.
    void InjectToServer(const Datagram& d) { serverSide_.SendTo(server_, d); }
    void InjectToClient(const Datagram& d) { clientSide_.SendTo(client_, d); }

    // Gives the first match, with the type taken from the low four bits of the prefix. The pointer
    // goes into the log, so a later Pump or clear can invalidate it; copy the datagram if it must
    // last.
    static const Datagram* Find(const std::vector<Datagram>& log, PacketType type) {
        for (const Datagram& d : log) {
            if (!d.empty() && (d[0] & 0x0f) == uint8_t(type))
                return &d;
        }
        return nullptr;
    }

    std::vector<Datagram> toServer;
    std::vector<Datagram> toClient;
    bool forward = true;  // false: only keep copies

  private:
    Socket clientSide_;
    Socket serverSide_;
    Address server_;
    Address client_;
};

// The prefix's high four bits say how many sequence bytes follow, lowest byte first. With a count
// of 2 and the bytes 0x34 0x12 the result is 0x1234; a count of 0 gives 0. The datagram must not
// be empty.
uint64_t SequenceOf(const Datagram& d) {
    uint64_t sequence = 0;
    for (int i = 0; i < (d[0] >> 4); ++i)
        sequence |= uint64_t(d[1 + i]) << (8 * i);
    return sequence;
}

class RelayTest : public LoopbackTest {
  public:
    void SetUp() override {
        // The relay needs the server's address and the server must name the
        // relay's: bind the server first, then tell it what tokens name.
        StartServer();
        relay = std::make_unique<Relay>(server->BoundAddress());
        StartServerNamingRelay();
    }

    // Also serves as a restart in the middle of a test. The bound address is taken from the
    // running server, so the relay's stored server address stays right.
    void StartServerNamingRelay() {
        ServerConfig config;
        config.bindAddress = server->BoundAddress();
        config.publicAddress = relay->ClientFacing();
        config.protocolId = kProtocolId;
        config.privateKey = privateKey;
        config.maxClients = 2;
        // The assignment destroys the old server before Start runs, so the two do not compete for
        // the same port.
        server = std::make_unique<Server>(config);
        ASSERT_TRUE(server->Start(time));
    }

    // Takes the client through the whole handshake by way of the relay, since the token names the
    // relay's address and not the server's.
    void Connect() {
        auto& entry = clients.emplace_back(std::make_unique<Entry>());
        entry->recorder.Attach(entry->client);
        ASSERT_TRUE(entry->client.Connect(Token(Params(42, {relay->ClientFacing()})), false, time));
        ASSERT_TRUE(StepRelayedUntil([&] { return AllConnected(); }));
    }

    template <typename Done>
    bool StepRelayedUntil(Done done, int maxSteps = 60) {
        for (int i = 0; i < maxSteps && !done(); ++i)
            StepRelayed();
        return done();
    }

    // The first Pump brings the clients' packets to the server before it updates; the second
    // passes its answers on, which the clients read at their next Tick.
    void StepRelayed() {
        time += kStep;
        for (auto& entry : clients)
            entry->client.Tick(time);
        relay->Pump();
        server->Update(time);
        relay->Pump();
    }

    Client& client() { return clients.front()->client; }

    std::unique_ptr<Relay> relay;
};

// A spoiled copy must not use up the sequence of the genuine packet.
Datagram Spoil(Datagram d, size_t at) {
    // The modulo keeps the index inside short datagrams: offset 127 in one of 30 bytes hits byte
    // 7. The parameter is a copy, so the caller's datagram stays whole.
    d[at % d.size()] ^= 1;
    return d;
}

TEST_F(RelayTest, ServerIgnoresReplayedAndTamperedPackets) {
    Connect();
    int slot = int(client().ClientIndex());
    relay->forward = false;
    // With the handshake out of the log, the payload must be its only entry.
    relay->toServer.clear();
    ASSERT_TRUE(client().Send(Bytes("genuine")));
    relay->Pump();
    ASSERT_EQ(relay->toServer.size(), 1u);
    Datagram genuine = relay->toServer.back();

    Datagram retyped = genuine;  // the prefix is in the associated data
    // Only the type bits change; the sequence length in the high bits stays, so the packet is
    // still laid out correctly.
    retyped[0] = uint8_t((retyped[0] & 0xf0) | uint8_t(PacketType::KeepAlive));
    for (const Datagram& bad :
         {Spoil(genuine, 0x7f), Spoil(genuine, genuine.size() - 1), retyped}) {
        relay->InjectToServer(bad);
    }
    // Time is not advanced, so the server handles what has arrived without any timeout coming
    // closer.
    server->Update(time);
    EXPECT_FALSE(server->ReceivePayload(slot));
    EXPECT_EQ(server->GetCounters().Dropped(DropReason::Undecryptable), 3u);

    // The same datagram goes in twice: the first is delivered because the failed copies left its
    // sequence unused, the second must count as replayed.
    relay->InjectToServer(genuine);
    relay->InjectToServer(genuine);
    server->Update(time);
    auto received = server->ReceivePayload(slot);
    ASSERT_TRUE(received);
    EXPECT_EQ(Datagram(received->begin(), received->end()), Bytes("genuine"));
    EXPECT_FALSE(server->ReceivePayload(slot));
    EXPECT_EQ(server->GetCounters().Dropped(DropReason::Replayed), 1u);
    EXPECT_EQ(server->ConnectedClientCount(), 1);
}

TEST_F(RelayTest, ClientIgnoresReplayedAndTamperedPackets) {
    Connect();
    relay->forward = false;
    relay->toClient.clear();
    ASSERT_TRUE(server->SendPayload(int(client().ClientIndex()), Bytes("genuine")));
    relay->Pump();
    // Searched by type because the server may put a keep-alive ahead of the payload.
    const Datagram* payload = Relay::Find(relay->toClient, PacketType::Payload);
    ASSERT_NE(payload, nullptr);
    Datagram genuine = *payload;
    auto& messages = clients.front()->recorder.messages;

    relay->InjectToClient(Spoil(genuine, 5));
    relay->InjectToClient(Spoil(genuine, genuine.size() - 1));
    // Messages reach the recorder during Tick, so each round of injected datagrams needs one
    // before the checks.
    client().Tick(time);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(client().GetCounters().Dropped(DropReason::Undecryptable), 2u);

    relay->InjectToClient(genuine);
    relay->InjectToClient(genuine);
    client().Tick(time);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], Bytes("genuine"));
    EXPECT_EQ(client().GetCounters().Dropped(DropReason::Replayed), 1u);
    EXPECT_EQ(client().State(), ClientState::Connected);
}

TEST_F(RelayTest, ReplayedDisconnectAfterReconnectingIsIgnored) {
    Connect();
    client().Disconnect();
    relay->Pump();
    server->Update(time);
    // The log still holds everything since the connect, so this counts every disconnect packet the
    // client sent.
    EXPECT_EQ(std::count_if(relay->toServer.begin(), relay->toServer.end(),
                            [](const Datagram& d) {
                                return (d[0] & 0x0f) == uint8_t(PacketType::Disconnect);
                            }),
              kRedundantDisconnectPackets);
    const Datagram* disconnect = Relay::Find(relay->toServer, PacketType::Disconnect);
    ASSERT_NE(disconnect, nullptr);
    // Copied because reconnecting adds to the log and may move its entries.
    Datagram old = *disconnect;

    // Same address, new token: the old disconnect carries the old keys.
    ASSERT_TRUE(client().Connect(Token(Params(42, {relay->ClientFacing()})), false, time));
    ASSERT_TRUE(StepRelayedUntil([&] { return AllConnected(); }));
    relay->InjectToServer(old);
    server->Update(time);
    EXPECT_EQ(server->ConnectedClientCount(), 1);
}

TEST_F(RelayTest, GlobalPacketsStartAtTheTopHalfOnEveryStart) {
    Connect();
    const Datagram* challenge = Relay::Find(relay->toClient, PacketType::ConnectionChallenge);
    ASSERT_NE(challenge, nullptr);
    // 1 << 63 has its only set bit in the top byte, so all eight sequence bytes must be sent and
    // the high four bits read 8.
    EXPECT_EQ((*challenge)[0] >> 4, 8);
    EXPECT_EQ(SequenceOf(*challenge), uint64_t(1) << 63);
    const Datagram* keepAlive = Relay::Find(relay->toClient, PacketType::KeepAlive);
    ASSERT_NE(keepAlive, nullptr);
    EXPECT_EQ(SequenceOf(*keepAlive), 0u);  // per-client packets count from 0

    // A restarted server seeds the global sequence again.
    client().Disconnect();
    relay->Pump();
    StartServerNamingRelay();
    // Without this, Find would return the first server's challenge and the check would prove
    // nothing about the restart.
    relay->toClient.clear();
    ASSERT_TRUE(client().Connect(Token(Params(43, {relay->ClientFacing()})), false, time));
    ASSERT_TRUE(StepRelayedUntil([&] { return AllConnected(); }));
    challenge = Relay::Find(relay->toClient, PacketType::ConnectionChallenge);
    ASSERT_NE(challenge, nullptr);
    EXPECT_EQ(SequenceOf(*challenge), uint64_t(1) << 63);
}

// Reads the prefix of each datagram, so the log must hold no empty ones.
std::vector<PacketType> TypesOf(const std::vector<Datagram>& log) {
    std::vector<PacketType> types;
    for (const Datagram& d : log)
        types.push_back(PacketType(d[0] & 0x0f));
    return types;
}

TEST_F(RelayTest, PayloadsToAnUnconfirmedClientFollowAKeepAlive) {
    int slot = -1;
    // Set before the client connects, so that the slot is known in the very step in which the
    // server accepts it.
    server->SetClientConnectedHandler([&](int index) { slot = index; });
    auto& entry = clients.emplace_back(std::make_unique<Entry>());
    entry->recorder.Attach(entry->client);
    ASSERT_TRUE(entry->client.Connect(Token(Params(42, {relay->ClientFacing()})), false, time));
    // Stops as soon as the server has accepted the client. The client has not ticked since, so the
    // server has heard nothing from it inside the connection.
    ASSERT_TRUE(StepRelayedUntil([&] { return slot >= 0; }));
    relay->Pump();
    relay->toClient.clear();

    server->SendPayload(slot, Bytes("one"));
    server->SendPayload(slot, Bytes("two"));
    relay->Pump();
    using T = PacketType;
    EXPECT_THAT(TypesOf(relay->toClient),
                ::testing::ElementsAre(T::KeepAlive, T::Payload, T::KeepAlive, T::Payload));

    // Once the client has spoken in the connection, payloads go alone.
    ASSERT_TRUE(StepRelayedUntil([&] { return clients.front()->recorder.messages.size() == 2; }));
    StepRelayed();
    StepRelayed();
    // Drops keep-alives logged during the extra steps, leaving only what the next send produces.
    relay->toClient.clear();
    server->SendPayload(slot, Bytes("three"));
    relay->Pump();
    EXPECT_THAT(TypesOf(relay->toClient), ::testing::ElementsAre(T::Payload));
}

TEST_F(RelayTest, ResponseAfterTheMappingTimedOutIsIgnored) {
    auto& entry = clients.emplace_back(std::make_unique<Entry>());
    ASSERT_TRUE(entry->client.Connect(Token(Params(42, {relay->ClientFacing()})), false, time));
    // Switched off before the first step, so every handshake packet waits until the test delivers
    // it.
    relay->forward = false;
    StepRelayed();  // the request is held back
    ASSERT_FALSE(relay->toServer.empty());
    relay->InjectToServer(relay->toServer.front());
    server->Update(time);  // challenge goes out, held too
    relay->Pump();
    ASSERT_NE(Relay::Find(relay->toClient, PacketType::ConnectionChallenge), nullptr);
    // Possible because the relay learned the client's address from the held request.
    relay->InjectToClient(*Relay::Find(relay->toClient, PacketType::ConnectionChallenge));
    entry->client.Tick(time);
    relay->Pump();
    const Datagram* response = Relay::Find(relay->toServer, PacketType::ConnectionResponse);
    ASSERT_NE(response, nullptr);
    Datagram late = *response;

    // 25 steps of 0.05 s make 1.25 s, beyond the token's one-second timeout. The client is not
    // ticked, so nothing from it can keep the mapping alive.
    for (int i = 0; i < 25; ++i)
        server->Update(time += kStep);  // past the 1 s timeout
    relay->InjectToServer(late);
    server->Update(time);
    EXPECT_EQ(server->ConnectedClientCount(), 0);
    // With the mapping gone the sender's address means nothing to the server, so the response is
    // dropped for that reason and not for a failed decryption.
    EXPECT_EQ(server->GetCounters().Dropped(DropReason::UnknownSender), 1u);
}

// Pairs each server packet with the one that prompts it: a challenge answers a request, the first
// keep-alive answers a response.
TEST_F(RelayTest, NoAnswerIsLargerThanWhatItAnswers) {
    Connect();
    size_t smallestResponse = SIZE_MAX;
    for (const Datagram& d : relay->toServer) {
        if ((d[0] & 0x0f) == uint8_t(PacketType::ConnectionResponse)) {
            // The smallest response is the strictest bound if the client sent more than one.
            smallestResponse = std::min(smallestResponse, d.size());
        }
    }
    const Datagram* challenge = Relay::Find(relay->toClient, PacketType::ConnectionChallenge);
    const Datagram* keepAlive = Relay::Find(relay->toClient, PacketType::KeepAlive);
    ASSERT_TRUE(challenge && keepAlive);
    EXPECT_LT(challenge->size(), kConnectionRequestBytes);
    EXPECT_LT(keepAlive->size(), smallestResponse);
}

}  // namespace
}  // namespace vexor::netcode::loopback
