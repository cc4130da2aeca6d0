/*
 * Feeds a GameplayManager with flatbuffers messages built in memory and checks its player list,
 * its state and the events it puts on the bus. The fixture makes the settings, bus, manager,
 * session double and world anew for each test. Join hands over a join answer directly, while Send
 * goes through OnMessage with one payload per message kind. A Recorder turns the bus events into
 * strings in the order they arrive, and the tests clear that list between steps, so that an
 * expectation covers just the last action.
 */
#include "match/GameplayManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/EventManager.h"
#include "core/EventNames.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Application.h"
#include "match/MatchSession.h"
#include "match/World.h"
#include "protocol/GameMessageSink.h"
#include "protocol/PacketHelper.h"
#include "schema/game_generated.h"

namespace {

using namespace vexor;
using match::GameplayManager;
using protocol::GameUDPEndpoints;
using State = GameplayManager::State;
using Bytes = std::vector<std::uint8_t>;

struct PlayerEntry {
    std::uint8_t number;
    std::uint8_t color;
    const char* name;
};

// The bytes are copied out because the builder owns its buffer and frees it on return. The 256 is
// just the starting size; the builder grows when a message needs more.
template <typename Build>
Bytes Finish(Build build) {
    flatbuffers::FlatBufferBuilder fbb(256);
    fbb.Finish(build(fbb));
    return Bytes(fbb.GetBufferPointer(), fbb.GetBufferPointer() + fbb.GetSize());
}

// Flatbuffers does not allow one object to be started inside another, so each player is finished
// first and the vector is then made from the collected offsets.
flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<UDPPackets::Player>>> Players(
    flatbuffers::FlatBufferBuilder& fbb, const std::vector<PlayerEntry>& players) {
    std::vector<flatbuffers::Offset<UDPPackets::Player>> offsets;
    for (const auto& p : players)
        offsets.push_back(UDPPackets::CreatePlayerDirect(fbb, p.number, p.color, false, p.name));
    return fbb.CreateVector(offsets);
}

// The answer always accepts the join. Settings, state and strings are created before the enclosing
// ack is started, as flatbuffers needs the children first.
Bytes JoinAnswer(bool isPrivate, std::uint8_t me, std::uint8_t minPlayers,
                 const std::vector<PlayerEntry>& players) {
    return Finish([&](auto& fbb) {
        auto settings = UDPPackets::CreateOnlineGameSettings(fbb, 1, 10, minPlayers);
        auto state = UDPPackets::CreateOnlineGameState(fbb, Players(fbb, players));
        return UDPPackets::CreateJoinMatchAck(fbb, true, fbb.CreateString("ok"), me,
                                              fbb.CreateString("ABCDEF"), settings, state,
                                              isPrivate, false);
    });
}

// Session double whose profile name "Me" can differ from the name in a join answer, which lets a
// test see which of the two wins. Disconnects and popups are recorded; replay, router and wait
// popup calls do nothing.
struct Session : match::MatchSession {
    std::uint8_t number = 0;
    int disconnects = 0;
    std::vector<std::string> popups;
    std::uint8_t LocalPlayerNumber() const override { return number; }
    std::string LocalProfileName() const override { return "Me"; }
    std::string JoinedRoomID() const override { return "ABCDEF"; }
    bool TransportExists() const override { return true; }
    void DisconnectTransport() override { ++disconnects; }
    void StartReplay(float, float) override {}
    void CloseRouterSession() override {}
    void SetWaitPopupOpen(bool) override {}
    // Kept as "header|message" for a single comparison. The callback is dropped, so nothing that
    // hangs on closing the popup runs here.
    void ShowKickedPopup(std::string_view header, std::string_view message,
                         std::function<void()>) override {
        popups.push_back(std::string(header) + "|" + std::string(message));
    }
};

// Records the events of the bus in order, as "name:value".
struct Recorder : engine::Object {
    std::vector<std::string> seen;
    void OnJoin(const core::EventDataPtr& d) {
        seen.push_back("g-pj:" + std::to_string(core::EventCast<core::EventDataInt>(d)->value));
    }
    // A kick of player 2 with colour 5 reads "g-pd:2 kicked c5"; without the kick flag the middle
    // word is left out.
    void OnLeave(const core::EventDataPtr& d) {
        auto e = core::EventCast<core::EventPlayerDisconnectData>(d);
        seen.push_back("g-pd:" + std::to_string(e->PlayerNumber) + (e->Kicked ? " kicked" : "") +
                       " c" + std::to_string(e->ColorIndex));
    }
    void OnEnd(const core::EventDataPtr&) { seen.push_back("g-eg"); }
};

class GameplayManagerTest : public ::testing::Test {
  protected:
    // New settings keep a stored hat or a game count of one test out of the next. The recorder
    // listens before any join, so the first announcements are caught too.
    void SetUp() override {
        engine::Settings::SetCurrent(std::make_unique<engine::Settings>());
        bus = core::EventManager::Make();
        gm = GameplayManager::Make();
        bus->Listen<&Recorder::OnJoin>(core::EventNames::PlayerJoined, &events);
        bus->Listen<&Recorder::OnLeave>(core::EventNames::PlayerDisconnected, &events);
        bus->Listen<&Recorder::OnEnd>(core::EventNames::GameEnded, &events);
        auto owned = std::make_unique<Session>();
        // The raw pointer is taken before ownership moves to MatchSession. It stays usable until
        // TearDown replaces the current session.
        session = owned.get();
        match::MatchSession::SetCurrent(std::move(owned));
        world = app.GetEngine().CreateNode("World")->AddComponent<match::World>();
    }
    void TearDown() override { match::MatchSession::SetCurrent(nullptr); }

    // The session's number is set before the answer is applied, so both agree on who is local.
    // With the default minimum of 4, a room of two or three stays in WaitingForPlayers.
    void Join(bool isPrivate, std::uint8_t me, std::vector<PlayerEntry> players,
              std::uint8_t minPlayers = 4) {
        session->number = me;
        const Bytes answer = JoinAnswer(isPrivate, me, minPlayers, players);
        gm->ApplyJoinAnswer(*flatbuffers::GetRoot<UDPPackets::JoinMatchAck>(answer.data()));
    }

    // Unlike Join, this takes the path on which a payload that does not verify is dropped.
    void Send(GameUDPEndpoints kind, const Bytes& payload) { gm->OnMessage(kind, payload, 0); }

    engine::TestApplication app;
    core::EventManager* bus = nullptr;
    GameplayManager* gm = nullptr;
    Session* session = nullptr;
    match::World* world = nullptr;
    Recorder events;
};

Bytes PlayerJoinOf(const std::vector<PlayerEntry>& players) {
    return Finish(
        [&](auto& fbb) { return UDPPackets::CreatePlayerJoin(fbb, Players(fbb, players)); });
}

// The second field is fixed at 3. The lobby test expects c0 in the event, which is neither this 3
// nor the colour 1 that player joined with.
Bytes Disconnect(std::uint8_t number) {
    return Finish([&](auto& fbb) { return UDPPackets::CreatePlayerDisconnect(fbb, number, 3); });
}

Bytes Kick(int number) {
    return Finish([&](auto& fbb) { return UDPPackets::CreateKickUser(fbb, number); });
}

Bytes GameEndOf(std::uint8_t winner, std::uint8_t reason, std::vector<std::uint8_t> vexors) {
    return Finish(
        [&](auto& fbb) { return UDPPackets::CreateGameEndDirect(fbb, winner, &vexors, reason); });
}

// Player 2 is listed second but announced first; the others follow in list order. Its listed name
// gives way to the profile name, and three players are too few to leave WaitingForPlayers.
TEST_F(GameplayManagerTest, JoinAnnouncesTheLocalPlayerFirstWithItsProfileName) {
    Join(false, 2, {{1, 0, "Ann"}, {2, 3, "server-name"}, {3, 4, "Cid"}});
    EXPECT_EQ(events.seen, (std::vector<std::string>{"g-pj:2", "g-pj:1", "g-pj:3"}));
    EXPECT_EQ(gm->GetPlayer(2)->Name, "Me");
    EXPECT_TRUE(gm->GetPlayer(2)->IsCurrent);
    EXPECT_FALSE(gm->GetPlayer(1)->IsCurrent);
    EXPECT_EQ(gm->GetState(), State::WaitingForPlayers);
    EXPECT_EQ(gm->GameSettings.RoomID, "ABCDEF");
    EXPECT_EQ(gm->GameSettings.CrewVisionRadius, 6.0f);
}

// One player plus three arrivals makes 4, exactly the minimum, so only the privacy of the room
// decides the state. Both rounds use the same manager, so the second also covers a repeated join
// answer.
TEST_F(GameplayManagerTest, PlayerJoinMovesAPublicRoomToStartingButNotAPrivateOne) {
    for (bool isPrivate : {false, true}) {
        events.seen.clear();
        Join(isPrivate, 1, {{1, 0, "Me"}});
        events.seen.clear();
        Send(GameUDPEndpoints::PlayerJoin, PlayerJoinOf({{2, 1, "B"}, {3, 2, "C"}, {4, 3, "D"}}));
        EXPECT_EQ(gm->GetState(), isPrivate ? State::WaitingForPlayers : State::Starting);
        EXPECT_EQ(events.seen, (std::vector<std::string>{"g-pj:2", "g-pj:3", "g-pj:4"}));
        EXPECT_EQ(gm->GetNumPlayers(), 4);
    }
}

// Four players meet the minimum at once, and losing one leaves 3, which takes the state back. Once
// playing, the entry has to stay, marked as left, instead of being removed.
TEST_F(GameplayManagerTest, DisconnectRemovesInTheLobbyAndMarksLeftDuringAGame) {
    Join(false, 1, {{1, 0, "Me"}, {2, 1, "B"}, {3, 2, "C"}, {4, 3, "D"}});
    ASSERT_EQ(gm->GetState(), State::Starting);
    events.seen.clear();
    Send(GameUDPEndpoints::PlayerDisconnect, Disconnect(2));
    EXPECT_EQ(gm->GetState(), State::WaitingForPlayers) << "below MinPlayers cancels the countdown";
    EXPECT_EQ(gm->GetPlayer(2), nullptr);
    EXPECT_EQ(events.seen, (std::vector<std::string>{"g-pd:2 c0"}));

    // Set directly, with no GameStart message, as only the state matters to the next disconnect.
    gm->SetState(State::Playing);
    Send(GameUDPEndpoints::PlayerDisconnect, Disconnect(3));
    ASSERT_NE(gm->GetPlayer(3), nullptr);
    EXPECT_TRUE(gm->GetPlayer(3)->Left);

    events.seen.clear();
    Send(GameUDPEndpoints::PlayerDisconnect, Disconnect(9));
    EXPECT_TRUE(events.seen.empty()) << "an unknown number changes nothing";
}

TEST_F(GameplayManagerTest, KickOfTheLocalPlayerShowsThePopupAndOfAnotherAnnouncesIt) {
    Join(true, 1, {{1, 0, "Me"}, {2, 5, "B"}});
    events.seen.clear();
    Send(GameUDPEndpoints::KickUser, Kick(2));
    EXPECT_EQ(events.seen, (std::vector<std::string>{"g-pd:2 kicked c5"}));
    EXPECT_EQ(gm->GetPlayer(2), nullptr);

    events.seen.clear();
    // Kicking the local player takes another path: no disconnect event, but the transport is
    // closed once and the popup shown.
    Send(GameUDPEndpoints::KickUser, Kick(1));
    EXPECT_TRUE(events.seen.empty());
    EXPECT_EQ(session->disconnects, 1);
    EXPECT_EQ(session->popups,
              (std::vector<std::string>{"oops!|You have been kicked out of the room!"}));
}

TEST_F(GameplayManagerTest, GameEndDuringAMeetingIsHeldBackAndCountsTheGame) {
    Join(false, 1, {{1, 0, "Me"}, {2, 1, "B"}});
    Send(GameUDPEndpoints::ReportBody,
         Finish([](auto& fbb) { return UDPPackets::CreateReportBodyInfo(fbb, 2, 1, 30); }));
    ASSERT_TRUE(world->UIBusy());
    Send(GameUDPEndpoints::GameEnd, GameEndOf(2, 3, {2}));
    EXPECT_EQ(gm->GetState(), State::Finished);
    ASSERT_TRUE(gm->GameEndData);
    EXPECT_EQ(gm->GameEndData->Reason, 3);
    EXPECT_TRUE(gm->GetPlayer(2)->Vexor);
    // The list still holds the announcements from Join, so only its last entry is checked. The
    // test for empty comes first because back() on an empty vector is undefined.
    EXPECT_TRUE(events.seen.empty() || events.seen.back() != "g-eg");

    // Plays the part of the meeting's screen closing, which releases the held event.
    bus->Dispatch(core::EventNames::ChatUIHidden);
    ASSERT_FALSE(events.seen.empty());
    EXPECT_EQ(events.seen.back(), "g-eg") << "the world passes the held end on";
    events.seen.clear();
    Send(GameUDPEndpoints::GameEnd, GameEndOf(1, 1, {2}));
    EXPECT_EQ(events.seen, (std::vector<std::string>{"g-eg"})) << "no meeting: at once";
    // The held end and the immediate one count once each.
    EXPECT_EQ(engine::Settings::Current().GetInt("NumberOfGamesPlayed"), 2);
}

TEST_F(GameplayManagerTest, InGameChatIsForTheLobbyAndTheDead) {
    Join(false, 1, {{1, 0, "Me"}, {2, 1, "B"}});
    EXPECT_TRUE(gm->IsInGameChatAvailable());
    gm->SetState(State::Playing);
    EXPECT_FALSE(gm->IsInGameChatAvailable());
    // The killer comes before the victim, so here player 2 kills the local player 1.
    Send(GameUDPEndpoints::KillPlayerAck,
         Finish([](auto& fbb) { return UDPPackets::CreateKillPlayerAck(fbb, 2, 1); }));
    EXPECT_TRUE(gm->IsInGameChatAvailable());
}

TEST_F(GameplayManagerTest, AStoredHatIsRequestedAgainWhenTheLocalPlayerIsAdded) {
    struct Sink : protocol::GameMessageSink {
        std::vector<GameUDPEndpoints> sent;
        void Send(GameUDPEndpoints e, std::span<const std::uint8_t>, bool) override {
            sent.push_back(e);
        }
    } sink;
    // The sink is a local object, so it must be unset again before the test returns, or
    // PacketHelper would keep a dangling pointer.
    protocol::PacketHelper::SetSink(&sink);
    // Stored before Join, because the request goes out while the local player is being added. The
    // single entry expected below also shows that adding player 2 sends none.
    engine::Settings::Current().SetInt("HatIndex", 0x107);
    Join(false, 1, {{1, 0, "Me"}, {2, 1, "B"}});
    protocol::PacketHelper::SetSink(nullptr);
    EXPECT_EQ(sink.sent, (std::vector<GameUDPEndpoints>{GameUDPEndpoints::PlayerHatPetCustomize}));
}

TEST_F(GameplayManagerTest, PayloadsThatDoNotVerifyChangeNothing) {
    Join(false, 1, {{1, 0, "Me"}, {2, 1, "B"}});
    events.seen.clear();
    // A flatbuffer starts with a little-endian 32-bit offset to its root. These first four bytes
    // give 0x7fffffff, far beyond the 7 bytes there are, so verification fails.
    const Bytes garbage{0xff, 0xff, 0xff, 0x7f, 1, 2, 3};
    for (auto kind : {GameUDPEndpoints::PlayerJoin, GameUDPEndpoints::PlayerDisconnect,
                      GameUDPEndpoints::GameStart, GameUDPEndpoints::GameEnd,
                      GameUDPEndpoints::KickUser, GameUDPEndpoints::KillPlayerAck})
        Send(kind, garbage);
    // An empty payload has not even room for the root offset.
    Send(GameUDPEndpoints::GameEnd, {});
    EXPECT_TRUE(events.seen.empty());
    EXPECT_EQ(gm->GetState(), State::WaitingForPlayers);
    EXPECT_EQ(gm->GetNumPlayers(), 2);
}

}  // namespace
