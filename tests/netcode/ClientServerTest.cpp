/*
 * Runs the netcode client and server against each other over local sockets: handshakes, payloads,
 * queue limits, timeouts, refused tokens and reconnects. Time is a plain number handed to Connect,
 * Tick and Update, so timeouts pass without waiting; only the automatic ticking test follows the
 * real clock. A client starts from a connect token, passes through the request and response
 * states, and once connected knows the slot index by which the server addresses it. Tests that
 * need one side silent stop updating it, and many waits rely on finished states comparing at or
 * below Disconnected.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "Loopback.h"
#include "netcode/Socket.h"

namespace vexor::netcode::loopback {
namespace {

using ::testing::ElementsAre;

TEST_F(LoopbackTest, SeveralClientsHandshakeAndExchangePayloadsBothWays) {
    StartServer(4);
    std::vector<int> connected;
    server->SetClientConnectedHandler([&](int index) {
        connected.push_back(index);
        // Sent before the client has confirmed: must still arrive.
        server->SendPayload(index, Bytes("welcome"));
    });
    Client& a = AddClient(101);
    Client& b = AddClient(102);
    Client& c = AddClient(103);
    ASSERT_TRUE(StepUntil([&] { return AllConnected(); }));

    EXPECT_EQ(server->ConnectedClientCount(), 3);
    EXPECT_EQ(connected.size(), 3u);
    // Clients are paired with their token ids, and the slot is then asked of each client, so the
    // test does not depend on the order in which the handshakes finish.
    const std::pair<Client*, uint64_t> expected[] = {{&a, 101}, {&b, 102}, {&c, 103}};
    for (auto [client, id] : expected) {
        Recorder& recorder = RecorderOf(*client);
        // The whole history is compared, so a repeated or skipped state would show even though the
        // final state is right.
        EXPECT_THAT(recorder.states,
                    ElementsAre(ClientState::SendingConnectionRequest,
                                ClientState::SendingConnectionResponse, ClientState::Connected));
        ASSERT_EQ(recorder.messages.size(), 1u);
        EXPECT_EQ(recorder.messages[0], Bytes("welcome"));
        int index = int(client->ClientIndex());
        EXPECT_EQ(client->MaxClients(), 4u);
        EXPECT_EQ(server->ClientId(index), id);
        // Byte 0 holds the low byte of the id and byte 255 a fixed mark, so user data that was
        // shifted, cut short or mixed up between clients would be noticed.
        EXPECT_EQ(server->ClientUserData(index)[0], uint8_t(id));
        EXPECT_EQ(server->ClientUserData(index)[255], 0xAB);
    }

    // The size limit is inclusive: exactly kMaxPayloadBytes goes through, while one byte more and
    // an empty payload are both refused by Send.
    std::vector<uint8_t> largest(kMaxPayloadBytes, 0x5A);
    EXPECT_TRUE(a.Send(Bytes("from a")));
    EXPECT_TRUE(b.Send(largest));
    EXPECT_FALSE(c.Send(std::vector<uint8_t>(kMaxPayloadBytes + 1)));
    EXPECT_FALSE(c.Send({}));
    Step();
    auto received = server->ReceivePayload(int(a.ClientIndex()));
    ASSERT_TRUE(received);
    EXPECT_EQ(std::vector<uint8_t>(received->begin(), received->end()), Bytes("from a"));
    EXPECT_FALSE(server->ReceivePayload(int(a.ClientIndex())));
    received = server->ReceivePayload(int(b.ClientIndex()));
    ASSERT_TRUE(received);
    EXPECT_EQ(std::vector<uint8_t>(received->begin(), received->end()), largest);
    // Both sends by this client were refused, so nothing of them may have reached its slot.
    EXPECT_FALSE(server->ReceivePayload(int(c.ClientIndex())));

    EXPECT_TRUE(server->SendPayload(int(c.ClientIndex()), Bytes("to c")));
    Step();
    EXPECT_EQ(RecorderOf(c).messages.back(), Bytes("to c"));
    // Still only the welcome: a payload for one slot must not show up at another client.
    EXPECT_EQ(RecorderOf(a).messages.size(), 1u);
    // The refused sends do not count here either, since they were stopped at the client.
    EXPECT_EQ(server->GetCounters().TotalDropped(), 0u);
}

TEST_F(LoopbackTest, KeepAlivesHoldAnIdleConnectionPastTheTimeout) {
    StartServer();
    Client& client = AddClient(7);
    ASSERT_TRUE(StepUntil([&] { return AllConnected(); }));
    for (int i = 0; i < 60; ++i)
        Step();  // 3 s of silence with a 1 s timeout
    // Both ends are checked because each has a timeout of its own; keep-alives have to arrive in
    // both directions to hold the connection.
    EXPECT_EQ(client.State(), ClientState::Connected);
    EXPECT_EQ(server->ConnectedClientCount(), 1);
}

TEST_F(LoopbackTest, ClientDisconnectFreesTheSlot) {
    StartServer();
    std::vector<uint64_t> gone;
    // The handler asks for the id while it runs, so the slot must still hold its client at that
    // moment. If the slot were cleared first, 9 would not be recorded.
    server->SetClientDisconnectedHandler(
        [&](int index) { gone.push_back(server->ClientId(index)); });
    Client& client = AddClient(9);
    ASSERT_TRUE(StepUntil([&] { return AllConnected(); }));
    client.Disconnect();
    EXPECT_EQ(client.State(), ClientState::Disconnected);
    // The client changes state at once, but the server learns of it only when it is next updated.
    Step();
    EXPECT_THAT(gone, ElementsAre(9u));
    EXPECT_EQ(server->ConnectedClientCount(), 0);
}

// A slot costs only the buffers its traffic needed: the queue grows while
// its ring has wrapped, keeps the order, refuses past its size, reuses its
// buffers once drained and frees them with the slot.
TEST_F(LoopbackTest, ReceiveQueueGrowsWithItsTrafficUpToItsSize) {
    // The last argument is the queue size under test: 4 payloads.
    StartServer(2, std::nullopt, 4);
    Client& client = AddClient(9);
    ASSERT_TRUE(StepUntil([&] { return AllConnected(); }));
    const int index = int(client.ClientIndex());
    EXPECT_EQ(server->ReceiveBuffers(index), 0u);
    auto send = [&](std::initializer_list<const char*> texts) {
        // The whole group is sent before the one step, so its payloads reach the server together
        // with no reading in between.
        for (const char* text : texts)
            ASSERT_TRUE(client.Send(Bytes(text)));
        Step();
    };
    auto drain = [&] {
        std::vector<std::string> got;
        // Reads until the queue reports nothing more, copying each text out before asking for the
        // next payload.
        while (auto payload = server->ReceivePayload(index))
            got.emplace_back(payload->begin(), payload->end());
        return got;
    };
    send({"0", "1"});
    EXPECT_EQ(server->ReceiveBuffers(index), 2u);
    ASSERT_TRUE(server->ReceivePayload(index));  // "0": the ring's head moves on
    send({"2", "3", "4", "5"});                  // "5" finds the queue full
    // "1" was still waiting, so "2", "3" and "4" bring the queue to its size of 4, and "5" is
    // refused and counted instead of pushing out an older payload.
    EXPECT_EQ(server->ReceiveBuffers(index), 4u);
    EXPECT_EQ(server->GetCounters().Dropped(DropReason::QueueFull), 1u);
    EXPECT_THAT(drain(), ElementsAre("1", "2", "3", "4"));
    send({"6", "7", "8"});
    // Draining kept the 4 buffers, and three new payloads fit into them, so the number neither
    // falls nor grows.
    EXPECT_EQ(server->ReceiveBuffers(index), 4u);
    EXPECT_THAT(drain(), ElementsAre("6", "7", "8"));
    server->DisconnectClient(index);
    EXPECT_EQ(server->ReceiveBuffers(index), 0u);
}

// More datagrams wait than one read takes: the server reads them batch after
// batch in one update, in order, and refuses the garbage among them (one
// longer than any packet arrives cut, one too short) without losing the rest.
TEST_F(LoopbackTest, ManyWaitingDatagramsAreReadInOrderInOneUpdate) {
    StartServer();
    Client& client = AddClient(5);
    ASSERT_TRUE(StepUntil([&] { return AllConnected(); }));
    // A separate socket, so the garbage comes from an address that has no connection.
    auto garbage = Socket::Open(Loopback4());
    ASSERT_TRUE(garbage);
    // The handshake has already been counted, so the check below works with the difference.
    const uint64_t before = server->GetCounters().packetsReceived;
    // This makes 101 payloads; with the two garbage datagrams sent among them, 103 are waiting
    // when the server is updated.
    constexpr int kPayloads = 3 * 32 + 5;
    for (int i = 0; i < kPayloads; ++i) {
        ASSERT_TRUE(client.Send(Bytes(std::to_string(i))));
        if (i == 40)
            garbage->SendTo(server->BoundAddress(),
                            std::vector<uint8_t>(kMaxPacketBytes + 200, 0x01));
        if (i == 70)
            garbage->SendTo(server->BoundAddress(), std::vector<uint8_t>(3, 0x01));
    }
    // The server is updated once and directly, so all waiting datagrams have to be read in this
    // one call.
    server->Update(time);
    // A refused datagram still counts as received, hence the 2 on top of the 101 payloads.
    EXPECT_EQ(server->GetCounters().packetsReceived - before, uint64_t(kPayloads + 2));
    // Exactly the two garbage datagrams, which also shows that no payload was lost to a full
    // queue.
    EXPECT_EQ(server->GetCounters().TotalDropped(), 2u);
    const int index = int(client.ClientIndex());
    for (int i = 0; i < kPayloads; ++i) {
        auto payload = server->ReceivePayload(index);
        ASSERT_TRUE(payload) << i;
        EXPECT_EQ(std::string(payload->begin(), payload->end()), std::to_string(i));
    }
    EXPECT_FALSE(server->ReceivePayload(index));
}

TEST_F(LoopbackTest, ServerDisconnectReachesTheClient) {
    StartServer();
    Client& client = AddClient(9);
    ASSERT_TRUE(StepUntil([&] { return AllConnected(); }));
    server->DisconnectClient(int(client.ClientIndex()));
    // The slot is free as soon as the call returns; the client hears of it in the step that
    // follows.
    EXPECT_EQ(server->ConnectedClientCount(), 0);
    Step();
    EXPECT_EQ(client.State(), ClientState::Disconnected);
    EXPECT_EQ(RecorderOf(client).states.back(), ClientState::Disconnected);
}

TEST_F(LoopbackTest, DeniedWhenTheServerIsFull) {
    StartServer(1);
    AddClient(1);
    ASSERT_TRUE(StepUntil([&] { return AllConnected(); }));
    Client& late = AddClient(2);
    // Waits for any finished state, not just the expected one, so a wrong outcome ends the wait
    // early and is named by the check below.
    ASSERT_TRUE(StepUntil([&] { return late.State() <= ClientState::Disconnected; }));
    EXPECT_EQ(late.State(), ClientState::ConnectionDenied);
}

TEST_F(LoopbackTest, RequestTimesOutWhenNobodyAnswers) {
    // Bound but never answering: the requests pile up in its receive buffer, where they are
    // counted at the end.
    auto silent = Socket::Open(Loopback4());
    ASSERT_TRUE(silent);
    Entry entry;
    entry.recorder.Attach(entry.client);
    ConnectTokenParams params;
    params.protocolId = kProtocolId;
    params.createTimestamp = uint64_t(time);
    params.timeoutSeconds = 1;
    params.serverAddresses.Add(silent->LocalAddress());
    ASSERT_TRUE(entry.client.Connect(Token(params), false, time));
    // 19 ticks of 0.05 s reach 0.95 s, just short of the 1 s timeout. The three further ticks
    // below go to 1.1 s, so the change has to happen between the two checks.
    for (int i = 0; i < 19; ++i)
        entry.client.Tick(time += kStep);
    EXPECT_EQ(entry.client.State(), ClientState::SendingConnectionRequest);
    for (int i = 0; i < 3; ++i)
        entry.client.Tick(time += kStep);
    EXPECT_THAT(entry.recorder.states, ElementsAre(ClientState::SendingConnectionRequest,
                                                   ClientState::ConnectionRequestTimedOut));
    // About 10 requests a second, each exactly 1078 bytes.
    std::array<uint8_t, 2048> buffer;
    Address from;
    int requests = 0;
    while (auto size = silent->ReceiveFrom(buffer, from)) {
        EXPECT_EQ(*size, kConnectionRequestBytes);
        ++requests;
    }
    // The range allows for sending being tied to 0.05 s ticks and for the first and last request
    // falling at either end of the period.
    EXPECT_GE(requests, 9);
    EXPECT_LE(requests, 12);
}

TEST_F(LoopbackTest, TriesEachServerAddressInTurn) {
    StartServer();
    auto silent = Socket::Open(Loopback4());
    ASSERT_TRUE(silent);
    auto& entry = clients.emplace_back(std::make_unique<Entry>());
    // The silent address is listed first, so the client can reach the server only by giving up on
    // it and moving to the second.
    ASSERT_TRUE(entry->client.Connect(
        Token(Params(5, {silent->LocalAddress(), server->PublicAddress()})), false, time));
    EXPECT_EQ(entry->client.ServerAddress(), silent->LocalAddress());
    // 60 steps are 3 s, which leaves room for the first address to time out and for a full
    // handshake with the second.
    ASSERT_TRUE(StepUntil([&] { return AllConnected(); }, 60));
    EXPECT_EQ(entry->client.ServerAddress(), server->PublicAddress());
}

TEST_F(LoopbackTest, ResponseTimesOutWhenTheServerFallsSilentAfterTheChallenge) {
    StartServer();
    Client& client = AddClient(3);
    // Each side is driven by hand to stop the handshake halfway; stepping both together would
    // carry it on to Connected.
    client.Tick(time);
    server->Update(time);  // the challenge goes out; the response is never read
    client.Tick(time += kStep);
    ASSERT_EQ(client.State(), ClientState::SendingConnectionResponse);
    ASSERT_TRUE(StepUntil([&] { return client.State() <= ClientState::Disconnected; }, 40, false));
    EXPECT_EQ(client.State(), ClientState::ConnectionResponseTimedOut);
}

TEST_F(LoopbackTest, ConnectionTimesOutWhenTheServerFallsSilent) {
    StartServer();
    Client& client = AddClient(3);
    ASSERT_TRUE(StepUntil([&] { return AllConnected(); }));
    // From here the server is left out of the steps, so the client hears nothing more and its own
    // timeout has to end the connection.
    ASSERT_TRUE(StepUntil([&] { return client.State() <= ClientState::Disconnected; }, 40, false));
    EXPECT_EQ(client.State(), ClientState::ConnectionTimedOut);

    // The server, running again, reads what was queued and then times the
    // now silent client out too.
    int disconnects = 0;
    server->SetClientDisconnectedHandler([&](int) { ++disconnects; });
    // 25 updates make 1.25 s, enough for the 1 s timeout even when it is counted from the packets
    // read in the first update. The client is no longer ticked and adds none.
    for (int i = 0; i < 25; ++i)
        server->Update(time += kStep);
    EXPECT_EQ(disconnects, 1);
    EXPECT_EQ(server->ConnectedClientCount(), 0);
}

TEST_F(LoopbackTest, TokenExpiresWhenConnectingTakesLongerThanItsLifetime) {
    auto silent = Socket::Open(Loopback4());
    ASSERT_TRUE(silent);
    Client client;
    ConnectTokenParams params;
    params.protocolId = kProtocolId;
    params.createTimestamp = uint64_t(time);
    params.expireSeconds = 2;
    params.timeoutSeconds = -1;  // no timeouts: only the token's lifetime ends it
    params.serverAddresses.Add(silent->LocalAddress());
    ASSERT_TRUE(client.Connect(Token(params), false, time));
    double start = time;
    // Stops just before the 2 s lifetime is over, to show that the client is still asking until
    // then.
    while (time < start + 1.95)
        client.Tick(time += kStep);
    EXPECT_EQ(client.State(), ClientState::SendingConnectionRequest);
    // The clock jumps across the 2 s mark to 2.1 s, and this single tick has to notice the expiry.
    client.Tick(time = start + 2.1);
    EXPECT_EQ(client.State(), ClientState::ConnectTokenExpired);
}

// Needs no server and no fixture, because the refusal has to come from Connect itself.
TEST(ClientTokenTest, InvalidTokensAreRefusedBeforeAnyPacket) {
    Key key = Key::Random();
    ConnectTokenParams params;
    params.createTimestamp = 1000;
    params.serverAddresses.Add(*Address::Parse("127.0.0.1:40000"));
    auto good = GenerateConnectToken(params, key);
    ASSERT_TRUE(good);
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> spoil;
    };
    // Each entry damages one thing in an otherwise valid token, so a refusal can be traced to that
    // one check. The last sets the top byte of the eight that start at 21, which pushes the
    // creation time far past the expiry.
    const Case cases[] = {
        {"short", [](auto& t) { t.resize(100); }},
        {"long", [](auto& t) { t.push_back(0); }},
        {"version", [](auto& t) { t[11] = '3'; }},
        {"no addresses", [](auto& t) { t[1089] = 0; }},
        {"33 addresses", [](auto& t) { t[1089] = 33; }},
        {"address type 3", [](auto& t) { t[1093] = 3; }},
        {"created after expiry", [](auto& t) { t[21 + 7] = 0xFF; }},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that damage does not add up from one to the next.
        std::vector<uint8_t> token(good->begin(), good->end());
        c.spoil(token);
        Client client;
        std::vector<ClientState> states;
        client.SetStateChangedHandler([&](ClientState s) { states.push_back(s); });
        EXPECT_FALSE(client.Connect(token, false, 0)) << c.name;
        // The handler has to be called exactly once and from within Connect, since the client is
        // never ticked.
        EXPECT_THAT(states, ElementsAre(ClientState::InvalidConnectToken)) << c.name;
    }
}

// Requests the server must ignore without answering; the client hears nothing
// and times out.
TEST_F(LoopbackTest, ServerIgnoresRequestsItMustNotAnswer) {
    struct Case {
        const char* name;
        DropReason reason;
        // The token is made when its case runs, not with the table: the table is built before the
        // server starts, and time moves on with every case.
        std::function<std::array<uint8_t, kConnectTokenBytes>(LoopbackTest&)> token;
    };
    const Case cases[] = {
        {"other protocol", DropReason::WrongProtocol,
         [](LoopbackTest& t) {
             auto p = t.Params(1);
             p.protocolId = kProtocolId + 1;
             return t.Token(p);
         }},
        {"expired on the server's clock", DropReason::TokenExpired,
         [](LoopbackTest& t) {
             auto p = t.Params(1);
             // Dated 100 s back, the token is over by the server's clock. The client still goes on
             // asking until its request times out, so the refusal is left to the server.
             p.createTimestamp -= 100;
             return t.Token(p);
         }},
        {"sealed with another key", DropReason::Undecryptable,
         [](LoopbackTest& t) { return *GenerateConnectToken(t.Params(1), Key::Random()); }},
    };
    StartServer();
    for (const Case& c : cases) {
        // The counters run on across the cases, so each is compared with its value just before.
        uint64_t before = server->GetCounters().Dropped(c.reason);
        Client client;
        ASSERT_TRUE(client.Connect(c.token(*this), false, time)) << c.name;
        // At most 25 ticks, or 1.25 s, which is enough for the request to time out after 1 s.
        for (int i = 0; i < 25 && client.State() > ClientState::Disconnected; ++i) {
            client.Tick(time += kStep);
            server->Update(time);
        }
        EXPECT_EQ(client.State(), ClientState::ConnectionRequestTimedOut) << c.name;
        EXPECT_GT(server->GetCounters().Dropped(c.reason), before) << c.name;
    }
    // No client with an acceptable token takes part, so a single packet sent would mean that one
    // of the refused requests was answered.
    EXPECT_EQ(server->GetCounters().packetsSent, 0u);
}

TEST_F(LoopbackTest, ServerIgnoresTokensThatDoNotNameIt) {
    bind = Loopback4();
    StartServer(4, *Address::Parse("127.0.0.1:9"));  // tokens must name port 9
    auto& entry = clients.emplace_back(std::make_unique<Entry>());
    // The token names the address the server is really bound to, so the request does arrive; it is
    // refused because the server compares it with the public address it was given.
    ASSERT_TRUE(entry->client.Connect(Token(Params(1, {server->BoundAddress()})), false, time));
    StepUntil([&] { return entry->client.State() <= ClientState::Disconnected; }, 30);
    EXPECT_EQ(entry->client.State(), ClientState::ConnectionRequestTimedOut);
    EXPECT_GT(server->GetCounters().Dropped(DropReason::NotForThisServer), 0u);
}

TEST_F(LoopbackTest, TokenReusedFromASecondAddressIsRejected) {
    StartServer();
    auto token = Token(Params(77));
    Client first;
    Client thief;
    ASSERT_TRUE(first.Connect(token, false, time));
    ASSERT_TRUE(thief.Connect(token, false, time));
    // The order is set by hand: the first client's request has to be read before the second sends
    // its own, or the token would be bound to the wrong one.
    first.Tick(time);
    server->Update(time);  // the token is now bound to the first address
    thief.Tick(time);
    server->Update(time);
    EXPECT_EQ(server->GetCounters().Dropped(DropReason::TokenReused), 1u);
    for (int i = 0; i < 30; ++i) {
        time += kStep;
        first.Tick(time);
        thief.Tick(time);
        server->Update(time);
    }
    EXPECT_EQ(first.State(), ClientState::Connected);
    // The second client is not told of the refusal: it ends by timeout and not as denied.
    EXPECT_EQ(thief.State(), ClientState::ConnectionRequestTimedOut);
}

TEST_F(LoopbackTest, ClientReconnectsAfterDisconnecting) {
    StartServer();
    Client& client = AddClient(4);
    ASSERT_TRUE(StepUntil([&] { return AllConnected(); }));
    client.Disconnect();
    Step();
    // The same client object is used again with a new token, without being rebuilt.
    ASSERT_TRUE(client.Connect(Token(Params(4)), false, time));
    ASSERT_TRUE(StepUntil([&] { return AllConnected(); }));
    // One and not two: the slot of the earlier connection was given back.
    EXPECT_EQ(server->ConnectedClientCount(), 1);
}

TEST_F(LoopbackTest, AutomaticTickingConnectsOnItsOwn) {
    StartServer();
    Client client;
    // Atomic because a client that ticks by itself may call the handler from a thread other than
    // the test's.
    std::atomic<int> connectedEvents = 0;
    client.SetStateChangedHandler([&](ClientState s) {
        if (s == ClientState::Connected)
            ++connectedEvents;
    });
    auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(client.Connect(Token(Params(8)), true, time));
    // Waits on the real clock, with a limit of 2 s so that a failed handshake cannot hang the
    // test.
    while (client.State() != ClientState::Connected &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(2)) {
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
        // The client follows real time here, so the server's clock is moved along by the real time
        // elapsed since the start.
        server->Update(time + elapsed.count());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(client.State(), ClientState::Connected);
    EXPECT_EQ(connectedEvents, 1);
}

TEST_F(LoopbackTest, ConnectsOverIPv6) {
    auto any6 = Address::Parse("[::1]:0");
    ASSERT_TRUE(any6);
    // The probe socket is a temporary and is closed again at once; port 0 keeps it from taking a
    // port the server needs.
    if (!Socket::Open(*any6))
        GTEST_SKIP() << "no IPv6 loopback here";
    // Has to be set before StartServer, which opens the server's socket on this address.
    bind = *any6;
    StartServer();
    Client& client = AddClient(6);
    ASSERT_TRUE(StepUntil([&] { return AllConnected(); }));
    EXPECT_TRUE(client.Send(Bytes("v6")));
    Step();
    EXPECT_TRUE(server->ReceivePayload(int(client.ClientIndex())));
}

}  // namespace
}  // namespace vexor::netcode::loopback
