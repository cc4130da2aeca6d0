/*
 * Plays whole conversations between a GameServer and netcode clients over loopback UDP and checks
 * what each client ends up holding. In the GameServerLoopback tests nothing moves until Run steps
 * the shared clock, so a test queues its messages, calls Run, and then reads replies through All
 * and CountOf or the server's own state through QueryRoom and Counters. A join has to follow a
 * finished connection, and FullRoom does both for four clients and waits for the match to start.
 * The last test has no stepped clock: the server runs on its own thread and only the client is
 * stepped by hand.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "LoopbackFixture.h"

namespace vexor::server::game::testing {
namespace {

// FullRoom has already delivered the acks and the game start, so the first half only inspects
// them. The second half sends one input packet and looks for its effect in the world state another
// player receives.
TEST_F(GameServerLoopback, RealClientsJoinStartAndMove) {
    auto players = FullRoom("ROOM01");
    auto status = server->QueryRoom("ROOM01");
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->started);
    EXPECT_EQ(status->players, 4u);
    // SetUp created ROOM01 and ROOM02, and filling one must not add or remove a room.
    EXPECT_EQ(server->ListRooms().size(), 2u);

    // A set, so two players given the same number would leave fewer than four entries and fail the
    // comparison below.
    std::set<int> numbers;
    int vexorsSeen = 0;
    for (auto* p : players) {
        auto acks = p->All<UDPPackets::JoinMatchAck>(Endpoint::JoinMatch);
        ASSERT_EQ(acks.size(), 1u);
        EXPECT_TRUE(acks[0]->Success());
        EXPECT_EQ(acks[0]->RoomID()->str(), "ROOM01");
        numbers.insert(acks[0]->PlayerIndex());
        auto starts = p->All<UDPPackets::GameStart>(Endpoint::GameStart);
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_GT(starts[0]->TotalTasks(), 0);
        // A FlatBuffers vector that was not written reads back as null, so the pointer is tested
        // before its size.
        if (starts[0]->Vexors() && starts[0]->Vexors()->size() > 0)
            ++vexorsSeen;
    }
    EXPECT_EQ(numbers, (std::set<int>{1, 2, 3, 4}));
    EXPECT_EQ(vexorsSeen, 1) << "only the Vexor is told";

    auto* mover = players[0];
    uint8_t number = mover->All<UDPPackets::JoinMatchAck>(Endpoint::JoinMatch)[0]->PlayerIndex();
    flatbuffers::FlatBufferBuilder b;
    // Child tables have to be finished before the table that holds them is begun, so the two
    // vectors are built first and CreateInputState comes last.
    auto inputs =
        std::vector{UDPPackets::CreateVector2(b, 1, 0), UDPPackets::CreateVector2(b, 1, 0)};
    b.Finish(UDPPackets::CreateInputState(b, 0, b.CreateVector(inputs)));
    // Inputs go out unreliably, unlike the other messages here, which use Send's reliable default.
    mover->Send(Endpoint::InputState, b, false);
    Run(0.2);
    // Read from a different client than the mover, which shows that the movement reaches the other
    // players.
    auto worlds = players[1]->All<UDPPackets::WorldState>(Endpoint::WorldState);
    ASSERT_FALSE(worlds.empty());
    const UDPPackets::PlayerState* mine = nullptr;
    for (const auto* s : *worlds.back()->PlayerStates()) {
        if (s->PlayerIndex() == number)
            mine = s;
    }
    ASSERT_TRUE(mine);
    // One packet sent with id 0 carried two inputs, so the state that includes both reports 2.
    EXPECT_EQ(mine->PredictionID(), 2u);
    // Each input is worth 5/60, about 0.083, along x, so two of them put the player about 0.167
    // past its spawn point.
    EXPECT_NEAR(mine->X(), layout.SpawnPoint(number).x + 2 * 5.0 / 60, 1e-5);
}

// A client that loses everything for a while still gets every reliable
// message, in order, once it hears again: nothing is abandoned a lap later.
TEST_F(GameServerLoopback, SlowReaderMissesNoReliableMessage) {
    std::vector<TestClient*> talkers;
    for (int i = 0; i < 2; ++i) {  // three players in all: the room stays in its lobby
        talkers.push_back(&Connect("ROOM01", "talker" + std::to_string(i)));
        talkers.back()->Join("ROOM01");
    }
    auto& slow = Connect("ROOM01", "slow");
    slow.Join("ROOM01");
    // Run returns as soon as the ack is in. The slow client has to be seated before it goes deaf,
    // or it would miss its own join instead of the chat.
    Run(0.5, [&] { return slow.CountOf(Endpoint::JoinMatch) > 0; });
    ASSERT_EQ(slow.CountOf(Endpoint::JoinMatch), 1);

    slow.Deafen(true);
    // Two talkers with 20 lines each make the 40 messages expected below, sent over about a second
    // of stepped time.
    for (int round = 0; round < 20; ++round) {
        for (auto* t : talkers) {
            flatbuffers::FlatBufferBuilder b;
            b.Finish(UDPPackets::CreateChatMessageDirect(
                b, 0, ("line " + std::to_string(round)).c_str()));
            t->Send(Endpoint::ChatMessage, b);
        }
        Run(0.05);
    }
    // Proves that the server really had to hold messages back. Without this the test could pass
    // without ever reaching the case it is meant for.
    EXPECT_GT(server->Counters().messagesHeld, 0u);
    slow.Deafen(false);
    // Stops at the fortieth line. If one were lost, the three seconds would run out and the size
    // check would fail.
    Run(3, [&] { return slow.CountOf(Endpoint::ChatMessage) == 40; });
    auto lines = slow.All<UDPPackets::ChatMessage>(Endpoint::ChatMessage);
    ASSERT_EQ(lines.size(), 40u);
    EXPECT_EQ(lines.front()->Message()->str(), "line 0");
    EXPECT_EQ(lines.back()->Message()->str(), "line 19");
    EXPECT_EQ(slow.net.Counters().reliableSkipped, 0u);
}

// Over the network to the end: two kills, the end reaches everyone, the room
// closes after its grace period and every client is let go.
TEST_F(GameServerLoopback, MatchPlaysToItsEndAndTheRoomLetsEveryoneGo) {
    auto players = FullRoom("ROOM01");
    TestClient* vexor = nullptr;
    std::vector<uint8_t> agents;
    for (auto* p : players) {
        auto start = p->All<UDPPackets::GameStart>(Endpoint::GameStart).at(0);
        uint8_t number = p->All<UDPPackets::JoinMatchAck>(Endpoint::JoinMatch).at(0)->PlayerIndex();
        // The start message names Vexors only to the Vexor, so a non-empty list picks out that
        // client. For the others the player number is enough, as they are only ever victims.
        if (start->Vexors() && start->Vexors()->size() > 0) {
            vexor = p;
        } else {
            agents.push_back(number);
        }
    }
    ASSERT_TRUE(vexor);
    ASSERT_EQ(agents.size(), 3u);
    // Three Agents less two kills leaves one Agent against one Vexor, which ends the match. A
    // third kill is never needed.
    for (int kill = 0; kill < 2; ++kill) {
        Run(1.2);  // the kill cooldown
        flatbuffers::FlatBufferBuilder b;
        // KillPlayer carries the victim's player number, not an index into the players list.
        b.Finish(UDPPackets::CreateKillPlayer(b, agents[static_cast<std::size_t>(kill)]));
        vexor->Send(Endpoint::KillPlayer, b);
    }
    Run(0.3);
    for (auto* p : players) {
        // Everyone hears of both kills, the two victims included.
        EXPECT_EQ(p->CountOf(Endpoint::KillPlayerAck), 2);
        auto ends = p->All<UDPPackets::GameEnd>(Endpoint::GameEnd);
        ASSERT_EQ(ends.size(), 1u);
        // Raw wire values. MatchEndTest checks the same two-kill ending as Side::Vexors and
        // EndReason::TooManyDead.
        EXPECT_EQ(ends[0]->Winner(), 2);
        EXPECT_EQ(ends[0]->Reason(), 3);
    }
    // Waits for the last client to be let go, so a room that released only some of them would use
    // up the two seconds and fail below.
    Run(2, [&] {
        return std::none_of(players.begin(), players.end(), [](auto* p) { return p->Connected(); });
    });
    for (auto* p : players)
        EXPECT_FALSE(p->Connected());
    EXPECT_FALSE(server->QueryRoom("ROOM01")) << "closed rooms are gone";
    // Closing one room must leave the other one listed.
    EXPECT_TRUE(server->QueryRoom("ROOM02"));
}

// The host removes a guest. The guest must receive the KickUser message and then lose its
// connection, while the host keeps its place.
TEST_F(GameServerLoopback, KickedPlayerHearsItAndIsCutOff) {
    ASSERT_TRUE(server->CreateRoom({"PRIV01", TestProfile(), true, 9}));
    auto& host = Connect("PRIV01", "host");
    host.Join("PRIV01");
    // The host's join is answered before the guest even connects, so the order in which they enter
    // the room is fixed.
    Run(0.3, [&] { return host.CountOf(Endpoint::JoinMatch) > 0; });
    auto& guest = Connect("PRIV01", "guest");
    guest.Join("PRIV01");
    Run(0.3, [&] { return guest.CountOf(Endpoint::JoinMatch) > 0; });
    // Checked up front, because the rest of the test relies on this client being the host when it
    // sends the kick.
    ASSERT_TRUE(host.All<UDPPackets::JoinMatchAck>(Endpoint::JoinMatch).at(0)->IsHost());
    uint8_t number = guest.All<UDPPackets::JoinMatchAck>(Endpoint::JoinMatch).at(0)->PlayerIndex();

    flatbuffers::FlatBufferBuilder b;
    b.Finish(UDPPackets::CreateKickUser(b, number));
    host.Send(Endpoint::KickUser, b);
    // Waits for the disconnect and not for the message, so the count on the next line covers all
    // that the guest got before it was cut off.
    Run(2, [&] { return !guest.Connected(); });
    EXPECT_EQ(guest.CountOf(Endpoint::KickUser), 1) << "told before being cut off";
    EXPECT_FALSE(guest.Connected());
    EXPECT_TRUE(host.Connected());
    EXPECT_EQ(server->QueryRoom("PRIV01")->players, 1u);
}

// The token is made out for ROOM01 but the client asks for ROOM02. Both rooms exist, so the
// refusal comes from the mismatch and not from an unknown room.
TEST_F(GameServerLoopback, RefusedJoinIsAnsweredAndCutOff) {
    auto& lost = Connect("ROOM01", "lost");
    lost.Join("ROOM02");
    Run(0.5, [&] { return lost.CountOf(Endpoint::JoinMatch) > 0; });
    auto acks = lost.All<UDPPackets::JoinMatchAck>(Endpoint::JoinMatch);
    // A refusal still gets an ordinary ack, with Success false and a reason in Message, and the
    // connection closes after it.
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_FALSE(acks[0]->Success());
    EXPECT_EQ(acks[0]->Message()->str(), "unassigned-room");
    Run(2, [&] { return !lost.Connected(); });
    EXPECT_FALSE(lost.Connected());
    EXPECT_EQ(server->Counters().joinsRefused, 1u);
}

// A hostile client in one room is dropped for garbage, out-of-range values
// and floods alike, and the other room plays on untouched.
TEST_F(GameServerLoopback, HostileClientsAreDroppedAndTheOtherRoomRunsOn) {
    auto calm = FullRoom("ROOM02");
    ASSERT_TRUE(server->QueryRoom("ROOM02")->started);

    // The name serves as the client's display name and as the label on each failed check.
    struct Attack {
        const char* name;
        std::function<void(TestClient&)> send;
    };
    const Attack attacks[] = {
        {"garbage payloads",
         [](TestClient& c) {
             // The first byte runs from 0 to 19 while the rest stays the same, so the payloads do
             // not all open alike. SendPayload takes these raw bytes in place of a built message.
             std::vector<uint8_t> junk(300, 0xA5);
             for (int i = 0; i < 20; ++i) {
                 junk[0] = static_cast<uint8_t>(i);
                 c.net.SendPayload(junk);
             }
         }},
        {"colour out of range",
         [](TestClient& c) {
             // A well-formed message whose single value is out of range, so it is the value that
             // must be refused and not the encoding.
             flatbuffers::FlatBufferBuilder b;
             b.Finish(UDPPackets::CreatePlayerCustomize(b, 200));
             c.Send(Endpoint::PlayerCustomize, b);
         }},
        {"a flood of chat",
         [](TestClient& c) {
             // All 200 messages are queued without a step in between, so no time passes on the
             // shared clock during the flood.
             for (int i = 0; i < 200; ++i) {
                 flatbuffers::FlatBufferBuilder b;
                 b.Finish(UDPPackets::CreateChatMessageDirect(b, 1, "spam"));
                 c.Send(Endpoint::ChatMessage, b);
             }
         }},
    };
    // Datagrams that are not netcode.io at all never reach the game.
    int raw = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(raw, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(server->Address().Port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The longest datagram below is 1 + 199 * 5 = 996 bytes, so the 1078 here cover every length
    // sent.
    std::vector<uint8_t> noise(1078);
    for (int i = 0; i < 200; ++i) {
        // The address difference is the byte's index. Datagram 1 has 31 + 2 * 7 = 45 at index 2,
        // and the sum wraps at 256, so both the content and the length vary.
        for (auto& byte : noise)
            byte = static_cast<uint8_t>(i * 31 + (&byte - noise.data()) * 7);
        sendto(raw, noise.data(), static_cast<std::size_t>(1 + i * 5), 0,
               reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    close(raw);
    // The noise is already sent, but the server reads nothing until Run steps it, so this count is
    // still the one from before.
    auto worldsBeforeNoise = calm[0]->CountOf(Endpoint::WorldState);
    Run(0.5);
    // More than 10 new world states in half a second means that the match kept running while the
    // noise was being read.
    EXPECT_GT(calm[0]->CountOf(Endpoint::WorldState), worldsBeforeNoise + 10);
    for (auto* c : calm)
        EXPECT_TRUE(c->Connected());

    // The expected total for the whole test. It rises by one per attack, to 3 at the end, and the
    // noise above must not have added to it.
    uint64_t dropped = 0;
    for (const auto& attack : attacks) {
        // Each attack gets a new client, alone in ROOM01, since the one before it has been dropped
        // by then.
        auto& hostile = Connect("ROOM01", attack.name);
        hostile.Join("ROOM01");
        Run(0.3, [&] { return hostile.CountOf(Endpoint::JoinMatch) > 0; });
        ASSERT_EQ(hostile.CountOf(Endpoint::JoinMatch), 1) << attack.name;
        auto worldsBefore = calm[0]->CountOf(Endpoint::WorldState);
        attack.send(hostile);
        Run(1, [&] { return !hostile.Connected(); });
        EXPECT_FALSE(hostile.Connected()) << attack.name;
        // Steps on after the drop, so the calm room has time for its ten world states even when
        // the hostile client was cut off at once.
        Run(0.5);
        EXPECT_EQ(server->Counters().clientsDropped, ++dropped) << attack.name;
        // The room outlives its only player: it is still found, with nobody in it.
        EXPECT_EQ(server->QueryRoom("ROOM01")->players, 0u) << attack.name;
        EXPECT_GT(calm[0]->CountOf(Endpoint::WorldState), worldsBefore + 10) << attack.name;
        for (auto* c : calm)
            EXPECT_TRUE(c->Connected()) << attack.name;
    }
    EXPECT_EQ(server->QueryRoom("ROOM02")->state, RoomState::Playing);
    EXPECT_EQ(server->QueryRoom("ROOM02")->players, 4u);
}

// A player inside a running match turns hostile: garbage segments,
// numbers outside the map and catalogue, and floods of requests and inputs.
// It is dropped (a flood of inputs is only trimmed), its room plays on for
// the others, and the match next door keeps its world-state rate.
TEST_F(GameServerLoopback, AHostilePlayerInARunningMatchLeavesTheOtherMatchesAtTheirRate) {
    auto calm = FullRoom("ROOM02");
    ASSERT_TRUE(server->QueryRoom("ROOM02")->started);
    // Measuring also moves the clock. Messages queued before the call are handled during it, so
    // the rate covers the time in which the server deals with them.
    auto worldRate = [&](double seconds) {
        const auto before = calm[0]->CountOf(Endpoint::WorldState);
        Run(seconds);
        return (calm[0]->CountOf(Endpoint::WorldState) - before) / seconds;
    };
    const double baseline = worldRate(1);
    // Keeps the later comparison meaningful, since 90 percent of a rate near zero would prove
    // nothing.
    ASSERT_GT(baseline, 10);

    // Turns a function that fills a builder and returns its endpoint into an attack that sends one
    // message.
    auto message = [](auto build) {
        // The builder function is captured by value because the returned lambda outlives this
        // call.
        return [build](TestClient& c) {
            flatbuffers::FlatBufferBuilder b;
            // Send takes the builder by reference, so the buffer is finished by the time Send
            // reads it, whichever argument is evaluated first.
            c.Send(build(b), b);
        };
    };
    struct Attack {
        const char* name;
        std::function<void(TestClient&)> send;
        // Whether the server is expected to cut this client off. Only the flood of inputs leaves
        // it connected.
        bool dropped;
    };
    const Attack attacks[] = {
        {"garbage segments",
         [](TestClient& c) {
             std::vector<uint8_t> junk(900, 0x5A);
             for (int i = 0; i < 50; ++i) {
                 // The changes add up from one payload to the next: the third one starts with 0,
                 // 1, 2 and goes on with the filler byte.
                 junk[i % junk.size()] = static_cast<uint8_t>(i);
                 c.net.SendPayload(junk);
             }
         },
         true},
        {"a victim past the slots", message([](auto& b) {
             b.Finish(UDPPackets::CreateKillPlayer(b, 250));
             return Endpoint::KillPlayer;
         }),
         true},
        {"a vent that does not exist", message([](auto& b) {
             b.Finish(UDPPackets::CreateEnterVent(b, 255));
             return Endpoint::EnterVent;
         }),
         true},
        {"a negative task row", message([](auto& b) {
             // The field is signed, so a row below zero can arrive and has to be refused just like
             // one that is too large.
             b.Finish(UDPPackets::CreateTaskStart(b, -128));
             return Endpoint::TaskStart;
         }),
         true},
        {"a flood of votes",
         [](TestClient& c) {
             for (int i = 0; i < 300; ++i) {
                 flatbuffers::FlatBufferBuilder b;
                 b.Finish(UDPPackets::CreateRegisterVote(b, 1, -1));
                 c.Send(Endpoint::RegisterVote, b);
             }
         },
         true},
        {"a flood of inputs",
         [](TestClient& c) {
             // The ids rise by one, so no input repeats an earlier one, and what gets trimmed is
             // trimmed for its amount.
             for (uint32_t id = 0; id < 3000; ++id) {
                 flatbuffers::FlatBufferBuilder b;
                 auto inputs = std::vector{UDPPackets::CreateVector2(b, 0, 1)};
                 b.Finish(UDPPackets::CreateInputState(b, id, b.CreateVector(inputs)));
                 c.Send(Endpoint::InputState, b, false);
             }
         },
         false},
    };
    // Six attacks use ROOM03 to ROOM08. With ROOM02 that makes at most 4 + 6 * 4 = 28 clients,
    // within the fixture's maxClients of 32.
    int room = 3;
    for (const auto& attack : attacks) {
        const auto id = "ROOM0" + std::to_string(room);
        // The increment comes after the id was built, so this room and its id use the same number
        // and the next round gets the next one.
        ASSERT_TRUE(server->CreateRoom({id, TestProfile(), false, static_cast<uint64_t>(room++)}));
        auto players = FullRoom(id);
        ASSERT_TRUE(server->QueryRoom(id)->started) << attack.name;
        // An Agent: the Vexor's departure would end the match for everyone.
        auto agent = std::find_if(players.begin(), players.end(), [](TestClient* p) {
            auto starts = p->All<UDPPackets::GameStart>(Endpoint::GameStart);
            // A missing list and an empty one both mean that this client was not told of any
            // Vexor.
            return starts.size() == 1 && (!starts[0]->Vexors() || starts[0]->Vexors()->size() == 0);
        });
        ASSERT_NE(agent, players.end()) << attack.name;
        // Bound before the erase, which invalidates the iterator. The client itself belongs to the
        // fixture and lives on.
        auto& hostile = **agent;
        players.erase(agent);
        // Taken anew for each attack, as the total does not rise after the one that is only
        // trimmed.
        const auto dropped = server->Counters().clientsDropped;
        attack.send(hostile);
        // This is where the server first sees the attack.
        const double during = worldRate(1);
        EXPECT_EQ(!hostile.Connected(), attack.dropped) << attack.name;
        EXPECT_EQ(server->Counters().clientsDropped, dropped + (attack.dropped ? 1 : 0))
            << attack.name;
        // With a baseline of 20 per second, the calm room would need at least 18 during the
        // attack.
        EXPECT_GE(during, baseline * 0.9) << attack.name;
        for (auto* c : calm)
            EXPECT_TRUE(c->Connected()) << attack.name;
        for (auto* other : players)
            EXPECT_TRUE(other->Connected()) << attack.name;
        const auto status = server->QueryRoom(id);
        ASSERT_TRUE(status) << attack.name;
        // The room goes on with three players after a drop, or with all four when the inputs were
        // merely trimmed.
        EXPECT_EQ(status->players, attack.dropped ? 3u : 4u) << attack.name;
    }
    EXPECT_EQ(server->QueryRoom("ROOM02")->state, RoomState::Playing);
}

// A client catching up after a stall sends a burst of inputs: the excess is
// dropped, and the client stays in its game.
TEST_F(GameServerLoopback, AnInputBurstIsTrimmedNotPunished) {
    auto players = FullRoom("ROOM02");
    ASSERT_TRUE(server->QueryRoom("ROOM02")->started);
    auto* mover = players[0];
    // All 400 inputs are sent within a single moment of the shared clock, as after a stall.
    for (uint32_t id = 0; id < 400; ++id) {
        flatbuffers::FlatBufferBuilder b;
        auto inputs = std::vector{UDPPackets::CreateVector2(b, 1, 0)};
        b.Finish(UDPPackets::CreateInputState(b, id, b.CreateVector(inputs)));
        mover->Send(Endpoint::InputState, b, false);
    }
    Run(1);
    EXPECT_TRUE(mover->Connected());
    // Shows that the burst did exceed what the server takes. The checks around it show that this
    // cost the client nothing else.
    EXPECT_GT(server->Counters().inputsDropped, 0u);
    EXPECT_EQ(server->Counters().clientsDropped, 0u);
    EXPECT_EQ(server->QueryRoom("ROOM02")->players, 4u);
}

// The server on its own thread with the real clock answers a real client.
TEST(GameServerThread, AnswersAJoinOnItsOwnClock) {
    Catalogue catalogue = TestCatalogue();
    StationLayout layout = TestLayout();
    GameServer server(catalogue, layout, [] { return std::make_unique<OpenFloor>(); });
    GameServerConfig config;
    // Port 0 lets the system choose a free port. The token below gets the real one from
    // PublicAddress.
    config.bind = *netcode::Address::Parse("127.0.0.1:0");
    config.protocolId = kProtocolId;
    config.privateKey = netcode::Key::Random();
    // The server, the token and the client all start from this one reading of the clock.
    double start = GameServer::UnixNow();
    ASSERT_TRUE(server.Start(config, start));
    ASSERT_TRUE(server.CreateRoom({"ROOM01", TestProfile(), true, 1}));
    // From here on the server updates itself, so the loop below steps only the client.
    server.StartThread();

    netcode::ConnectTokenParams params;
    params.protocolId = kProtocolId;
    params.createTimestamp = static_cast<uint64_t>(start);
    params.expireSeconds = 60;
    params.timeoutSeconds = 5;
    params.clientId = 77;
    params.serverAddresses.Add(server.PublicAddress());
    params.userData = *ConnectUserData{"u", "solo", "ROOM01"}.Encode();
    TestClient client;
    // The token has to be made with the key given to the server, or the server could not decrypt
    // it.
    ASSERT_TRUE(client.Connect(*netcode::GenerateConnectToken(params, config.privateKey), start));
    bool joined = false;
    // Up to 400 rounds with 5 ms of sleep each, so about two seconds before the test gives up.
    for (int i = 0; i < 400 && !client.CountOf(Endpoint::JoinMatch); ++i) {
        client.net.Step(GameServer::UnixNow());
        // Join is sent once, on the first round that finds the client connected. Without the flag
        // it would go out again in each round until the ack arrived.
        if (client.Connected() && !joined) {
            client.Join("ROOM01");
            joined = true;
        }
        if (i % 20 == 0)
            client.net.ReplayBuffer();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    auto acks = client.All<UDPPackets::JoinMatchAck>(Endpoint::JoinMatch);
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_TRUE(acks[0]->IsHost());
    // Asked from the test's thread while the server's thread is still running.
    EXPECT_EQ(server.QueryRoom("ROOM01")->players, 1u);
    server.Stop();
    EXPECT_FALSE(server.Running());
}

}  // namespace
}  // namespace vexor::server::game::testing
