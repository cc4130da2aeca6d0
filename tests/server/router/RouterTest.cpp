/*
 * Drives a router over real WebSocket connections on loopback, with a matchmaker and a game server
 * behind it. A message is a packet that names a service and an endpoint and may carry a payload;
 * Pack builds it, and Client stores those that arrive as envelopes. A test starts the router,
 * connects and joins clients, sends requests, and then runs the network loop and the router in
 * turn until the answer is there. Sockets move in real time, while timeouts, rations and
 * heartbeats follow the fixture's clock, which stands still unless a test moves it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "content/StationContent.h"
#include "engine/websocket/WebSocket.h"
#include "netcode/ConnectToken.h"
#include "schema/router_generated.h"
#include "server/game/OpenFloor.h"
#include "server/matchmaker/Matchmaker.h"
#include "server/router/Router.h"

namespace vexor::server::router {
namespace {

constexpr double kStart = 1'800'000'000.0;

struct Envelope {
    std::string service;
    std::string endpoint;
    std::vector<uint8_t> payload;

    // Returns null when the payload does not verify as this table. Otherwise the pointer reads
    // straight from payload and is good only as long as those bytes are.
    template <typename Table>
    const Table* As() const {
        flatbuffers::Verifier v(payload.data(), payload.size());
        return v.VerifyBuffer<Table>(nullptr) ? flatbuffers::GetRoot<Table>(payload.data())
                                              : nullptr;
    }
};

// The strings and the payload vector must be finished before CreatePacket begins its table, since
// a FlatBufferBuilder cannot nest them. Without a payload the offset stays null and the packet has
// no such field. A payload builder must already be finished.
std::vector<uint8_t> Pack(std::string_view service, std::string_view endpoint,
                          const flatbuffers::FlatBufferBuilder* payload = nullptr) {
    flatbuffers::FlatBufferBuilder b;
    auto s = b.CreateString(service.data(), service.size());
    auto e = b.CreateString(endpoint.data(), endpoint.size());
    flatbuffers::Offset<flatbuffers::Vector<uint8_t>> p;
    if (payload)
        p = b.CreateVector(payload->GetBufferPointer(), payload->GetSize());
    b.Finish(Packets::CreatePacket(b, s, e, p));
    return {b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize()};
}

// A client socket that keeps every envelope it receives.
class Client {
  public:
    // The callbacks hold this, so a Client must not be moved or copied; the fixture keeps each one
    // behind a unique_ptr. The constructor only starts the connection: open turns true later, when
    // the loop runs.
    Client(engine::NetworkLoop& loop, uint16_t port) {
        engine::WebSocket::Callbacks cb;
        cb.onOpen = [this](engine::WebSocket&) { open = true; };
        cb.onMessage = [this](engine::WebSocket&, std::span<const uint8_t> bytes) {
            std::vector<uint8_t> copy(bytes.begin(), bytes.end());
            flatbuffers::Verifier v(copy.data(), copy.size());
            // A packet from the router that does not verify fails the test and is not stored.
            ASSERT_TRUE(v.VerifyBuffer<Packets::Packet>(nullptr));
            auto* p = flatbuffers::GetRoot<Packets::Packet>(copy.data());
            Envelope e{p->Service()->str(), p->Endpoint()->str(), {}};
            if (p->Payload())
                e.payload.assign(p->Payload()->begin(), p->Payload()->end());
            received.push_back(std::move(e));
        };
        // An error counts as closed too, so a test waiting for the end of a socket need not know
        // how it ended.
        cb.onError = [this](engine::WebSocket&, std::string_view) { closed = true; };
        cb.onClose = [this](engine::WebSocket&, int, std::string_view) { closed = true; };
        socket = engine::WebSocket::Create(loop, "ws://127.0.0.1:" + std::to_string(port) + "/ws",
                                           std::move(cb));
        socket->Open();
    }

    // No callback reaches a client that is gone.
    ~Client() { socket->Close(); }

    void Send(const std::vector<uint8_t>& bytes) { socket->Send(bytes); }
    void Join(std::string_view userId = "", std::string_view version = "1.0.0") {
        flatbuffers::FlatBufferBuilder b;
        // A string_view need not end in a zero byte, so each is copied to a string for c_str();
        // the temporaries live until the whole statement is done.
        b.Finish(Packets::CreateRouterJoinDirect(b, 5, std::string(version).c_str(), "device",
                                                 std::string(userId).c_str()));
        Send(Pack("r", "JO", &b));
    }
    void UserGet(std::string_view name = "", std::string_view version = "1.0.0") {
        flatbuffers::FlatBufferBuilder b;
        b.Finish(Packets::CreateUserGetDirect(b, std::string(name).c_str(), 5,
                                              std::string(version).c_str(), "device"));
        Send(Pack("u", "UG", &b));
    }
    // The tests wait for no answer to this request; they see its effect by fetching the profile
    // again.
    void Rename(std::string_view name) {
        flatbuffers::FlatBufferBuilder b;
        b.Finish(Packets::CreateUpdateProfileDirect(b, std::string(name).c_str()));
        Send(Pack("u", "UP", &b));
    }
    int Count(std::string_view endpoint) const {
        return static_cast<int>(std::count_if(received.begin(), received.end(),
                                              [&](auto& e) { return e.endpoint == endpoint; }));
    }
    // Searches from the newest envelope back and returns null when there is none. The pointer goes
    // into received, so a later message can make it invalid; fetch it again after running the
    // loop.
    const Envelope* Last(std::string_view endpoint) const {
        for (auto it = received.rbegin(); it != received.rend(); ++it) {
            if (it->endpoint == endpoint)
                return &*it;
        }
        return nullptr;
    }

    std::shared_ptr<engine::WebSocket> socket;
    std::vector<Envelope> received;
    bool open = false;
    bool closed = false;
};

class RouterTest : public ::testing::Test {
  protected:
    RouterTest() {
        auto root = content::FindDataRoot();
        auto loaded = content::StationContent::Load(*root);
        auto& c = loaded.value();
        catalogue = game::Catalogue::FromContent(c.tasks, c.sabotages, c.hats, 8);
        layout = game::StationLayout::FromMap(c.map);
        gameServer = std::make_unique<game::GameServer>(
            catalogue, layout, [] { return std::make_unique<game::OpenFloor>(); });
        game::GameServerConfig config;
        config.bind = *netcode::Address::Parse("127.0.0.1:0");
        // The game server and the matchmaker get the same key, or the server could not open the
        // tokens handed out. Both keep their default protocol id.
        config.privateKey = key;
        EXPECT_TRUE(gameServer->Start(config, now));
        matchmaker::MatchmakerConfig mm;
        mm.privateKey = key;
        matchmaker = std::make_unique<matchmaker::Matchmaker>(
            mm, std::vector<game::GameServer*>{gameServer.get()});
    }

    // Kept out of the constructor so that each test can pass its own limits and can start a second
    // router after resetting the first.
    void StartRouter(RouterConfig config = {}) {
        router = std::make_unique<Router>(loop, std::move(config), matchmaker.get());
        auto started = router->Start(now);
        ASSERT_TRUE(started) << started.error();
    }

    Client& Connect() {
        // The reference stays valid while more clients are added, because the vector holds
        // pointers and the Client itself does not move.
        auto& c = *clients.emplace_back(std::make_unique<Client>(loop, router->Port()));
        // Also ends on closed, so a refused connection fails at once and does not use up the whole
        // wait.
        Until([&] { return c.open || c.closed; });
        EXPECT_TRUE(c.open);
        return c;
    }
    Client& Joined(std::string_view userId = "") {
        auto& c = Connect();
        c.Join(userId);
        // Waits for the join to be acknowledged, so that what the caller sends next is not dropped
        // as coming before the join.
        Until([&] { return c.Count("JA") > 0; });
        EXPECT_EQ(c.Count("JA"), 1);
        return c;
    }

    // Runs the loop in real time until `done` (at most two seconds).
    template <typename Done>
    void Until(Done done) {
        // 400 rounds of 5 ms give the two seconds. Running out of time is not reported here, so
        // callers must check the result themselves. The router's clock does not move meanwhile.
        for (int i = 0; i < 400 && !done(); ++i) {
            loop.RunFor(0.005);
            router->Update(now);
        }
    }
    // Lets every frame in flight arrive.
    void Settle() {
        // Waits 20 rounds of 5 ms whatever happens; this is for cases where no answer is expected
        // and there is nothing to wait for.
        for (int i = 0; i < 20; ++i) {
            loop.RunFor(0.005);
            router->Update(now);
        }
    }
    // Moves the router's clock on in steps, answering nothing.
    void Advance(double seconds, double step = 0.5) {
        // The time goes by in small steps with an update after each, so the router meets its
        // deadlines one after the other: 1.5 seconds make three updates.
        for (double t = 0; t < seconds; t += step) {
            now += step;
            router->Update(now);
            loop.RunFor(0.002);
        }
        Settle();
    }

    // The order matters at the end of a test, when members are destroyed in reverse: clients close
    // first, then the router, the matchmaker it points to, and the game server below that. The
    // loop that carries the sockets goes last.
    engine::NetworkLoop loop;
    game::Catalogue catalogue;
    game::StationLayout layout;
    netcode::Key key = netcode::Key::Random();
    double now = kStart;
    std::unique_ptr<game::GameServer> gameServer;
    std::unique_ptr<matchmaker::Matchmaker> matchmaker;
    std::unique_ptr<Router> router;
    std::vector<std::unique_ptr<Client>> clients;
};

TEST_F(RouterTest, OnlyAJoinIsHeardBeforeTheJoin) {
    StartRouter();
    auto& c = Connect();
    c.UserGet("Early");
    Settle();
    // The early request is dropped and counted, not answered and not kept for later: after the
    // join just two messages arrive, the acknowledgement and one profile.
    EXPECT_TRUE(c.received.empty());
    EXPECT_EQ(router->Counters().beforeJoin, 1u);

    c.Join();
    // Sent without waiting for the acknowledgement, so the router must handle the frames of one
    // socket in order.
    c.UserGet("Ann");
    Until([&] { return c.Count("UG") > 0; });
    ASSERT_EQ(c.received.size(), 2u);
    EXPECT_EQ(c.received[0].service, "r");
    EXPECT_EQ(c.received[0].endpoint, "JA");
    EXPECT_TRUE(c.received[0].payload.empty());

    const auto* profile = c.received[1].As<Packets::UserGetResponse>();
    ASSERT_TRUE(profile);
    EXPECT_EQ(c.received[1].service, "u");
    ASSERT_TRUE(profile->ID());
    EXPECT_EQ(profile->ID()->size(), 32u);
    EXPECT_EQ(profile->Name()->str(), "Ann");
    EXPECT_FALSE(profile->HasUpdate());
    ASSERT_TRUE(profile->ClientSettings());
    EXPECT_TRUE(profile->ClientSettings()->RateUsPopup());
}

TEST_F(RouterTest, KnownUsersKeepTheirIdAndNameUnknownOnesGetAFreshId) {
    StartRouter();
    auto& first = Joined();
    first.UserGet("");
    Until([&] { return first.Count("UG") > 0; });
    // The id and the name are copied out, since the profile points into an envelope.
    const auto id = first.Last("UG")->As<Packets::UserGetResponse>()->ID()->str();
    const auto defaultName = first.Last("UG")->As<Packets::UserGetResponse>()->Name()->str();
    EXPECT_FALSE(defaultName.empty()) << "a nameless user still gets a name";

    struct Case {
        const char* name;
        bool stored;
    };
    const Case names[] = {{"Zed42", true},         {"", false},
                          {"a_b", false},          {"ThirteenChars", false},
                          {"h\xc3\xa9llo", false}, {"Max", true}};
    // A refused name leaves the last stored one in place: Zed42 must survive the empty name, the
    // underscore, the 13 letters and the non-ASCII letter, until Max replaces it.
    std::string expected = defaultName;
    for (const auto& n : names) {
        first.Rename(n.name);
        if (n.stored)
            expected = n.name;
        // A second socket with the same id shows what the router has stored, not what the first
        // connection remembers. The name sent in its profile request must not replace the stored
        // one.
        auto& again = Joined(id);
        again.UserGet("Other");
        Until([&] { return again.Count("UG") > 0; });
        const auto* p = again.Last("UG")->As<Packets::UserGetResponse>();
        EXPECT_EQ(p->ID()->str(), id) << n.name;
        EXPECT_EQ(p->Name()->str(), expected) << n.name;
    }

    auto& stranger = Joined("not-a-user");
    stranger.UserGet("Kim");
    Until([&] { return stranger.Count("UG") > 0; });
    const auto* p = stranger.Last("UG")->As<Packets::UserGetResponse>();
    // An id the router does not know is neither adopted nor matched to another user.
    EXPECT_NE(p->ID()->str(), id);
    EXPECT_NE(p->ID()->str(), "not-a-user");
    EXPECT_EQ(p->Name()->str(), "Kim");
    // The first user and the stranger; the sockets that came back with a known id added nobody.
    EXPECT_EQ(router->Users().Count(), 2u);
}

TEST(RouterVersion, OlderVersionComparesNumbersPartByPart) {
    struct Case {
        const char* version;
        const char* minimum;
        bool older;
    };
    // In 1.2.9 against 1.10 the second part decides, 2 being less than 10, although plain text
    // order would say the opposite. Missing parts count as zero, so 1.2 is not older than 1.2.0.
    // An empty version is older than 1.0, and with an empty minimum nothing is older.
    const Case cases[] = {
        {"1.2.9", "1.10", true},  {"1.10", "1.2.9", false},  {"1.2", "1.2.0", false},
        {"1.2.0", "1.2.1", true}, {"", "1.0", true},         {"2.0", "", false},
        {"1.x", "1.1", true},     {"1.2.3", "1.2.3", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OlderVersion(c.version, c.minimum), c.older) << c.version << " vs " << c.minimum;
}

TEST_F(RouterTest, OutdatedClientsAreToldOfTheUpdate) {
    RouterConfig config;
    config.minClientVersion = "2.1";
    config.updateMessage = "Update now";
    StartRouter(config);
    auto& old = Joined();
    old.UserGet("Old", "2.0.9");
    // Both clients joined as 1.0.0, which is below the minimum, yet this one gets no notice: the
    // version in the profile request decides.
    auto& fresh = Joined();
    fresh.UserGet("New", "2.1.0");
    Until([&] { return old.Count("UG") > 0 && fresh.Count("UG") > 0; });
    const auto* o = old.Last("UG")->As<Packets::UserGetResponse>();
    EXPECT_TRUE(o->HasUpdate());
    EXPECT_EQ(o->UpdateMsg()->str(), "Update now");
    EXPECT_FALSE(fresh.Last("UG")->As<Packets::UserGetResponse>()->HasUpdate());
}

TEST_F(RouterTest, HeartbeatsKeepAnsweringSocketsAndCloseSilentOnesAfterThree) {
    StartRouter();
    auto& silent = Joined();
    auto& lively = Joined();
    int answered = 0;
    // Advance would not do here, as heartbeats have to be answered while the time goes by.
    for (int i = 0; i < 60; ++i) {  // 30 s of router time
        now += 0.5;
        router->Update(now);
        loop.RunFor(0.003);
        // answered trails the number of heartbeats received, so each gets exactly one answer even
        // when several arrive in one round.
        while (answered < lively.Count("HB")) {
            lively.Send(Pack("r", "HBA"));
            ++answered;
        }
    }
    Settle();
    // The silent socket got three heartbeats and was closed without a fourth.
    EXPECT_EQ(silent.Count("HB"), 3);
    EXPECT_TRUE(silent.closed);
    EXPECT_FALSE(lively.closed);
    EXPECT_GE(lively.Count("HB"), 5);
    EXPECT_EQ(router->Counters().heartbeatTimeouts, 1u);
    EXPECT_EQ(router->ConnectionCount(), 1u);
}

// Upgraded sockets that never join are closed after the join timeout,
// whatever else they send; joined ones stay.
TEST_F(RouterTest, SocketsThatNeverJoinAreClosedAfterTheJoinTimeout) {
    RouterConfig config;
    config.joinSeconds = 3;
    StartRouter(config);
    auto& member = Joined();
    std::vector<Client*> idle;
    for (int i = 0; i < 10; ++i)
        idle.push_back(&Connect());
    idle[0]->Send(Pack("r", "HBA"));  // anything but the join keeps no socket
    // The clock stood still while the clients connected, so all ten share one deadline: 2 seconds
    // are inside the limit of 3, and 3.5 are past it.
    Advance(2);
    // Ten idle sockets and the joined member.
    EXPECT_EQ(router->ConnectionCount(), 11u);
    Advance(1.5);
    for (auto* c : idle)
        EXPECT_TRUE(c->closed);
    EXPECT_FALSE(member.closed);
    EXPECT_EQ(router->Counters().joinTimeouts, 10u);
    EXPECT_EQ(router->ConnectionCount(), 1u);
}

// New accounts are rationed per address: a burst, then a steady rate. Over
// it the profile request gets the server-error notice and a room request
// the server-fault code; known users are never refused.
TEST_F(RouterTest, AccountCreationIsRateLimitedPerAddress) {
    RouterConfig config;
    config.accountBurst = 3;
    config.accountsPerMinute = 6;  // one every 10 s
    StartRouter(config);
    std::string firstId;
    // These three use up the burst. The clock does not move, so nothing is refilled in between.
    for (int i = 0; i < 3; ++i) {
        auto& c = Joined();
        c.UserGet("New" + std::to_string(i));
        Until([&] { return c.Count("UG") > 0; });
        ASSERT_EQ(c.Count("UG"), 1) << i;
        if (i == 0)
            firstId = c.Last("UG")->As<Packets::UserGetResponse>()->ID()->str();
    }
    // Joining succeeds although the ration is spent, because the join alone creates no account;
    // the profile or room request does.
    auto& refused = Joined();
    refused.UserGet("Fourth");
    auto& asksForRoom = Joined();
    flatbuffers::FlatBufferBuilder b;
    b.Finish(Packets::CreateNewGame(b, 1, false, 2));
    asksForRoom.Send(Pack("mm", "NG", &b));
    // The two requests are refused in different forms, SE for the profile and FR for the room,
    // since each client waits for a different answer.
    Until([&] { return refused.Count("SE") > 0 && asksForRoom.Count("FR") > 0; });
    EXPECT_EQ(refused.Count("SE"), 1);
    EXPECT_EQ(refused.Count("UG"), 0);
    ASSERT_EQ(asksForRoom.Count("FR"), 1);
    EXPECT_EQ(asksForRoom.Last("FR")->As<Packets::FindRoomAck>()->ErrorCode(), 5);
    EXPECT_FALSE(refused.closed);

    // The ration is still empty at this point, so a known id must get through without drawing on
    // it.
    auto& known = Joined(firstId);
    known.UserGet();
    Until([&] { return known.Count("UG") > 0; });
    ASSERT_EQ(known.Count("UG"), 1);
    EXPECT_EQ(known.Last("UG")->As<Packets::UserGetResponse>()->ID()->str(), firstId);

    // Six a minute make one new account after 10 seconds, enough for the same socket to try again.
    Advance(10);
    refused.UserGet("Fourth");
    Until([&] { return refused.Count("UG") > 0; });
    EXPECT_EQ(refused.Count("UG"), 1) << "the allowance refills";
    // Three from the burst and one after the refill; the two refusals were the profile request and
    // the room request.
    EXPECT_EQ(router->Counters().usersCreated, 4u);
    EXPECT_EQ(router->Counters().accountsRefused, 2u);
    EXPECT_EQ(router->Users().Count(), 4u);
}

TEST_F(RouterTest, UsersSurviveARestartInAPrivateFile) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("vexor-router-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    RouterConfig config;
    config.usersFile = dir / "users.json";
    StartRouter(config);
    auto& c = Joined();
    c.UserGet("");
    c.Rename("Saved1");
    Until([&] { return c.Count("UG") > 0; });
    // The rename has no answer to wait for, so this gives it time to arrive before the clock moves
    // on to the save.
    Settle();
    const auto id = c.Last("UG")->As<Packets::UserGetResponse>()->ID()->str();
    Advance(2);  // the save delay passes
    ASSERT_TRUE(std::filesystem::exists(config.usersFile));
    struct stat st {};
    ASSERT_EQ(::stat(config.usersFile.c_str(), &st), 0);
    // Only the owner may read and write the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The old router is gone before the next one starts, so the name found below can only have
    // come from the file.
    clients.clear();
    router.reset();
    StartRouter(config);
    auto& back = Joined(id);
    back.UserGet("");
    Until([&] { return back.Count("UG") > 0; });
    EXPECT_EQ(back.Last("UG")->As<Packets::UserGetResponse>()->ID()->str(), id);
    EXPECT_EQ(back.Last("UG")->As<Packets::UserGetResponse>()->Name()->str(), "Saved1");

    // A file that is not ours stops the start and stays as it was.
    clients.clear();
    router.reset();
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // router tries to read it.
    std::ofstream(config.usersFile) << "{ torn";
    Router broken(loop, config, matchmaker.get());
    EXPECT_FALSE(broken.Start(now));
    // Stopping after a failed start must not save either: an empty user list written here would
    // destroy the file's contents.
    broken.Stop();
    std::ifstream in(config.usersFile);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "{ torn");
    std::filesystem::remove_all(dir);
}

TEST_F(RouterTest, RoomRequestsGetTokensOrFindRoomCodes) {
    StartRouter();
    auto& c = Joined();
    c.UserGet("Ann");
    flatbuffers::FlatBufferBuilder ng;
    ng.Finish(Packets::CreateNewGame(ng, 1, true, 2));
    c.Send(Pack("mm", "NG", &ng));
    Until([&] { return c.Count("NG") > 0; });
    const auto* answer = c.Last("NG")->As<Packets::NewGameResponse>();
    ASSERT_TRUE(answer);
    EXPECT_EQ(c.Last("NG")->service, "mm");
    ASSERT_TRUE(answer->ConnectToken());
    EXPECT_EQ(answer->ConnectToken()->size(), netcode::kConnectTokenBytes);
    EXPECT_EQ(answer->ServerTime(), static_cast<uint64_t>(now));
    const auto room = answer->RoomID()->str();
    // The answer's room id is known to the game server itself, so the room exists before any
    // player connects to it.
    EXPECT_TRUE(gameServer->QueryRoom(room)->isPrivate);

    auto& friendly = Joined();
    struct Case {
        std::string code;
        const char* endpoint;
        int error;
    };
    // A found room is answered like a new one, with NG and a token; an unknown code gets FR with
    // error 2. An error of 0 marks the case that expects a seat.
    const Case cases[] = {{room, "NG", 0}, {"NOSUCH", "FR", 2}};
    for (const auto& k : cases) {
        flatbuffers::FlatBufferBuilder fr;
        fr.Finish(Packets::CreateFindRoomDirect(fr, k.code.c_str()));
        // One client serves both cases, so the wait looks for one more answer than before and not
        // for any at all.
        const int before = friendly.Count(k.endpoint);
        friendly.Send(Pack("mm", "FR", &fr));
        Until([&] { return friendly.Count(k.endpoint) > before; });
        ASSERT_EQ(friendly.Count(k.endpoint), before + 1) << k.code;
        if (k.error)
            EXPECT_EQ(friendly.Last("FR")->As<Packets::FindRoomAck>()->ErrorCode(), k.error);
        else
            EXPECT_EQ(friendly.Last("NG")->As<Packets::NewGameResponse>()->RoomID()->str(), room);
    }

    // No game server to place a room on: the server-fault code.
    gameServer->Stop();
    // The finished builder still holds the first request, so the same bytes can be sent again. The
    // refusal comes back as FR, though NG was asked.
    c.Send(Pack("mm", "NG", &ng));
    Until([&] { return c.Count("FR") > 0; });
    EXPECT_EQ(c.Last("FR")->As<Packets::FindRoomAck>()->ErrorCode(), 5);
}

// Garbage and floods cost the sender its socket; everyone else is served.
TEST_F(RouterTest, HostileSocketsAreClosedAndOthersKeepGoing) {
    RouterConfig config;
    // Six bad frames per case are one more than this limit.
    config.maxStrikes = 5;
    StartRouter(config);
    std::vector<uint8_t> garbage(300, 0xA5);
    flatbuffers::FlatBufferBuilder badPayload;
    // The root of this buffer is a string, not a table, so the envelope around it verifies and
    // only the check of the payload can turn it down.
    badPayload.Finish(badPayload.CreateString("not a UserGet"));
    struct Attack {
        const char* what;
        std::vector<std::vector<uint8_t>> frames;
    };
    // Each of these frames is valid alone; only their number in so short a time costs the sender
    // its socket.
    std::vector<std::vector<uint8_t>> flood(300, Pack("r", "HBA"));
    auto truncated = Pack("u", "UG");
    truncated.resize(truncated.size() / 2);
    const Attack attacks[] = {
        {"random bytes", std::vector(6, garbage)},
        {"truncated envelopes", std::vector(6, truncated)},
        {"unknown service", std::vector(6, Pack("zz", "UG"))},
        {"unknown endpoint", std::vector(6, Pack("u", "XX"))},
        {"payload of the wrong table", std::vector(6, Pack("mm", "FR", &badPayload))},
        {"a flood of heartbeat answers", flood},
        {"one frame over 64 KiB", {std::vector<uint8_t>(70 * 1024, 1)}},
    };
    auto& calm = Joined();
    for (const auto& attack : attacks) {
        auto& hostile = Joined();
        for (const auto& frame : attack.frames)
            hostile.Send(frame);
        Until([&] { return hostile.closed; });
        EXPECT_TRUE(hostile.closed) << attack.what;
        // A profile fetched by the calm client after each case shows that the router still answers
        // and has not closed the wrong socket.
        const int before = calm.Count("UG");
        calm.UserGet("Calm");
        Until([&] { return calm.Count("UG") > before; });
        EXPECT_EQ(calm.Count("UG"), before + 1) << attack.what;
        EXPECT_FALSE(calm.closed) << attack.what;
    }
    const auto& n = router->Counters();
    // Five of the cases consist of bad frames, and each must give at least five before its socket
    // is closed.
    EXPECT_GE(n.badFrames, 25u);
    EXPECT_GT(n.throttledFrames, 0u);
    EXPECT_EQ(n.closedForAbuse, 6u);  // the oversized frame fails the socket itself
    // Only the calm client is left, so the closed sockets were also dropped from the router's
    // list.
    EXPECT_EQ(router->ConnectionCount(), 1u);
}

}  // namespace
}  // namespace vexor::server::router
