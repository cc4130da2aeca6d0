/*
 * Checks which world states are accepted, what history and counters they leave, and how they
 * arrive through the event bus. SaveSnapshot takes a sequence number and a flatbuffer; an accepted
 * state goes into the history, and its number reaches the handler that records it in toWorld. The
 * newest number decides what counts as older, and it outlives ClearSnapshots but not Reset. The
 * manager is a singleton that the fixture makes and destroys around each test.
 */
#include <gtest/gtest.h>

#include "core/EventManager.h"
#include "core/EventNames.h"
#include "engine/scene/Application.h"
#include "net/game/SnapshotManager.h"
#include "schema/game_generated.h"

namespace vexor::net::game {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Player {
    std::uint8_t index;
    double x, y;
};

Bytes WorldState(const std::vector<Player>& players) {
    flatbuffers::FlatBufferBuilder b(256);
    std::vector<flatbuffers::Offset<UDPPackets::PlayerState>> states;
    for (const Player& p : players) {
        states.push_back(UDPPackets::CreatePlayerState(b, p.index, p.x, p.y, 0));
    }
    b.Finish(UDPPackets::CreateWorldState(b, b.CreateVector(states)));
    return Bytes(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
}

class SnapshotManagerTest : public ::testing::Test {
  protected:
    // The bus is made before the manager, which listens on it. The handler captures the fixture,
    // so the manager must be gone before the fixture's members are.
    SnapshotManagerTest() {
        core::EventManager::Make();
        snapshots = SnapshotManager::Make();
        snapshots->SetWorldStateHandler(
            [this](std::uint16_t sequence, std::span<const std::uint8_t>) {
                toWorld.push_back(sequence);
            });
    }
    // One test destroys the manager itself, so this can be a second Destroy and has to be harmless
    // with no instance left.
    ~SnapshotManagerTest() override { SnapshotManager::Destroy(); }

    void Save(std::initializer_list<std::uint16_t> sequences) {
        for (std::uint16_t s : sequences)
            snapshots->SaveSnapshot(s, state);
    }
    std::vector<std::uint64_t> History() const {
        std::vector<std::uint64_t> out;
        for (std::size_t n = 0; n < snapshots->SnapshotCount(); ++n) {
            out.push_back(snapshots->SnapshotAt(n).SequenceID);
        }
        return out;
    }

    engine::TestApplication app;
    SnapshotManager* snapshots = nullptr;
    std::vector<std::uint16_t> toWorld;
    Bytes state = WorldState({{1, 0.5, -2.25}});
};

TEST_F(SnapshotManagerTest, DropsOlderStatesAndCountsGaps) {
    struct Case {
        std::vector<std::uint16_t> sent;
        std::vector<std::uint16_t> accepted;
        std::uint64_t lost;
    };
    // A gap adds one to the loss count however many numbers it skips: after a reset 5 is one gap
    // and 7 after 5 another, so {5, 7, 6} loses 2. A repeat is not its predecessor plus one
    // either, so {7, 7} also gives 2.
    const Case cases[] = {
        {{5, 7, 6}, {5, 7}, 2},  // the first after a reset is a gap unless 1
        {{1, 2, 3}, {1, 2, 3}, 0},
        {{7, 7}, {7, 7}, 2},  // a repeat of the newest is accepted again
        {{65534, 65535, 0, 1, 65535}, {65534, 65535, 0, 1}, 1},  // across the wrap
        {{40000, 39999}, {40000}, 1},  // any first number is newer than none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.sent));
        snapshots->Reset();
        toWorld.clear();
        for (std::uint16_t s : c.sent)
            snapshots->SaveSnapshot(s, state);
        EXPECT_EQ(toWorld, c.accepted);
        EXPECT_EQ(snapshots->PacketsReceived(), c.accepted.size());
        EXPECT_EQ(snapshots->PacketsLost(), c.lost);
        EXPECT_EQ(snapshots->SequenceID(), c.accepted.back());
        EXPECT_EQ(History().size(), c.accepted.size());
    }
}

TEST_F(SnapshotManagerTest, HistoryIsTrimmedToTheFourNewestPast200) {
    for (std::uint16_t s = 1; s <= 200; ++s)
        snapshots->SaveSnapshot(s, state);
    // 200 entries are still allowed. The next one cuts the history to 4 in one go, so its length
    // climbs and drops again instead of sliding.
    EXPECT_EQ(snapshots->SnapshotCount(), 200u);
    snapshots->SaveSnapshot(201, state);
    EXPECT_EQ(History(), (std::vector<std::uint64_t>{198, 199, 200, 201}));
    for (std::uint16_t s = 202; s <= 398; ++s)
        snapshots->SaveSnapshot(s, state);
    EXPECT_EQ(snapshots->SnapshotCount(), 4u);  // 4 + 197 = 201 again
    EXPECT_EQ(snapshots->SnapshotAt(3).SequenceID, 398u);
}

TEST_F(SnapshotManagerTest, SnapshotsKeepEveryNumberedPlayerInOrder) {
    // The entry with index 0 is left out. The other two keep their buffer order, 2 before 1, and
    // are not sorted by number.
    snapshots->SaveSnapshot(1, WorldState({{2, 1.5, 2.5}, {0, 9, 9}, {1, -3.0, 1e10}}));
    const auto& data = snapshots->SnapshotAt(0).PlayerData;
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[0].Number, 2);
    EXPECT_EQ(data[0].Position, (Vec2{1.5f, 2.5f}));
    EXPECT_EQ(data[1].Number, 1);
    EXPECT_FLOAT_EQ(data[1].Position.y, 1e10f);
}

TEST_F(SnapshotManagerTest, ClearingKeepsTheCountersSoOlderStatesStayRejected) {
    Save({3, 4});
    snapshots->ClearSnapshots();
    EXPECT_EQ(snapshots->SnapshotCount(), 0u);
    // 4 is still the newest number although the history is empty, so 2 is refused and 5 is
    // accepted as its successor.
    Save({2});
    EXPECT_EQ(snapshots->SnapshotCount(), 0u);
    EXPECT_EQ(snapshots->PacketsReceived(), 2u);
    Save({5});
    EXPECT_EQ(History(), std::vector<std::uint64_t>{5});
}

TEST_F(SnapshotManagerTest, BadBuffersAreDroppedAndCounted) {
    snapshots->SaveSnapshot(1, Bytes{1, 2, 3});
    snapshots->SaveSnapshot(2, Bytes(32, 0xFF));
    // Both fail as flatbuffers, so they count as bad and not as received, and the handler is not
    // called.
    EXPECT_EQ(snapshots->BadStates(), 2u);
    EXPECT_EQ(snapshots->PacketsReceived(), 0u);
    EXPECT_TRUE(toWorld.empty());
}

TEST_F(SnapshotManagerTest, ListensToWorldStatesAndMeasuresTheTimeBetweenThem) {
    auto* bus = core::EventManager::i();
    const auto send = [&](std::uint16_t s) {
        bus->Dispatch(core::EventNames::WorldStateReceived,
                      std::make_shared<core::EventWorldStateData>(s, state));
    };
    // The application clock reads 0.5 at the first state and 0.75 at the second, which gives
    // Latency 0.75 - 0.5 = 0.25.
    app.Step(0.5);
    send(1);
    app.Step(0.25);
    send(2);
    EXPECT_EQ(toWorld, (std::vector<std::uint16_t>{1, 2}));
    EXPECT_NEAR(snapshots->Latency, 0.25f, 1e-4);
    EXPECT_NEAR(snapshots->LastPacketTime, 0.75f, 1e-4);
    bus->Dispatch(core::EventNames::WorldStateReceived, std::make_shared<core::EventDataInt>(3));
    EXPECT_EQ(snapshots->PacketsReceived(), 2u);  // the wrong payload class is refused

    // From here the check relies on toWorld, which belongs to the fixture and outlives the
    // manager.
    SnapshotManager::Destroy();
    EXPECT_EQ(SnapshotManager::i(), nullptr);
    send(3);  // no subscriber any more
    EXPECT_EQ(toWorld.size(), 2u);
}

}  // namespace
}  // namespace vexor::net::game
