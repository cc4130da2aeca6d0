/*
 * Runs the matchmaker against two real game servers on loopback sockets, under a clock that the
 * tests move themselves. A request returns an assignment with a room id and a connect token, or an
 * error code; Join feeds the token to a client connection, and the servers are then asked what
 * became of the room. Matchmaker and servers must share the protocol id and the private key, or
 * the tokens would not open. The tests cover room sharing, token contents, refusals, caps and the
 * closing of rooms.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

#include "content/StationContent.h"
#include "net/channel/GameConnection.h"
#include "netcode/ConnectToken.h"
#include "server/game/Catalogue.h"
#include "server/game/ConnectUserData.h"
#include "server/game/OpenFloor.h"
#include "server/game/StationLayout.h"
#include "server/matchmaker/Matchmaker.h"

namespace vexor::server::matchmaker {
namespace {

constexpr uint64_t kProtocolId = 0x1234;
// The fixture's clock begins here and moves on only in Step, so room and token times do not wait
// for real seconds.
constexpr double kStart = 1'800'000'000.0;
constexpr double kStep = 1.0 / 60;
constexpr const char* kAddress = "192.0.2.7";

struct Content {
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow.
    Content() {
        auto root = content::FindDataRoot();
        EXPECT_TRUE(root);
        auto loaded = content::StationContent::Load(*root);
        EXPECT_TRUE(loaded) << loaded.error().message;
        auto& c = loaded.value();
        catalogue = game::Catalogue::FromContent(c.tasks, c.sabotages, c.hats, 8);
        layout = game::StationLayout::FromMap(c.map);
    }
    game::Catalogue catalogue;
    game::StationLayout layout;
};

// A game connection that only joins its room.
struct Player {
    // Incoming messages are dropped; the tests read the outcome from the server's room status
    // instead.
    net::game::GameConnection connection{{}, [](const net::game::ReceivedMessage&) {}};
};

class MatchmakerTest : public ::testing::Test {
  protected:
    MatchmakerTest() {
        for (auto& server : servers) {
            server = std::make_unique<game::GameServer>(content.catalogue, content.layout, [] {
                return std::make_unique<game::OpenFloor>();
            });
            game::GameServerConfig config;
            // Port 0 lets the system pick a free port, so the two servers cannot collide. The real
            // address is known only after the start.
            config.bind = *netcode::Address::Parse("127.0.0.1:0");
            config.protocolId = kProtocolId;
            config.privateKey = key;
            EXPECT_TRUE(server->Start(config, now));
        }
    }

    // With no servers given, both are used. Tests pass a single one when they need to know where a
    // room will be.
    Matchmaker Make(std::vector<game::GameServer*> on = {},
                    const std::function<void(MatchmakerConfig&)>& adjust = {}) {
        MatchmakerConfig config;
        config.protocolId = kProtocolId;
        config.privateKey = key;
        config.publicProfile = game::RoomProfile::Fast();
        config.privateProfile = game::RoomProfile::Fast();
        config.seed = 99;
        // Room caps get a test of their own.
        config.maxLobbiesPerAccount = 1000;
        config.maxLobbiesPerAddress = 1000;
        // Runs after the defaults are set, so a test can override every one of them, the key and
        // the caps included.
        if (adjust)
            adjust(config);
        if (on.empty())
            on = {servers[0].get(), servers[1].get()};
        return Matchmaker(config, on);
    }

    // Connects a player with the assignment's token and joins its room.
    void Join(const Assignment& seat) {
        // The player is kept in the list because Step drives only the connections found there; it
        // stays connected until the fixture is destroyed.
        auto& p = *players.emplace_back(std::make_unique<Player>());
        ASSERT_TRUE(p.connection.Connect(seat.connectToken, now));
        // Gives the handshake at most 60 steps, one second of test time.
        for (int i = 0; i < 60 && !p.connection.Connected(); ++i)
            Step();
        ASSERT_TRUE(p.connection.Connected());
        flatbuffers::FlatBufferBuilder b;
        b.Finish(UDPPackets::CreateJoinMatchDirect(b, seat.roomId.c_str()));
        p.connection.Send(protocol::GameUDPEndpoints::JoinMatch,
                          {b.GetBufferPointer(), b.GetSize()}, true);
        // Twelve steps, 0.2 seconds, let the join reach the server and be handled, so that callers
        // can query the room right away.
        for (int i = 0; i < 12; ++i)
            Step();
    }
    void Step() {
        now += kStep;
        // Clients go before servers, so a packet sent in this step can already be read by the
        // server in the same step.
        for (auto& p : players)
            p->connection.Step(now);
        for (auto& s : servers)
            s->Update(now);
    }
    void Run(double seconds) {
        for (double t = 0; t < seconds; t += kStep)
            Step();
    }

    // Members are destroyed in reverse order: players and servers go before the content that the
    // servers were built from.
    Content content;
    netcode::Key key = netcode::Key::Random();
    double now = kStart;
    std::unique_ptr<game::GameServer> servers[2];
    std::vector<std::unique_ptr<Player>> players;
};

TEST_F(MatchmakerTest, PublicRequestsShareARoomOnlyWithTheSameLanguageAndVexorCount) {
    auto mm = Make();
    // The request holds the Vexor count, the private flag and the language, in that order.
    auto first = mm.NewGame({"u1", "Ann", kAddress}, {1, false, 2}, now);
    ASSERT_TRUE(first.assignment);
    struct Case {
        const char* what;
        NewGameRequest request;
        bool same;
    };
    const Case cases[] = {
        {"same filter", {1, false, 2}, true},
        {"another language", {1, false, 4}, false},
        {"two Vexors", {2, false, 2}, false},
        {"a private room", {1, true, 2}, false},
        {"zero Vexors counts as one", {0, false, 2}, true},
    };
    for (const auto& c : cases) {
        auto r = mm.NewGame({"u2", "Bob", kAddress}, c.request, now);
        ASSERT_TRUE(r.assignment) << c.what;
        EXPECT_EQ(r.assignment->roomId == first.assignment->roomId, c.same) << c.what;
    }
    // The first request, the other language and the two Vexors each opened a public room; the
    // remaining public requests joined the first one.
    EXPECT_EQ(mm.Counters().publicRoomsCreated, 3u);
    EXPECT_EQ(mm.Counters().privateRoomsCreated, 1u);
    // The matchmaker may have placed the room on either server, so the second is asked when the
    // first does not know it.
    auto status = servers[0]->QueryRoom(first.assignment->roomId);
    if (!status)
        status = servers[1]->QueryRoom(first.assignment->roomId);
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->isPrivate);
    EXPECT_EQ(status->settings.MaxPlayers, 10);
    EXPECT_EQ(status->settings.MinPlayers, 4);
    EXPECT_EQ(status->settings.NumVexors, 1);
}

// Rooms deal the Vexors they were asked for; two need a fifth player.
TEST_F(MatchmakerTest, TwoVexorRoomsWaitForFivePlayers) {
    auto mm = Make();
    for (bool isPrivate : {false, true}) {
        auto seat = mm.NewGame({"u1", "Ann", kAddress}, {2, isPrivate, 2}, now);
        ASSERT_TRUE(seat.assignment);
        auto status = servers[0]->QueryRoom(seat.assignment->roomId);
        if (!status)
            status = servers[1]->QueryRoom(seat.assignment->roomId);
        ASSERT_TRUE(status);
        EXPECT_EQ(status->settings.NumVexors, 2) << (isPrivate ? "private" : "public");
        EXPECT_EQ(status->settings.MinPlayers, 5) << (isPrivate ? "private" : "public");
    }
}

TEST_F(MatchmakerTest, RoomsAreSpreadOverServersWithDistinctReadableIds) {
    auto mm = Make();
    std::set<std::string> ids;
    // Private requests never share a room, so 40 requests must make 40 rooms, 20 on each server.
    for (int i = 0; i < 40; ++i) {
        auto r = mm.NewGame({"u", "n", kAddress}, {1, true, 2}, now);
        ASSERT_TRUE(r.assignment);
        const auto& id = r.assignment->roomId;
        ASSERT_EQ(id.size(), RoomCode::kLength);
        for (char c : id)
            EXPECT_NE(RoomCode::kAlphabet.find(c), std::string_view::npos) << id;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 40u);
    EXPECT_EQ(servers[0]->RoomCount(), 20u);
    EXPECT_EQ(servers[1]->RoomCount(), 20u);
}

TEST_F(MatchmakerTest, TokenNamesTheRoomsServerAndCarriesTheUser) {
    // With a single server there is no doubt about which address the token must name.
    auto mm = Make({servers[1].get()});
    auto a = mm.NewGame({"user-a", "Ann", kAddress}, {1, false, 2}, now);
    auto b = mm.NewGame({"user-b", "Bob", kAddress}, {1, false, 2}, now);
    ASSERT_TRUE(a.assignment && b.assignment);
    EXPECT_EQ(a.assignment->serverTime, static_cast<uint64_t>(now));

    auto token = netcode::ConnectToken::Read(a.assignment->connectToken);
    ASSERT_TRUE(token);
    EXPECT_EQ(token->protocolId, kProtocolId);
    EXPECT_EQ(token->expireTimestamp - token->createTimestamp, 60u);
    EXPECT_EQ(token->timeoutSeconds, 10);
    ASSERT_EQ(token->serverAddresses.Size(), 1u);
    EXPECT_EQ(token->serverAddresses.Items()[0], servers[1]->PublicAddress());

    // Open unseals the private part in place, so Read has to follow it on the same copy. The
    // protocol id, expiry and nonce must be those of the token, or the seal does not open.
    auto open = [&](const Assignment& seat) {
        auto t = *netcode::ConnectToken::Read(seat.connectToken);
        EXPECT_TRUE(netcode::PrivateConnectToken::Open(t.sealedPrivate, t.protocolId,
                                                       t.expireTimestamp, t.nonce, key));
        return *netcode::PrivateConnectToken::Read(t.sealedPrivate);
    };
    auto pa = open(*a.assignment);
    auto pb = open(*b.assignment);
    // Both users share one room, yet each token has a client id of its own.
    EXPECT_NE(pa.clientId, pb.clientId);
    auto user = game::ConnectUserData::Decode(pa.userData);
    ASSERT_TRUE(user);
    EXPECT_EQ(*user, (game::ConnectUserData{"user-a", "Ann", a.assignment->roomId}));
}

TEST_F(MatchmakerTest, FindRoomAnswersEveryRefusalCode) {
    auto mm = Make();
    auto host = mm.NewGame({"h", "Host", kAddress}, {1, true, 2}, now);
    ASSERT_TRUE(host.assignment);
    const auto code = host.assignment->roomId;

    EXPECT_EQ(mm.FindRoom({"x", "X", kAddress}, "ZZZZZZ", now).error, FindRoomError::UnknownRoom);
    // A typed code may carry blanks and lower case.
    std::string typed = " " + code + " ";
    for (auto& c : typed)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto found = mm.FindRoom({"x", "X", kAddress}, typed, now);
    ASSERT_TRUE(found.assignment);
    EXPECT_EQ(found.assignment->roomId, code);

    // Ten seats are handed out before anyone connects: the eleventh is refused.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(mm.FindRoom({"p", "P", kAddress}, code, now).assignment) << i;
    // The host, the typed code and the eight requests above make ten, the room's MaxPlayers. The
    // eight came from one account, so seats are counted per request and not per account.
    EXPECT_EQ(mm.FindRoom({"late", "L", kAddress}, code, now).error, FindRoomError::RoomFull);
    // Unused seats are given back once their tokens could no longer connect.
    EXPECT_TRUE(mm.FindRoom({"later", "L", kAddress}, code, now + 20).assignment);

    // With no running server left, a new room has nowhere to go.
    servers[0]->Stop();
    servers[1]->Stop();
    EXPECT_EQ(mm.NewGame({"u", "U", kAddress}, {1, false, 2}, now).error,
              FindRoomError::ServerFault);
}

TEST_F(MatchmakerTest, StartedAndClosedRoomsAreRefused) {
    auto mm = Make({servers[0].get()});
    std::string room;
    // Four requests with the same filter fall into one room, and four players are enough to start
    // its countdown. The player count below would be lower if they had been split up.
    for (int i = 0; i < 4; ++i) {
        auto seat = mm.NewGame({"u" + std::to_string(i), "P" + std::to_string(i), kAddress},
                               {1, false, 2}, now);
        ASSERT_TRUE(seat.assignment);
        room = seat.assignment->roomId;
        Join(*seat.assignment);
    }
    EXPECT_EQ(servers[0]->QueryRoom(room)->players, 4u);
    Run(3);  // the fast countdown runs out
    ASSERT_TRUE(servers[0]->QueryRoom(room)->started);
    EXPECT_EQ(mm.FindRoom({"x", "X", kAddress}, room, now).error, FindRoomError::RoomStarted);
    // Public requests no longer land in it.
    auto other = mm.NewGame({"y", "Y", kAddress}, {1, false, 2}, now);
    ASSERT_TRUE(other.assignment);
    EXPECT_NE(other.assignment->roomId, room);

    // A room nobody joins closes; its code is then unknown.
    auto idle = mm.NewGame({"z", "Z", kAddress}, {1, true, 2}, now);
    ASSERT_TRUE(idle.assignment);
    // One second more than the time an empty room is kept.
    Run(game::RoomProfile::Fast().timings.emptyRoomSeconds + 1);
    EXPECT_EQ(mm.FindRoom({"x", "X", kAddress}, idle.assignment->roomId, now).error,
              FindRoomError::UnknownRoom);
}

// A flood of room requests stops at the caps (lobbies per account and per
// address, rooms in all), each refusal the server-fault code; a request that
// finds a seat needs no new room. Rooms nobody joins close, and the caps
// make room again.
TEST_F(MatchmakerTest, RoomFloodsStopAtTheCapsAndTheRoomsDrainAfter) {
    // The caps are small enough for each to be reached alone: 2 lobbies per account, 5 per
    // address, 8 rooms in all.
    auto mm = Make({}, [](MatchmakerConfig& c) {
        c.maxRooms = 8;
        c.maxLobbiesPerAccount = 2;
        c.maxLobbiesPerAddress = 5;
        c.pruneSeconds = 1;
    });
    auto ask = [&](const std::string& user, const std::string& address,
                   NewGameRequest request = {1, true, 2}) {
        return mm.NewGame({user, "N", address}, request, now);
    };
    auto rooms = [&] { return servers[0]->RoomCount() + servers[1]->RoomCount(); };
    EXPECT_TRUE(ask("a", "10.0.0.1").assignment);
    // Another language opens a second lobby for the same account, which fills its cap of two.
    EXPECT_TRUE(ask("a", "10.0.0.1", {1, false, 7}).assignment);
    const auto third = ask("a", "10.0.0.1");
    EXPECT_FALSE(third.assignment) << "two lobbies per account";
    EXPECT_EQ(third.error, FindRoomError::ServerFault);
    // The filter matches the account's own public lobby, so the request takes a seat there and no
    // cap applies.
    EXPECT_TRUE(ask("a", "10.0.0.1", {1, false, 7}).assignment) << "a seat in an open room";
    // Three more accounts bring the address to five lobbies, the two of the first account
    // included.
    for (const char* user : {"b", "c", "d"})
        EXPECT_TRUE(ask(user, "10.0.0.1").assignment) << user;
    EXPECT_FALSE(ask("e", "10.0.0.1").assignment) << "five lobbies per address";
    // Fresh accounts on fresh addresses touch neither of the lobby caps; they raise the total from
    // 5 to 8 rooms.
    for (const char* address : {"10.0.0.2", "10.0.0.3", "10.0.0.4"})
        EXPECT_TRUE(ask(address, address).assignment) << address;
    EXPECT_FALSE(ask("f", "10.0.0.5").assignment) << "eight rooms in all";
    for (int i = 0; i < 200; ++i) {
        const auto n = std::to_string(i);
        // Each request has its own account, address and language, so no open room can seat it and
        // only the cap on all rooms can refuse it.
        EXPECT_FALSE(ask("flood" + n, "198.51.100." + n, {1, false, 100 + i}).assignment);
    }
    EXPECT_EQ(rooms(), 8u);
    // The third lobby, the sixth on the address and the ninth room make 3 refusals, and the flood
    // adds 200.
    EXPECT_EQ(mm.Counters().overCap, 203u);
    EXPECT_EQ(mm.Counters().faults, 0u) << "a cap is no fault";

    // Run moves only the servers. The matchmaker learns the new time from the next request, by
    // which point more than pruneSeconds has passed.
    Run(game::RoomProfile::Fast().timings.emptyRoomSeconds + 2);
    EXPECT_EQ(rooms(), 0u);
    EXPECT_TRUE(ask("f", "10.0.0.5").assignment);
    EXPECT_TRUE(ask("a", "10.0.0.1").assignment) << "closed rooms leave the counts";
    EXPECT_EQ(mm.RoomCount(), 2u);
}

// A lobby that starts its match no longer counts against its maker.
TEST_F(MatchmakerTest, AStartedRoomLeavesItsMakersLobbyCount) {
    auto mm = Make({servers[0].get()}, [](MatchmakerConfig& c) {
        c.maxLobbiesPerAccount = 1;
        c.pruneSeconds = 1;
    });
    auto seat = mm.NewGame({"maker", "M", kAddress}, {1, false, 2}, now);
    ASSERT_TRUE(seat.assignment);
    Join(*seat.assignment);
    // The cap is one and the maker's lobby is still open. The request is private, so it cannot be
    // met with a seat in that lobby.
    EXPECT_FALSE(mm.NewGame({"maker", "M", kAddress}, {1, true, 2}, now).assignment);
    // Three more players bring the room to the four it needs to start.
    for (int i = 0; i < 3; ++i) {
        auto other =
            mm.FindRoom({"p" + std::to_string(i), "P", kAddress}, seat.assignment->roomId, now);
        ASSERT_TRUE(other.assignment);
        Join(*other.assignment);
    }
    Run(3);
    ASSERT_TRUE(servers[0]->QueryRoom(seat.assignment->roomId)->started);
    EXPECT_TRUE(mm.NewGame({"maker", "M", kAddress}, {1, true, 2}, now).assignment);
}

}  // namespace
}  // namespace vexor::server::matchmaker
