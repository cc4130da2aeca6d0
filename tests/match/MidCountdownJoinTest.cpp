// Joining a public room whose game is about to start: the join answer lists
// enough players for the countdown, and the world shows each listed player
// at its spawn point with its name and colour, the local player in control,
// and keeps its slots right as others come and go before the start.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StationWorldFixture.h"
#include "engine/scene/SpriteRenderer.h"
#include "engine/ui/Text.h"

namespace vexor {
namespace {

using E = protocol::GameUDPEndpoints;
using State = match::GameplayManager::State;

struct Listed {
    std::uint8_t number;
    std::uint8_t color;
    const char* name;
};

// The local player (1) is listed between the others.
const std::vector<Listed> kRoom{{3, 5, "Ann"}, {1, 2, "Me"}, {4, 7, "Bob"}};

class MidCountdownJoinTest : public testing::StationWorldTest {
  protected:
    // Each name is created as an argument, so it is finished before its player table starts, and
    // the vector is made only after all the players.
    template <typename Fbb>
    static auto Players(Fbb& fbb, const std::vector<Listed>& listed) {
        std::vector<flatbuffers::Offset<UDPPackets::Player>> players;
        for (const Listed& p : listed)
            players.push_back(
                UDPPackets::CreatePlayer(fbb, p.number, p.color, false, fbb.CreateString(p.name)));
        return fbb.CreateVector(players);
    }
    // The minimum of 3 equals the size of kRoom, so the answer alone starts the countdown. The 0
    // after the accepted flag is a null offset, which leaves the message text out.
    void JoinAnswer() {
        const testing::Bytes answer = testing::Finish([](auto& fbb) {
            const auto players = Players(fbb, kRoom);
            auto settings = UDPPackets::CreateOnlineGameSettings(fbb, 1, kSlots, 3);
            return UDPPackets::CreateJoinMatchAck(fbb, true, 0, 1, fbb.CreateString("ROOM42"),
                                                  settings,
                                                  UDPPackets::CreateOnlineGameState(fbb, players));
        });
        gm->ApplyJoinAnswer(*flatbuffers::GetRoot<UDPPackets::JoinMatchAck>(answer.data()));
    }
    // Keeps the world's own order unsorted, because the tests check that order too.
    std::vector<int> Others() const {
        const auto others = world->OtherPlayers();
        return {others.begin(), others.end()};
    }
    // Goes by slot number, so the result is ascending whatever the order of arrival.
    std::vector<int> Shown() const {
        std::vector<int> shown;
        for (int n = 1; n <= kSlots; ++n)
            if (Avatar(n).GetNode().ActiveSelf())
                shown.push_back(n);
        return shown;
    }
    // Player numbers start at 1 and the spawn points at index 0, so player 3 stands at
    // spawnPoints[2].
    Vec2 Spawn(int number) const { return map.spawnPoints[static_cast<std::size_t>(number - 1)]; }
};

TEST_F(MidCountdownJoinTest, TheListedPlayersStandAtTheirSpawnPointsAndTheLocalOneSteers) {
    JoinAnswer();
    EXPECT_EQ(gm->GetState(), State::Starting);
    // The countdown already runs from the join answer, so this message must leave the state as it
    // is.
    Receive(E::StartingSoon, {});
    EXPECT_EQ(gm->GetState(), State::Starting);

    EXPECT_EQ(world->CurrentPlayer(), &Avatar(1));
    EXPECT_EQ(world->NumPlayers(), 3);
    // The local player sits in the middle of the listing and is skipped; the rest keep the listed
    // order.
    EXPECT_EQ(Others(), (std::vector<int>{3, 4}));
    EXPECT_EQ(Shown(), (std::vector<int>{1, 3, 4}));
    for (const Listed& p : kRoom) {
        SCOPED_TRACE(p.name);
        match::PlayerController& avatar = Avatar(p.number);
        EXPECT_TRUE(avatar.Activated);
        EXPECT_TRUE(avatar.IsAlive());
        EXPECT_EQ(avatar.GetName(), p.name);
        EXPECT_EQ(avatar.GetColorIndex(), p.color);
        EXPECT_EQ(At(avatar), Spawn(p.number));
        EXPECT_EQ(avatar.GetIsCurrentPlayer(), p.number == 1);
    }
    EXPECT_TRUE(world->LocalPlayerInputEnabled()) << "the lobby walks until the start";
}

// The room goes from 3 players to 4 with Cid and back to 3 when Ann leaves, which is still the
// minimum, so the countdown is never cancelled.
TEST_F(MidCountdownJoinTest, ArrivalsAndDeparturesDuringTheCountdownKeepTheSlotsRight) {
    JoinAnswer();
    Receive(E::PlayerJoin, testing::Finish([](auto& fbb) {
                return UDPPackets::CreatePlayerJoin(fbb, Players(fbb, {{6, 1, "Cid"}}));
            }));
    EXPECT_EQ(Others(), (std::vector<int>{3, 4, 6}));
    EXPECT_EQ(At(Avatar(6)), Spawn(6));
    Receive(E::PlayerDisconnect, testing::Finish([](auto& fbb) {
                return UDPPackets::CreatePlayerDisconnect(fbb, 3, 0, false);
            }));
    EXPECT_EQ(gm->GetState(), State::Starting) << "three players still make the countdown";
    // The last entry takes the place of the one removed: {3, 4, 6} without 3 becomes {6, 4}. Code
    // that walks this list cannot count on the order of joining.
    EXPECT_EQ(Others(), (std::vector<int>{6, 4}));
    EXPECT_EQ(Shown(), (std::vector<int>{1, 4, 6}));

    // The start: everyone back on its spawn point, the local player waiting
    // for the start screen.
    Avatar(4).GetNode().SetWorldPosition({0, 0, 0});
    // Only player 4 is named a Vexor, so the checks below cover both a player in the list and one
    // outside it.
    Receive(E::GameStart, testing::Finish([](auto& fbb) {
                const std::vector<std::uint8_t> vexors{4};
                return UDPPackets::CreateGameStart(fbb, fbb.CreateVector(vexors));
            }));
    EXPECT_EQ(gm->GetState(), State::Playing);
    // The avatar was moved to the origin just before the message, so this shows that the start
    // itself put it back.
    EXPECT_EQ(At(Avatar(4)), Spawn(4));
    EXPECT_TRUE(Avatar(4).IsVexor());
    EXPECT_FALSE(Avatar(1).IsVexor());
    EXPECT_FALSE(world->LocalPlayerInputEnabled());
}

}  // namespace
}  // namespace vexor
