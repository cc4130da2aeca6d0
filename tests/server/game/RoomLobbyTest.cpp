/*
 * Exercises a room before its game starts: who gets which number and colour, when the countdown
 * runs, what a private room's host may do, and when a room closes. Most tests drive one Room
 * through RoomHarness, whose calls empty the room's outbox into a log that Received and Count
 * filter by player number; one goes through RoomRegistry instead. In the harness time moves only
 * through Advance, so a countdown ends when a test says so. Refused requests are told apart from
 * Hostile ones, which here carry a colour or player number out of range.
 */
#include <gtest/gtest.h>

#include "RoomHarness.h"
#include "server/game/RoomRegistry.h"

namespace vexor::server::game::testing {
namespace {

// The log must be cleared before the third join: cid takes over ann's number 1, so ann's own
// answer would otherwise be found under it too. The colours trace the same reuse: ann swapped 0
// for 5 and left, bob still holds 1, so cid gets 0.
TEST(RoomLobby, JoinAnswersWithLowestNumberFirstFreeColourAndTheWholeList) {
    RoomHarness h;
    uint8_t a = h.Join("ann");
    uint8_t b = h.Join("bob");
    ASSERT_EQ(a, 1);
    ASSERT_EQ(b, 2);
    h.Send(a, in::PlayerCustomize{5});
    h.Leave(a);
    h.Clear();
    uint8_t c = h.Join("cid");
    EXPECT_EQ(c, 1) << "a freed number is reused";

    auto acks = h.Received<out::JoinMatchAck>(c);
    ASSERT_EQ(acks.size(), 1u);
    const auto& ack = acks[0];
    EXPECT_TRUE(ack.Success);
    EXPECT_EQ(ack.PlayerIndex, 1);
    EXPECT_EQ(ack.RoomID, "ROOM01");
    EXPECT_FALSE(ack.Private);
    EXPECT_FALSE(ack.IsHost);
    ASSERT_EQ(ack.Players.size(), 2u);
    EXPECT_EQ(ack.Players[0].Number, 1);
    EXPECT_EQ(ack.Players[0].Color, 0) << "colour 0 is free again";
    EXPECT_EQ(ack.Players[1].Name, "bob");
    EXPECT_EQ(ack.Players[1].Color, 1);

    // Those already present get a PlayerJoin listing just the newcomer, while the newcomer's
    // answer carries the full list of two.
    auto joins = h.Received<out::PlayerJoin>(b);
    ASSERT_EQ(joins.size(), 1u);
    ASSERT_EQ(joins[0].Players.size(), 1u);
    EXPECT_EQ(joins[0].Players[0].Name, "cid");
    EXPECT_EQ(h.Count<out::PlayerJoin>(c), 0) << "the joiner learns about itself from its answer";
}

// TestProfile sets MinPlayers to 4, so the third join must stay silent and the fourth starts the
// countdown.
TEST(RoomLobby, PublicRoomCountsDownAtMinPlayersAndFewerPlayersCallItOff) {
    RoomHarness h;
    for (int i = 0; i < 3; ++i)
        h.Join();
    EXPECT_EQ(h.Count<out::StartingSoon>(1), 0);
    uint8_t fourth = h.Join();
    EXPECT_EQ(h.Count<out::StartingSoon>(1), 1);
    EXPECT_EQ(h.Count<out::StartingSoon>(fourth), 1);
    EXPECT_EQ(h.room.State(), RoomState::Starting);

    // Dropping back to three cancels the countdown: five more seconds, well past the start time,
    // bring no GameStart.
    h.Leave(fourth);
    EXPECT_EQ(h.room.State(), RoomState::WaitingForPlayers);
    auto gone = h.Received<out::PlayerDisconnect>(1);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].Number, fourth);
    h.Advance(5);
    EXPECT_EQ(h.Count<out::GameStart>(1), 0);

    // The replacement takes the freed number 4, which is why the loop below can check players 1 to
    // 4.
    h.Join();
    h.Advance(h.room.Settings().StartTimeInSeconds + 0.1);
    EXPECT_EQ(h.room.State(), RoomState::Playing);
    for (uint8_t n = 1; n <= 4; ++n)
        EXPECT_EQ(h.Count<out::GameStart>(n), 1);
}

// The cases rest on two rooms prepared here: FULL01 holds its two allowed players, and GAME01 has
// reached four and started. Both are created at time 0, so the update at 10 lies past the
// countdown.
TEST(RoomLobby, RegistryRefusals) {
    Catalogue catalogue = TestCatalogue();
    StationLayout layout = TestLayout();
    RoomRegistry registry(catalogue, layout, [] { return std::make_unique<OpenFloor>(); });
    auto profile = TestProfile();
    profile.settings.MaxPlayers = 2;
    ASSERT_TRUE(registry.Create({"FULL01", profile, false, 1}, 0));
    ASSERT_TRUE(registry.Create({"GAME01", TestProfile(), false, 1}, 0));
    EXPECT_FALSE(registry.Create({"FULL01", profile, false, 1}, 0)) << "ids are unique";
    registry.Join("FULL01", "FULL01", "u1", "a");
    registry.Join("FULL01", "FULL01", "u2", "b");
    for (int i = 0; i < 4; ++i)
        registry.Join("GAME01", "GAME01", "g" + std::to_string(i), "g");
    WorkerPool oneThread(1);
    registry.Update(10, oneThread, [](Room&) {});
    ASSERT_TRUE(registry.Find("GAME01")->IsStarted());

    struct Case {
        const char* assigned;
        const char* requested;
        const char* message;
    };
    // The order of the checks shows in the cases that fail twice. A player assigned to GAME01 who
    // asks for NOPE00 gets invalid-room, although the ids differ too; one who asks for FULL01 gets
    // unassigned-room, although that room is also full.
    const Case cases[] = {
        {"NOPE00", "NOPE00", "invalid-room"},    {"GAME01", "NOPE00", "invalid-room"},
        {"GAME01", "FULL01", "unassigned-room"}, {"FULL01", "FULL01", "room-full"},
        {"GAME01", "GAME01", "room-started"},
    };
    // A refusal carries no room and echoes the requested id, not the assigned one.
    for (const auto& c : cases) {
        auto result = registry.Join(c.assigned, c.requested, "late", "late");
        EXPECT_EQ(result.room, nullptr) << c.message;
        EXPECT_FALSE(result.refusal.Success);
        EXPECT_EQ(result.refusal.Message, c.message);
        EXPECT_EQ(result.refusal.RoomID, c.requested);
    }
}

TEST(RoomLobby, PrivateRoomHostStartsKicksAndHandsOver) {
    RoomHarness h(TestProfile(), true);
    uint8_t host = h.Join("host");
    uint8_t two = h.Join();
    uint8_t three = h.Join();
    EXPECT_TRUE(h.Received<out::JoinMatchAck>(host)[0].IsHost);
    EXPECT_TRUE(h.Received<out::JoinMatchAck>(host)[0].Private);
    EXPECT_FALSE(h.Received<out::JoinMatchAck>(two)[0].IsHost);

    EXPECT_EQ(h.Send(two, in::KickUser{three}), Verdict::Refused) << "only the host kicks";
    EXPECT_EQ(h.Send(host, in::KickUser{three}), Verdict::Accepted);
    auto kicks = h.Received<out::KickUser>(three);
    ASSERT_EQ(kicks.size(), 1u) << "the kicked player hears it too";
    EXPECT_EQ(kicks[0].PlayerNumber, three);
    // Besides the message, the kicked number is queued as an eviction for the caller to collect,
    // and the player no longer counts as present.
    EXPECT_EQ(h.room.TakeEvictions(), std::vector<uint8_t>{three});
    EXPECT_EQ(h.room.PlayerCount(), 2u);

    // Two more joins bring the room to four, enough for a public start, so the silence is due to
    // the room being private.
    h.Join();
    h.Join();
    EXPECT_EQ(h.Count<out::StartingSoon>(host), 0) << "a private room waits for its host";
    EXPECT_EQ(h.Send(two, in::GameStart{}), Verdict::Refused);

    h.Leave(host);
    auto switches = h.Received<out::SwitchHost>(two);
    ASSERT_EQ(switches.size(), 1u);
    EXPECT_EQ(switches[0].NewHost, two) << "the lowest remaining number";
    EXPECT_EQ(h.room.Host(), two);
    EXPECT_EQ(h.Send(two, in::GameStart{}), Verdict::Refused) << "three players are too few";
    h.Join();
    EXPECT_EQ(h.Send(two, in::GameStart{}), Verdict::Accepted);
    EXPECT_EQ(h.Count<out::StartingSoon>(two), 1);
    h.Advance(h.room.Settings().PrivateRoomStartTimeInSeconds + 0.1);
    EXPECT_EQ(h.Count<out::GameStart>(two), 1);
    // Number 1 was freed when the first host left and went to the last joiner, so the target is
    // present and the running game is what refuses the kick.
    EXPECT_EQ(h.Send(two, in::KickUser{host}), Verdict::Refused) << "no kicking during a game";
}

TEST(RoomLobby, HostMakesThePrivateRoomPublic) {
    RoomHarness h(TestProfile(), true);
    uint8_t host = h.Join();
    for (int i = 0; i < 3; ++i)
        h.Join();
    // Turning public has the effect a fourth join has in a public room: the minimum is already
    // met, so the countdown begins at once. The host role ends with it, so the same player cannot
    // switch the room back.
    EXPECT_EQ(h.Send(2, in::ToggleRoomType{}), Verdict::Refused);
    EXPECT_EQ(h.Send(host, in::ToggleRoomType{}), Verdict::Accepted);
    EXPECT_FALSE(h.room.IsPrivate());
    EXPECT_EQ(h.Count<out::ToggleRoomType>(3), 1);
    EXPECT_EQ(h.Count<out::StartingSoon>(3), 1) << "already enough players for a public start";
    EXPECT_EQ(h.Send(host, in::ToggleRoomType{}), Verdict::Refused) << "no host any more";
}

TEST(RoomLobby, ColoursAreExclusiveHatsAndPetsAreNot) {
    RoomHarness h;
    uint8_t a = h.Join();
    uint8_t b = h.Join();
    h.Clear();
    EXPECT_EQ(h.Send(a, in::PlayerCustomize{7}), Verdict::Accepted);
    auto seen = h.Received<out::PlayerCustomizeResponse>(b);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].ColorIndex, 7);

    h.Clear();
    // The refusal is still answered, but to b alone and with the colour b holds, 1 from its join.
    EXPECT_EQ(h.Send(b, in::PlayerCustomize{7}), Verdict::Refused);
    EXPECT_EQ(h.Count<out::PlayerCustomizeResponse>(a), 0) << "a refusal is private";
    auto answer = h.Received<out::PlayerCustomizeResponse>(b);
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].Initiator, b);
    EXPECT_EQ(answer[0].ColorIndex, 1) << "its unchanged colour unlocks its popup";

    // With hatCount 5 and petCount 3, the pair {5, 3} sits on the upper bound of both ranges; 6
    // and 4 further down are the first values beyond.
    EXPECT_EQ(h.Send(a, in::PlayerHatPetCustomize{5, 3}), Verdict::Accepted);
    EXPECT_EQ(h.Send(b, in::PlayerHatPetCustomize{5, 3}), Verdict::Accepted);
    auto hats = h.Received<out::PlayerHatPetCustomizeResponse>(a);
    ASSERT_EQ(hats.size(), 2u);
    EXPECT_EQ(hats[1].PlayerNumber, b);
    EXPECT_EQ(hats[1].HatIndex, 5);
    EXPECT_EQ(hats[1].PetIndex, 3);

    // One bad half voids the whole request: {6, 0} leaves the pet at 3, and {0, 4} leaves the hat
    // at 5.
    h.Clear();
    EXPECT_EQ(h.Send(a, in::PlayerHatPetCustomize{6, 0}), Verdict::Refused) << "no hat 6";
    EXPECT_EQ(h.Send(a, in::PlayerHatPetCustomize{0, 4}), Verdict::Refused) << "no pet 4";
    EXPECT_EQ(h.Count<out::PlayerHatPetCustomizeResponse>(b), 0);
    auto kept = h.Received<out::PlayerHatPetCustomizeResponse>(a);
    ASSERT_EQ(kept.size(), 2u) << "each refusal unlocks the asker's popup";
    for (const auto& k : kept) {
        EXPECT_EQ(k.PlayerNumber, a);
        EXPECT_EQ(k.HatIndex, 5) << "unchanged";
        EXPECT_EQ(k.PetIndex, 3) << "unchanged";
    }
}

// A room deals exactly the Vexors its join answer names: the count is cut
// to what a full room can hold, and the start waits for enough players.
TEST(RoomLobby, TheVexorCountToldIsTheCountDealt) {
    // The asked value goes in as NumVexors; told and startsAt are the NumVexors and MinPlayers the
    // room must report after adjusting them. Asking for 2 in a room of ten raises a minimum of 4
    // to 5, but a room capped at 4 has no space for a fifth player, so the count drops to 1.
    struct Case {
        uint8_t maxPlayers, minPlayers, asked;
        uint8_t told, startsAt;
    };
    const Case cases[] = {
        {10, 4, 2, 2, 5},                    // four players cannot hide two Vexors
        {10, 4, 1, 1, 4}, {10, 7, 2, 2, 7},  // a higher minimum stands
        {4, 4, 2, 1, 4},                     // a full room of four holds one
        {10, 4, 0, 1, 4},                    // there is always a Vexor
    };
    for (const auto& c : cases) {
        // The casts print the uint8_t values as numbers; streamed as they are, they would come out
        // as characters.
        SCOPED_TRACE(::testing::Message()
                     << "max " << int(c.maxPlayers) << ", asked " << int(c.asked));
        auto profile = TestProfile();
        profile.settings.MaxPlayers = c.maxPlayers;
        profile.settings.MinPlayers = c.minPlayers;
        profile.settings.NumVexors = c.asked;
        RoomHarness h(profile);
        // One player short of startsAt the room must still be waiting, even after a full
        // countdown's time.
        for (int i = 1; i < c.startsAt; ++i)
            h.Join();
        h.Advance(h.room.Settings().StartTimeInSeconds + 0.1);
        EXPECT_EQ(h.room.State(), RoomState::WaitingForPlayers);
        uint8_t last = h.Join();
        // Settings is copied because Received returns a temporary vector; a reference into it
        // would dangle after this statement.
        const auto told = h.Received<out::JoinMatchAck>(last).at(0).Settings;
        EXPECT_EQ(told.NumVexors, c.told);
        EXPECT_EQ(told.MinPlayers, c.startsAt);
        h.Advance(h.room.Settings().StartTimeInSeconds + 0.1);
        ASSERT_EQ(h.room.State(), RoomState::Playing);
        EXPECT_EQ(h.room.Players().Vexors().size(), c.told);
        // The GameStart sent to a Vexor names the whole group, so its list has to be as long as
        // the dealt count.
        for (uint8_t v : h.room.Players().Vexors())
            EXPECT_EQ(h.Received<out::GameStart>(v).at(0).Vexors.size(), c.told);
    }
}

// Who joins while the start counts down hears it like those who were there.
TEST(RoomLobby, AJoinerDuringTheCountdownHearsIt) {
    for (bool isPrivate : {true, false}) {
        SCOPED_TRACE(isPrivate ? "private" : "public");
        RoomHarness h(TestProfile(), isPrivate);
        uint8_t host = h.Join();
        for (int i = 0; i < 3; ++i)
            h.Join();
        // A private room counts down only on its host's GameStart, while the public one began at
        // the fourth join.
        if (isPrivate) {
            ASSERT_EQ(h.Send(host, in::GameStart{}), Verdict::Accepted);
        }
        ASSERT_EQ(h.room.State(), RoomState::Starting);
        uint8_t late = h.Join();
        // The host's count stays at one: a late join does not repeat the message to those who
        // already have it.
        EXPECT_EQ(h.Count<out::StartingSoon>(host), 1);
        EXPECT_EQ(h.Count<out::StartingSoon>(late), 1);
        // Testing the address for equality picks messages sent to the late player alone. The log
        // keeps sending order, so comparing the two iterators tells which message went out first.
        auto& sent = h.sent;
        auto ack = std::find_if(sent.begin(), sent.end(), [&](const Outgoing& o) {
            return o.to == Bit(late) && std::holds_alternative<out::JoinMatchAck>(o.message);
        });
        auto soon = std::find_if(sent.begin(), sent.end(), [&](const Outgoing& o) {
            return o.to == Bit(late) && std::holds_alternative<out::StartingSoon>(o.message);
        });
        EXPECT_LT(ack, soon) << "the client needs its match before the countdown";
        h.Advance(5);
        EXPECT_EQ(h.Count<out::GameStart>(late), 1);
    }
}

// The player is in a public room and is no host, yet kicking number 40 is Hostile rather than
// Refused, so the range counts before the right to kick.
TEST(RoomLobby, OutOfRangeLobbyValuesAreHostile) {
    RoomHarness h;
    uint8_t a = h.Join();
    EXPECT_EQ(h.Send(a, in::PlayerCustomize{12}), Verdict::Hostile);
    EXPECT_EQ(h.Send(a, in::KickUser{40}), Verdict::Hostile);
}

TEST(RoomLobby, EmptyRoomClosesAfterItsTimeout) {
    RoomHarness h;
    uint8_t a = h.Join();
    h.Advance(30);
    EXPECT_FALSE(h.room.IsClosed()) << "somebody is in it";
    h.Leave(a);
    // The timeout is inclusive: advancing by exactly emptyRoomSeconds after the last player leaves
    // is enough.
    h.Advance(TestProfile().timings.emptyRoomSeconds);
    EXPECT_TRUE(h.room.IsClosed());
}

}  // namespace
}  // namespace vexor::server::game::testing
