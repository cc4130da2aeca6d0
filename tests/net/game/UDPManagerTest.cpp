/*
 * Drives the manager against the fixture's server and checks what the rest of the game would
 * notice: events, popups, analytics lines, forwarded messages and counters. Connect brings a
 * connection up, and FrameUntil runs frames until a condition holds or time is up, so anything
 * that crosses the network is waited for and not asserted at once. The fixture's record gathers
 * what the manager reports; tests that run several cases over one manager have to reset it between
 * them. Several tests also check that reports arrived on the main thread, even when traffic is
 * heavy.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "TransportFixture.h"
#include "core/EventNames.h"

namespace vexor::net::game {
namespace {

using protocol::GameUDPEndpoints;
using testing::Bytes;

// Adds event listening to the transport fixture. The event manager is given raw pointers, so the
// fixture owns the listeners for the length of the test, and a Heard passed to Listen must outlive
// every dispatch of that event.
class UDPManagerTest : public testing::TransportTest {
  protected:
    // Records every dispatch of `name` and the thread it ran on.
    struct Heard {
        std::vector<std::string> values;
        // Combined with each dispatch by "and", so one dispatch on another thread leaves it false
        // for good. It also stays true when nothing was heard, which is why tests check values as
        // well.
        bool onMainThread = true;
    };
    void Listen(std::string_view name, Heard& heard) {
        // Held by pointer so that a Listener keeps its address when the vector grows; the
        // registration below depends on that address.
        listeners.push_back(std::make_unique<Listener>(heard));
        core::EventManager::i()->Listen<&Listener::On>(name, listeners.back().get());
    }
    struct Listener {
        explicit Listener(Heard& h) : heard(h) {}
        void On(const core::EventDataPtr& data) {
            heard.onMainThread = heard.onMainThread && std::this_thread::get_id() == main;
            const auto text = core::EventCast<core::EventDataString>(data);
            heard.values.push_back(text ? text->value : "<none>");
        }
        Heard& heard;
        // Taken at construction, so Listen has to be called from the thread that counts as the
        // main one.
        std::thread::id main = std::this_thread::get_id();
    };
    std::vector<std::unique_ptr<Listener>> listeners;
};

TEST_F(UDPManagerTest, ConnectingAnnouncesTheConnectionOnTheMainThread) {
    Heard connected;
    Listen(core::EventNames::GameConnected, connected);
    EXPECT_FALSE(manager->IsConnected());
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(FrameUntil([&] { return !connected.values.empty(); }));
    // Comparing the whole list proves two things: the event fired exactly once, and it carried no
    // string.
    EXPECT_EQ(connected.values, std::vector<std::string>{"<none>"});
    EXPECT_TRUE(connected.onMainThread);
    EXPECT_EQ(manager->ClientState(), netcode::ClientState::Connected);
}

TEST_F(UDPManagerTest, MessagesReachTheMatchOnlyOnceTheJoinWasAccepted) {
    ASSERT_TRUE(Connect());
    manager->Send(GameUDPEndpoints::JoinMatch, Bytes{1, 2, 3, 4}, true);
    ASSERT_TRUE(FrameUntil([&] { return server.received.size() == 1; }));
    // The plain number is compared, not the enumerator, so renumbering the endpoint would fail
    // here.
    EXPECT_EQ(server.received[0].endpoint, 20);
    EXPECT_EQ(server.received[0].sequence, 0);  // the join is reliable number 0

    server.Send(GameUDPEndpoints::StartingSoon, {});  // before the match exists: dropped
    server.Send(GameUDPEndpoints::JoinMatch, JoinAnswer(true, nullptr));
    const Bytes chat{8, 0, 0, 0, 9, 9, 9, 9};
    server.Send(GameUDPEndpoints::ChatMessage, chat);
    ASSERT_TRUE(FrameUntil([&] { return record.messages.size() == 1; }));
    EXPECT_EQ(record.joinedRooms, std::vector<std::string>{"room-42"});
    EXPECT_EQ(record.messages[0].endpoint, GameUDPEndpoints::ChatMessage);
    EXPECT_EQ(record.messages[0].payload, chat);
    // The server's three sends are numbered 0, 1 and 2. The dropped StartingSoon still used up
    // number 0, and the join answer took 1.
    EXPECT_EQ(record.messages[0].sequence, 2);
    EXPECT_TRUE(record.allOnMainThread);
}

TEST_F(UDPManagerTest, AFailedJoinShowsItsPopupAnnouncesAndLogsTheReason) {
    struct Case {
        const char* message;
        std::optional<std::string> header, text;
        const char* analytics;  // null: nothing logged
    };
    // The first four reasons have a header and text of their own. An unlisted one such as
    // "server-busy" still reports a popup, with both parts empty, and is logged with its dash
    // turned into an underscore. An absent reason also reports a popup but logs nothing.
    const Case cases[] = {
        {"room-full", "sorry", "The room you are trying to join is already full.",
         "join_failed_room_full roomID=room-42"},
        {"invalid-room", "error", "Could not find room, Please check the invite code once!",
         "join_failed_invalid_room roomID=room-42"},
        {"room-started", "oops!", "The game has been started in room!",
         "join_failed_room_started roomID=room-42"},
        {"unassigned-room", "oops!", "Something went wrong...",
         "join_failed_unassigned_room roomID=room-42"},
        {"server-busy", std::nullopt, std::nullopt, "join_failed_server_busy roomID=room-42"},
        {nullptr, std::nullopt, std::nullopt, nullptr},
    };
    Heard failed;
    Listen(core::EventNames::RoomJoinFailed, failed);
    ASSERT_TRUE(Connect());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message ? c.message : "<absent>");
        // All cases run over one connection and one record, so leftovers from the previous reason
        // would satisfy the wait below too early.
        record.joinFailedPopups.clear();
        analytics->events.clear();
        failed.values.clear();
        server.Send(GameUDPEndpoints::JoinMatch, JoinAnswer(false, c.message));
        // Only the event is waited for. The popup and the analytics line are checked with no
        // further frames, so they must be done by the time this wait ends.
        ASSERT_TRUE(FrameUntil([&] { return !failed.values.empty(); }));
        ASSERT_EQ(record.joinFailedPopups.size(), 1u);
        EXPECT_EQ(record.joinFailedPopups[0].first, c.header);
        EXPECT_EQ(record.joinFailedPopups[0].second, c.text);
        EXPECT_EQ(failed.values[0], c.message ? c.message : "");
        EXPECT_EQ(analytics->events,
                  c.analytics ? std::vector<std::string>{c.analytics} : std::vector<std::string>{});
    }
    EXPECT_TRUE(record.joinedRooms.empty());
    EXPECT_TRUE(record.allOnMainThread);
}

TEST_F(UDPManagerTest, AnErrorStateStopsTheReplayAndShowsTheDisconnectedPopup) {
    ASSERT_TRUE(Connect(/*timeoutSeconds=*/1));
    manager->StartReplay(0.1f, 0.2f);
    manager->Send(GameUDPEndpoints::TaskStart, Bytes{1}, true);
    // The server goes silent: the connection times out after the token's timeout.
    const auto silent = [&] {
        // Steps the app alone instead of calling Frame. The sleep lets real time pass, since the
        // deadline below is measured on the steady clock.
        app.Step(1.0 / 60.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    // Three seconds leave room for the one-second timeout and still end the loop if the popup
    // never comes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (record.disconnectedPopups == 0 && std::chrono::steady_clock::now() < deadline)
        silent();
    EXPECT_EQ(record.disconnectedPopups, 1);
    EXPECT_EQ(record.disconnectReason, "The connection to the room timed out.");
    EXPECT_EQ(manager->ClientState(), netcode::ClientState::ConnectionTimedOut);
    // No replay runs any more: nothing else is sent (and nothing counted as dropped).
    const auto dropped = manager->Counters().sendsWhileDisconnected;
    // Thirty steps of 1/60 s make half a second of app time, so a replay still running at 0.2 s
    // intervals would come due at least twice.
    for (int n = 0; n < 30; ++n)
        silent();
    EXPECT_EQ(manager->Counters().sendsWhileDisconnected, dropped);
    EXPECT_TRUE(record.allOnMainThread);
}

// A server that shuts down mid-match sends a disconnect: the player is told
// and led home, unless the match was over or the client had left itself.
TEST_F(UDPManagerTest, AServerClosingTheConnectionIsSaidUnlessTheMatchEndedOrWeLeft) {
    struct Case {
        const char* what;
        bool matchOver;
        bool weLeft;
        int popups;
    };
    const Case cases[] = {
        {"mid-match", false, false, 1},
        {"after the end", true, false, 0},
        {"after leaving", false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The manager and the record are shared by the three cases, so the count starts again for
        // each.
        record.disconnectedPopups = 0;
        record.matchOver = c.matchOver;
        ASSERT_TRUE(Connect());
        if (c.weLeft)
            manager->DisconnectFromServer();
        server.Drop();
        // The result is ignored on purpose: where no popup is expected the condition stays false
        // and the full 0.5 s passes, which gives an unwanted popup time to show up.
        FrameUntil([&] { return !manager->IsConnected() && record.disconnectedPopups > 0; }, 0.5);
        EXPECT_FALSE(manager->IsConnected());
        EXPECT_EQ(record.disconnectedPopups, c.popups);
        if (c.popups) {
            EXPECT_EQ(record.disconnectReason, "The room's server closed the connection.");
        }
    }
    EXPECT_TRUE(record.allOnMainThread);
}

TEST_F(UDPManagerTest, ReplayCanBeStartedAndStoppedFromAnotherThread) {
    ASSERT_TRUE(Connect());
    // A reliable message without an acknowledgement stays outstanding, so each replay has
    // something to resend.
    manager->Send(GameUDPEndpoints::TaskStart, Bytes{1}, true);  // the server never acknowledges
    // Joins before returning, so the call has finished on the other thread when the test goes on.
    const auto onWorker = [&](auto call) { std::thread(call).join(); };
    const auto replays = [&] { return manager->Counters().replays; };
    onWorker([&] { manager->StartReplay(0.1f, 0.2f); });
    // Starting from another thread replays nothing by itself; the count moves only once the app
    // runs.
    EXPECT_EQ(replays(), 0u);
    app.Run(1.0);  // first after 0.1 s, then every 0.2 s
    // Replays fall at 0.1, 0.3, 0.5, 0.7 and 0.9 s; the next would be at 1.1 s, outside the second
    // that was run.
    EXPECT_EQ(replays(), 5u);
    onWorker([&] { manager->StopReplay(); });
    app.Run(1.0);
    EXPECT_EQ(replays(), 5u);
}

TEST_F(UDPManagerTest, AnInvalidTokenIsAnErrorStateToo) {
    manager->ConnectToServer(Bytes(100, 0), kStart);
    // A refused token is reported through the same popup as a lost connection, so a waiting screen
    // needs to handle only one path.
    ASSERT_TRUE(FrameUntil([&] { return record.disconnectedPopups == 1; }, 1.0));
    EXPECT_FALSE(manager->IsConnected());
    EXPECT_NE(record.disconnectReason.find("ticket"), std::string::npos) << record.disconnectReason;
}

// Out of descriptors, the client cannot open its socket: the player is told,
// so that the load screen waiting for the connection lets go.
TEST_F(UDPManagerTest, ASocketThatCannotOpenIsSaidAsADisconnection) {
    // Made before the descriptors run out, so that the shortage meets only the client's own
    // connect.
    const auto token = server.Token(kStart, 5);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit few = old;
    // Only the soft limit is lowered, which lets the old value be put back later. The cap of 512
    // keeps the filling loop short, and min leaves an already smaller limit alone.
    few.rlim_cur = std::min<rlim_t>(old.rlim_cur, 512);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
    std::vector<int> filler;
    // Opens until the call fails, so no descriptor is left for a socket.
    for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;)
        filler.push_back(fd);
    // The failure has to happen inside this call, because the descriptors are given back right
    // after it.
    manager->ConnectToServer(token, kStart);
    // Released before any assertion can return early, or later tests would inherit the shortage.
    for (int fd : filler)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &old);

    ASSERT_TRUE(FrameUntil([&] { return record.disconnectedPopups == 1; }, 1.0));
    EXPECT_EQ(record.disconnectReason, "Could not open a network connection to the room.");
    EXPECT_FALSE(manager->IsConnected());
}

TEST_F(UDPManagerTest, SendsBeforeTheConnectionAreDroppedSilently) {
    manager->Send(GameUDPEndpoints::InputState, Bytes{1}, false);
    manager->Send(GameUDPEndpoints::KillPlayer, Bytes{2}, true);
    // Reliable and unreliable sends are counted alike.
    EXPECT_EQ(manager->Counters().sendsWhileDisconnected, 2u);
    ASSERT_TRUE(Connect());
    // Twenty frames give a wrongly queued message the chance to go out after the connection is up.
    for (int n = 0; n < 20; ++n)
        Frame();
    EXPECT_TRUE(server.received.empty());
}

TEST_F(UDPManagerTest, AfterADisconnectTheNextConnectionNumbersFromZero) {
    ASSERT_TRUE(Connect());
    for (int n = 0; n < 3; ++n)
        manager->Send(GameUDPEndpoints::TaskStart, Bytes{1}, true);
    ASSERT_TRUE(FrameUntil([&] { return server.received.size() == 3; }));
    EXPECT_EQ(server.received.back().sequence, 2);

    manager->DisconnectFromServer();
    EXPECT_FALSE(manager->IsConnected());
    // Emptied so that a size of 1 below can only mean the message of the new connection.
    server.received.clear();
    ASSERT_TRUE(Connect());
    manager->Send(GameUDPEndpoints::JoinMatch, Bytes{1}, true);
    ASSERT_TRUE(FrameUntil([&] { return server.received.size() == 1; }));
    EXPECT_EQ(server.received[0].sequence, 0);
}

TEST_F(UDPManagerTest, APayloadLargerThanTheReadBufferIsRefusedAndTheNextOneArrives) {
    // Stands in for an accepted join, so chat is delivered without a JoinMatch answer.
    record.hasMatch = true;
    ASSERT_TRUE(Connect());
    // One byte over the buffer is the smallest refused size, and exactly the buffer size is the
    // largest accepted. The fill bytes 7 and 8 show which of the two arrived.
    server.Send(GameUDPEndpoints::ChatMessage, Bytes(UDPManager::ReadBufferSize + 1, 7));
    server.Send(GameUDPEndpoints::ChatMessage, Bytes(UDPManager::ReadBufferSize, 8));
    ASSERT_TRUE(FrameUntil([&] { return record.messages.size() == 1; }));
    EXPECT_EQ(record.messages[0].payload, Bytes(UDPManager::ReadBufferSize, 8));
    EXPECT_EQ(manager->Counters().oversizedPayloads, 1u);
}

TEST_F(UDPManagerTest, ReliableTrafficSurvivesALossyLinkBothWaysAcrossThreads) {
    constexpr std::uint32_t kMessages = 1500;
    const LinkConditions bad{.dropRate = 0.2,
                             .duplicateRate = 0.05,
                             .reorderRate = 0.05,
                             .latency = 0.002,
                             .jitter = 0.002,
                             .reorderDelay = 0.003};
    manager->SetLinkConditions(bad, 5);
    server.link.emplace(bad, 6);
    record.hasMatch = true;
    ASSERT_TRUE(Connect());
    manager->StartReplay(0.1f, 0.2f);

    std::uint32_t clientSent = 0, serverSent = 0;
    // The bytes are in the machine's own order, which is enough because they are only compared
    // with other results of this function.
    const auto number = [](std::uint32_t n) {
        Bytes b(4);
        std::memcpy(b.data(), &n, 4);
        return b;
    };
    int replays = 0;
    const bool done = FrameUntil(
        [&] {
            // Sends only while fewer than 16 messages are unacknowledged and the next slot is
            // free, so a slow link holds the sender back instead of overrunning its resend buffer.
            while (clientSent < kMessages && manager->OutstandingReliable() < 16 &&
                   manager->NextReliableSlotFree()) {
                manager->Send(GameUDPEndpoints::ChatMessage, number(clientSent++), true);
            }
            while (serverSent < kMessages && server.channel.OutstandingReliable() < 16 &&
                   server.channel.NextReliableSlotFree()) {
                server.Send(GameUDPEndpoints::ChatMessage, number(serverSent++));
            }
            // The manager resends on the timer started above, but the server's channel is replayed
            // by hand here, on every twelfth check of the condition.
            if (++replays % 12 == 0)
                server.channel.ReplayBuffer();
            // Uses "at least" so that a duplicate delivery still ends the wait; the exact size
            // checks afterwards then catch it.
            return server.received.size() >= kMessages && record.messages.size() >= kMessages;
        },
        20.0);
    ASSERT_TRUE(done) << server.received.size() << " / " << record.messages.size();
    ASSERT_EQ(server.received.size(), kMessages);
    ASSERT_EQ(record.messages.size(), kMessages);
    // Message n must hold number n on both sides, which proves order as well as completeness.
    for (std::uint32_t n = 0; n < kMessages; ++n) {
        ASSERT_EQ(server.received[n].payload, number(n));
        ASSERT_EQ(record.messages[n].payload, number(n));
    }
    const auto counters = manager->Counters();
    // Shows that the losses were really repaired by resending, and that the run did not pass on a
    // link that happened to lose nothing.
    EXPECT_GT(counters.replays, 0u);
    EXPECT_GT(counters.messagesResent, 0u);
    EXPECT_TRUE(record.allOnMainThread);
}

}  // namespace
}  // namespace vexor::net::game
