// The router session against a router on loopback, on a stepped clock.

#include <boost/asio/ip/tcp.hpp>

#include <algorithm>
#include <utility>

#include "engine/platform/Platform.h"
#include "net/router/HeldHandshakeServer.h"
#include "net/router/PlatformManager.h"
#include "net/router/RouterAccount.h"
#include "net/router/RouterFixture.h"
#include "schema/VtableProbe.h"

namespace vexor::net::router::testing {
namespace {

using State = NetworkManager::State;

// A port nothing listens on: connecting to it is refused at once.
std::int32_t RefusedPort() {
    // The system picks a free port for the acceptor, which then closes as the function returns.
    // That is what leaves the returned port without a listener.
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::address_v4::loopback(), 0});
    return acceptor.local_endpoint().port();
}

// Two sessions run one after the other on the same fixture. They share one settings store and
// nothing removes the key again, so the case without a stored user id has to come first.
TEST_F(RouterSessionTest, JoinCarriesTheDeviceFactsAndTheStoredUserId) {
    struct Case {
        const char* storedUserId;  // null: never stored
        const char* sent;
    } cases[] = {{nullptr, ""}, {"u-42", "u-42"}};
    for (const auto& c : cases) {
        if (c.storedUserId)
            engine::Settings::Current().SetString(Network::kUserIdKey, c.storedUserId);
        ASSERT_TRUE(ConnectAndAck());
        // Limited to the newest connection: in the second round the recorded frames still hold the
        // first round's join, and an unfiltered search would find two.
        const auto joins = router.Received("JO", router.Latest());
        ASSERT_EQ(joins.size(), 1u);
        const Frame& join = *joins[0];
        EXPECT_EQ(join.service, "r");
        // The envelope carries no sequence id and no user id of its own.
        EXPECT_EQ(join.Envelope()->SequenceID(), 0);
        EXPECT_EQ(join.Envelope()->UserID(), nullptr);
        const auto* body = join.As<Packets::RouterJoin>();
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->Platform(), 5);
        EXPECT_EQ(Str(body->BuildVersion()), engine::Platform::Version());
        EXPECT_EQ(Str(body->DeviceID()), PlatformManager::i()->GetDeviceID());
        // Settings are read after the join went out, so an id that was reported but not stored
        // would fail here.
        EXPECT_EQ(Str(body->DeviceID()),
                  engine::Settings::Current().GetString(engine::Platform::kDeviceIdKey));
        // Str turns a missing string into an empty one, so presence needs its own check before the
        // text is compared.
        ASSERT_NE(body->UserID(), nullptr) << "an empty user id is still written";
        EXPECT_EQ(body->UserID()->str(), c.sent);
        Manager().Reload();
    }
}

// Each round sends one beat, waits for the answer while game time stands still, then lets 5 s pass
// in 20 frames of 0.25 s. Six rounds make 30 s, longer than the 20 s after which the next test
// sees a silent router left.
TEST_F(RouterSessionTest, EveryHeartbeatIsAnsweredOnceAndKeepsTheSessionUp) {
    int reconnects = 0;
    Network::ReconnectHandler = [&](bool, int) { ++reconnects; };
    ASSERT_TRUE(ConnectAndAck());
    const auto id = router.Latest();
    for (int beat = 1; beat <= 6; ++beat) {
        router.Send(id, "r", "HB");
        // Equality, not at-least: a second answer to one beat would carry the count past the
        // number being waited for.
        ASSERT_TRUE(PumpUntil([&] { return router.Count("HBA") == std::size_t(beat); }));
        // Read before game time moves again, so the beat itself must have cleared whatever the 5 s
        // before it had counted.
        EXPECT_EQ(Manager().HeartbeatsMissed(), 0);
        Advance(5.0);
    }
    EXPECT_EQ(router.Count("HBA"), 6u);
    const auto* answer = router.Received("HBA")[0];
    EXPECT_EQ(answer->service, "r");
    // FlatBuffers numbers vtable offsets from 4 in steps of 2, so {4, 6} means that only the first
    // two envelope fields were written. A further field would add an offset here.
    EXPECT_EQ(vexor::testing::ProbeRoot(answer->raw).PresentVtableOffsets(),
              (std::vector<int>{4, 6}));
    EXPECT_EQ(reconnects, 0) << "30 s of heartbeats never time out";
    EXPECT_EQ(State(), State::Acked);
}

TEST_F(RouterSessionTest, SilentRouterIsLeftAfterThreeChecksAndItsSocketKeptUntilItSpeaks) {
    std::vector<std::pair<bool, int>> reconnects;
    Network::ReconnectHandler = [&](bool hbMissed, int n) { reconnects.emplace_back(hbMissed, n); };
    ASSERT_TRUE(ConnectAndAck());
    const auto first = router.Latest();
    const auto firstSocket = Manager().CurrentSocket();
    // The open resets the count the first check had raised: checks at 5, 10,
    // 15 s, and the one at 20 s gives up.
    Advance(19.75);
    // 79 frames of 0.25 s have ended at 19.75 s, so the single frame that follows lands exactly on
    // the 20 s check.
    EXPECT_TRUE(reconnects.empty());
    Advance(kFrame);
    ASSERT_EQ(reconnects, (std::vector<std::pair<bool, int>>{{true, 1}}));
    EXPECT_EQ(Manager().LastSocket(), firstSocket);
    EXPECT_TRUE(firstSocket->IsOpen()) << "kept open in case it still answers";
    EXPECT_NE(Manager().CurrentSocket(), firstSocket);

    ASSERT_TRUE(PumpUntil([&] { return router.connected.size() == 2 && State() == State::Acked; }));
    // The handler was told 1, and the accepted join has brought the count back to 0.
    EXPECT_EQ(Manager().ReconnectCount(), 0);
    // A frame on the old socket closes it unread.
    router.Send(first, "r", "HB");
    ASSERT_TRUE(PumpUntil([&] { return !router.disconnected.empty(); }));
    EXPECT_EQ(router.disconnected[0], first);
    EXPECT_EQ(Manager().LastSocket(), nullptr);
    // The beat on the old socket served only to close it; had it been read like any other, an
    // answer would be recorded here.
    EXPECT_EQ(router.Count("HBA"), 0u);
    EXPECT_EQ(State(), State::Acked);
}

// Two attempts are left hanging in the handshake and then released, oldest first. The older socket
// has to become the session again, and the newer one has to end without having carried a frame.
TEST_F(RouterSessionTest, SocketThatOpensLateIsAdoptedAndTheNewerAttemptDropped) {
    HeldHandshakeServer held;
    // Both PumpUntil and Advance run this hook; without it the held server would get no turn and
    // the upgrade would never be read.
    alsoPoll = [&] { held.Poll(); };
    // Both ports lead to the held server, so a port switch could not take an attempt elsewhere.
    NetworkManager::Deployment.Port = NetworkManager::Deployment.AltPort = held.Port();
    std::vector<std::pair<bool, int>> reconnects;
    Network::ReconnectHandler = [&](bool hbMissed, int n) { reconnects.emplace_back(hbMissed, n); };

    Network::Connect();
    ASSERT_TRUE(PumpUntil(
        [&] { return held.connections.size() == 1 && held.connections[0]->upgradeRead; }));
    // Remembered to follow one socket through its changes of role: current, then last once the
    // attempt is given up, then current again.
    const auto stuck = Manager().CurrentSocket();
    // An attempt that never opens is given up 15 s after it started.
    Advance(14.75);
    EXPECT_TRUE(reconnects.empty());
    Advance(kFrame);
    ASSERT_EQ(reconnects, (std::vector<std::pair<bool, int>>{{true, 1}}));
    EXPECT_EQ(Manager().LastSocket(), stuck);
    ASSERT_TRUE(PumpUntil(
        [&] { return held.connections.size() == 2 && held.connections[1]->upgradeRead; }));
    EXPECT_EQ(State(), State::Connecting);

    held.Release(*held.connections[0]);
    ASSERT_TRUE(PumpUntil([&] { return State() == State::Connected; }));
    EXPECT_EQ(Manager().CurrentSocket(), stuck);
    EXPECT_EQ(Manager().LastSocket(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return held.connections[0]->framesReceived == 1; })) << "the join";

    held.Release(*held.connections[1]);
    ASSERT_TRUE(PumpUntil([&] { return held.connections[1]->ended; }));
    // The join went out on the adopted socket alone, so the newer one must have been closed
    // without sending its own.
    EXPECT_EQ(held.connections[1]->framesReceived, 0);
    EXPECT_EQ(Manager().CurrentSocket(), stuck);
    EXPECT_EQ(State(), State::Connected);
}

// Failures and attempts are logged in game time and compared with a table of waits and ports.
// Attempts 0 to 2 use the first port, 3 to 5 the other, 6 to 8 the first again, and 9 and 10 the
// other.
TEST_F(RouterSessionTest, RouterThatRefusesIsRetriedOnTheScheduleSwitchingPortsEveryThirdTime) {
    const std::int32_t port = RefusedPort(), altPort = RefusedPort();
    NetworkManager::Deployment.Port = port;
    NetworkManager::Deployment.AltPort = altPort;
    struct Attempt {
        double at;
        std::int32_t port;
    };
    std::vector<Attempt> attempts;
    std::vector<double> failures;
    Network::ReconnectHandler = [&](bool hbMissed, int n) {
        EXPECT_FALSE(hbMissed);
        // Compared before the push, so the first failure has to be reported as 1.
        EXPECT_EQ(n, static_cast<int>(failures.size()) + 1);
        failures.push_back(app.GetEngine().Time());
    };
    Network::Connect();
    while (attempts.size() < 11) {
        // Each attempt is seen as it starts: every refusal ends the one before.
        if (State() == State::Connecting) {
            // Time and port are taken before the pump lets the refusal in, because afterwards they
            // may already belong to the next attempt.
            attempts.push_back({app.GetEngine().Time(), Manager().CurrentPort()});
            // The refusal needs a moment of real time, none of game time.
            ASSERT_TRUE(PumpUntil([&] { return failures.size() == attempts.size(); }));
        } else {
            Advance(kFrame);
        }
    }
    // Entry i - 1 is the wait before attempt i: attempt 1 follows at once, attempt 4 after 1.5 s,
    // and from attempt 7 on the wait stays at 3 s. The values are all multiples of the 0.25 s
    // frame, so a retry can fall exactly on a step.
    const double delays[] = {0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.0, 3.0, 3.0};
    const std::int32_t ports[] = {port, port, port, altPort, altPort, altPort,
                                  port, port, port, altPort, altPort};
    for (std::size_t i = 0; i < attempts.size(); ++i) {
        EXPECT_EQ(attempts[i].port, ports[i]) << "attempt " << i;
        if (i > 0) {
            // Measured from the refusal of the attempt before, not from its start.
            EXPECT_DOUBLE_EQ(attempts[i].at - failures[i - 1], delays[i - 1]) << "attempt " << i;
        }
    }
}

TEST_F(RouterSessionTest, FirstAttemptUsesTheStoredPortOnlyWhenItIsOneOfTheTwo) {
    struct Case {
        // The order matters because stored values stay in settings: the empty case has to run
        // before anything is written. 8080 is neither of the two ports, so it falls back to 80.
        std::optional<int> stored;
        std::int32_t expected;
    } cases[] = {{std::nullopt, 80}, {8080, 80}, {443, 443}, {80, 80}};
    NetworkManager::Deployment.Port = 80;
    NetworkManager::Deployment.AltPort = 443;
    for (const auto& c : cases) {
        if (c.stored)
            engine::Settings::Current().SetInt(NetworkManager::kCurrentPortKey, *c.stored);
        // Nothing is pumped between Connect and Reload, so only the choice of port is judged and
        // no listener is needed on 80 or 443.
        Network::Connect();
        EXPECT_EQ(Manager().CurrentPort(), c.expected);
        EXPECT_EQ(Manager().CurrentSocket()->Url(),
                  "ws://127.0.0.1:" + std::to_string(c.expected) + "/ws");
        Manager().Reload();
    }
}

TEST_F(RouterSessionTest, PortThatLastWorkedIsStoredAndTriedFirstNextTime) {
    // Only the primary port is replaced; the alternate one still points at the router.
    NetworkManager::Deployment.Port = RefusedPort();
    const std::int32_t routerPort = router.Port();
    Network::Connect();
    // Three refusals on the primary port, then the switch reaches the router.
    ASSERT_TRUE(PumpUntil([&] {
        // PumpUntil steps with zero game time, in which the waits between retries would never
        // pass, so the condition itself moves the clock by a frame each time it is asked.
        Advance(kFrame);
        return State() == State::Acked;
    }));
    EXPECT_EQ(engine::Settings::Current().GetInt(NetworkManager::kCurrentPortKey), routerPort);

    Network::Disconnect();
    Network::Connect();
    // Read straight after Connect: the stored port goes before the primary one, which would be
    // refused again.
    EXPECT_EQ(Manager().CurrentPort(), routerPort);
    EXPECT_EQ(Manager().ReconnectCount(), 0);
}

TEST_F(RouterSessionTest, DisconnectClosesAnAcceptedSessionForGood) {
    int reconnects = 0;
    Network::ReconnectHandler = [&](bool, int) { ++reconnects; };
    ASSERT_TRUE(ConnectAndAck());
    Network::Disconnect();
    EXPECT_EQ(State(), State::None);
    EXPECT_EQ(Manager().CurrentSocket(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return router.disconnected.size() == 1; }));
    // A minute is well past both the 20 s silence limit and the longest retry wait of 3 s, so a
    // leftover timer would have fired by now.
    Advance(60);
    EXPECT_EQ(reconnects, 0);
    EXPECT_EQ(router.connected.size(), 1u);
    // Sends after the session closed go nowhere.
    Network::Send("u", "UG", {}, 0);

    ASSERT_TRUE(ConnectAndAck()) << "Connect starts over";
    EXPECT_EQ(router.connected.size(), 2u);
    EXPECT_EQ(router.Count("UG"), 0u);
}

TEST_F(RouterSessionTest, DisconnectBeforeTheRouterAcceptedChangesNothing) {
    // Without the automatic answer the session stays between open and accepted until the test
    // sends the acknowledgement itself.
    router.answerJoin = false;
    Network::Connect();
    EXPECT_EQ(State(), State::Connecting);
    Network::Disconnect();
    ASSERT_TRUE(PumpUntil([&] { return router.Count("JO") == 1; }));
    EXPECT_EQ(State(), State::Connected);
    Network::Disconnect();
    EXPECT_EQ(State(), State::Connected);
    // Only the join travels before the acknowledgement.
    Network::Send("u", "UG", {}, 0);
    router.Send(router.Latest(), "r", "JA");
    ASSERT_TRUE(PumpUntil([&] { return State() == State::Acked; }));
    Network::Send("u", "UP", {}, 0);
    ASSERT_TRUE(PumpUntil([&] { return router.Count("UP") == 1; }));
    // UP was sent later on the same connection and has arrived, so an earlier UG would have been
    // recorded before it.
    EXPECT_EQ(router.Count("UG"), 0u);
}

// What the account component is handed.
struct RecordingAccount final : RouterAccount {
    int acks = 0;
    std::vector<std::pair<std::string, Bytes>> messages;
    void OnRouterAck() override { ++acks; }
    void OnMessage(std::string_view endpoint, std::span<const std::uint8_t> payload) override {
        // The payload is only a view, so its bytes are copied to be compared after the callback
        // has returned.
        messages.emplace_back(std::string(endpoint), Bytes(payload.begin(), payload.end()));
    }
};

TEST_F(RouterSessionTest, EnvelopesReachTheAccountByEndpointWhateverTheirService) {
    RecordingAccount account;
    Network::SetAccount(&account);
    int joinAckHooks = 0;
    Network::RouterJoinAckHandler = [&] {
        EXPECT_EQ(account.acks, joinAckHooks) << "the hook runs before the account hears";
        ++joinAckHooks;
    };
    ASSERT_TRUE(ConnectAndAck());
    const auto id = router.Latest();
    router.Send(id, "u", "UG", Bytes{1, 2, 3});
    router.Send(id, "mm", "FR", Bytes{4});
    router.Send(id, "mm", "NG");  // no payload: no table to hand over
    router.Send(id, "g", "NG", Bytes{5});
    router.Send(id, "s", "UG", Bytes{6});
    // Sent last on purpose: frames on one connection arrive in order, so the answer to this beat
    // shows that the envelopes before it have been handled.
    router.Send(id, "r", "HB");
    ASSERT_TRUE(PumpUntil([&] { return router.Count("HBA") == 1; }));
    // The account is a local object and the fixture's destructor does not detach it, so it is
    // taken out here before it goes out of scope.
    Network::SetAccount(nullptr);
    EXPECT_EQ(account.acks, 1);
    EXPECT_EQ(joinAckHooks, 1);
    // Two of the five envelopes are expected, in the order they were sent: UG from u and FR from
    // mm.
    const std::vector<std::pair<std::string, Bytes>> expected = {{"UG", {1, 2, 3}}, {"FR", {4}}};
    EXPECT_EQ(account.messages, expected);
}

TEST_F(RouterSessionTest, FramesThatAreNotEnvelopesAreDroppedAndTheSessionStaysUp) {
    RecordingAccount account;
    Network::SetAccount(&account);
    ASSERT_TRUE(ConnectAndAck());
    const auto id = router.Latest();
    // Offset 0 leaves the service out while the endpoint still reads JA. Taken for an
    // acknowledgement, it would raise the account's count to 2.
    const Bytes envelopeWithoutService = Finished(64, [](flatbuffers::FlatBufferBuilder& b) {
        return Packets::CreatePacket(b, 0, b.CreateString("JA"));
    });
    const Bytes inputs[] = {
        {},
        {0xff, 0xff, 0xff, 0x7f, 1, 2, 3, 4},
        Bytes(300, 0xab),
        envelopeWithoutService,
    };
    for (const auto& input : inputs)
        router.SendRaw(id, input);
    // A well-formed envelope with an endpoint of no meaning here has to be passed over just like
    // the broken ones.
    router.Send(id, "r", "XX");
    router.Send(id, "r", "HB");
    ASSERT_TRUE(PumpUntil([&] { return router.Count("HBA") == 1; }));
    Network::SetAccount(nullptr);
    EXPECT_EQ(State(), State::Acked);
    EXPECT_EQ(router.connected.size(), 1u);
    EXPECT_TRUE(router.disconnected.empty());
    EXPECT_EQ(account.acks, 1);
    EXPECT_TRUE(account.messages.empty());
}

TEST_F(RouterSessionTest, FrameOverOneMebibyteFailsTheSocketAndTheSessionComesBack) {
    std::vector<std::pair<bool, int>> reconnects;
    Network::ReconnectHandler = [&](bool hbMissed, int n) { reconnects.emplace_back(hbMissed, n); };
    ASSERT_TRUE(ConnectAndAck());
    // The payload alone is a byte over the limit, so the frame is too large whatever the envelope
    // adds.
    const Bytes huge(engine::kMaxWebSocketFrame + 1, 0);
    router.Send(router.Latest(), "u", "UG", huge);
    // No game time passes in this wait, which is enough because the first retry comes without
    // delay.
    ASSERT_TRUE(PumpUntil([&] { return router.connected.size() == 2 && State() == State::Acked; }));
    EXPECT_EQ(reconnects, (std::vector<std::pair<bool, int>>{{false, 1}}));
}

// What the application's popups are asked to show.
struct RecordingNotices final : RouterNotices {
    // A reference, because the session takes ownership of the notices object while the test still
    // needs the log afterwards. The log has to outlive the installed object.
    std::vector<std::string>& shown;
    explicit RecordingNotices(std::vector<std::string>& log) : shown(log) {}
    void ShowUpdateRequired() override { shown.push_back("update"); }
    void ShowServerError() override { shown.push_back("server error"); }
};

TEST_F(RouterSessionTest, UpdateAndServerErrorReachTheInstalledNoticesAndOnlyLogWithout) {
    std::vector<std::string> shown;
    ASSERT_TRUE(ConnectAndAck());
    // Nothing installed: logged, and the session carries on.
    router.Send(router.Latest(), "r", "FU");
    router.Send(router.Latest(), "r", "HB");
    ASSERT_TRUE(PumpUntil([&] { return router.Count("HBA") == 1; }));

    Network::SetNotices(std::make_unique<RecordingNotices>(shown));
    // FU comes twice to show that a repeated notice is shown again.
    for (const char* endpoint : {"FU", "SE", "FU"})
        router.Send(router.Latest(), "r", endpoint);
    router.Send(router.Latest(), "r", "HB");
    ASSERT_TRUE(PumpUntil([&] { return router.Count("HBA") == 2; }));
    Network::SetNotices(nullptr);
    EXPECT_EQ(shown, (std::vector<std::string>{"update", "server error", "update"}));
    EXPECT_EQ(State(), State::Acked);
}

}  // namespace
}  // namespace vexor::net::router::testing
