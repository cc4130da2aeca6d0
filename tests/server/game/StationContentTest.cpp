/*
 * Checks the shipped station data against the server rules that use it, and the movement code
 * against that map. ShippedStation loads the content once for its suite, and its tests derive
 * their own Catalogue, StationLayout or StationMovement from the shared copy. The longest test
 * runs the same random walks through batched and single steps and demands identical positions. The
 * last test loads everything through ServerContent instead, and also tries a folder that does not
 * exist.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "content/StationContent.h"
#include "server/game/Catalogue.h"
#include "server/game/ServerContent.h"
#include "server/game/StationLayout.h"
#include "server/game/StationMovement.h"

namespace vexor::server::game {
namespace {

class ShippedStation : public ::testing::Test {
  protected:
    // Runs once per suite, not per test, so the tests share one station and must leave it
    // unchanged for one another.
    static void SetUpTestSuite() {
        auto root = content::FindDataRoot();
        ASSERT_TRUE(root) << "no built Configs/ folder";
        auto loaded = content::StationContent::Load(*root);
        ASSERT_TRUE(loaded) << loaded.error().ToString();
        station = std::make_unique<content::StationContent>(std::move(loaded.value()));
    }
    static void TearDownTestSuite() { station.reset(); }

    static inline std::unique_ptr<content::StationContent> station;
};

// Every task the rules may hand out, each of its steps and every repair point
// stands where a player can reach it.
TEST_F(ShippedStation, RulesCanReachEveryTaskStepAndRepairPoint) {
    auto catalogue = Catalogue::FromContent(station->tasks, station->sabotages, station->hats, 8);
    auto layout = StationLayout::FromMap(station->map);
    EXPECT_GE(layout.spawnPoints.size(), 10u);
    // Sixteen entries with every id from 1 to 16 present leave no gaps and no other ids.
    EXPECT_EQ(layout.vents.size(), 16u);
    for (int v = 1; v <= 16; ++v)
        EXPECT_TRUE(layout.vents.count(v)) << "vent " << v;
    EXPECT_EQ(catalogue.hatCount, station->hats.Count());

    int assignable = 0;
    for (const auto& task : catalogue.tasks) {
        if (!task.Assignable())
            continue;
        ++assignable;
        // The done value counts the steps already finished, so it selects the next step's object
        // and runs from 0 to one below StepCount.
        for (std::size_t set = 0; set < task.stepSets.size(); ++set) {
            for (int done = 0; done < task.StepCount(set); ++done) {
                EXPECT_TRUE(layout.taskObjects.count(task.StepObject(set, done)))
                    << "task " << task.id << " step " << done;
            }
        }
    }
    EXPECT_GE(assignable, 4) << "four rows per player";
    for (const auto& sabotage : catalogue.sabotages) {
        for (int id : sabotage.tasks) {
            const auto* task = catalogue.TaskById(id);
            // This has to be a fatal check, since the pointer is read right after it.
            ASSERT_TRUE(task) << sabotage.name;
            EXPECT_TRUE(task->RepairPoint());
            EXPECT_TRUE(layout.taskObjects.count(task->objectId)) << sabotage.name;
        }
    }
}

// The lobby's west door: a lobby blocker before the game, a door while its
// sabotage runs, open floor otherwise, and nothing at all for a ghost.
TEST_F(ShippedStation, MovementStopsAtBlockersAndClosedDoorsButNotForGhosts) {
    std::string error;
    auto movement = StationMovement::Create(station->map, error);
    ASSERT_TRUE(movement) << error;
    // Starts each walk afresh at x -7.5 and makes 60 steps of 1/60 second at 5 units per second,
    // so an open way ends near -12.5. Ending below -11.5 therefore means passing through, and
    // staying above -9 means being stopped within 1.5 units.
    auto walkWest = [&](uint8_t number) {
        movement->Place(number, {-7.5f, 0});
        Vec2 p;
        for (int step = 0; step < 60; ++step)
            p = movement->Step(number, {-5, 0});
        return p.x;
    };
    movement->SetLobbyBlockers(true);
    EXPECT_GT(walkWest(1), -9) << "held in the lobby";
    movement->SetLobbyBlockers(false);
    EXPECT_LT(walkWest(1), -11.5f) << "the door stands open";
    movement->SetDoorsClosed("Door-Jack-Lobby", true);
    EXPECT_GT(walkWest(1), -9) << "the door is shut";
    // The door is still shut from the check above and the blockers come back, so the ghost has to
    // pass both.
    movement->SetGhost(1, true);
    movement->SetLobbyBlockers(true);
    EXPECT_LT(walkWest(1), -11.5f) << "ghosts pass";
    movement->Remove(1);
    EXPECT_EQ(movement->Step(1, {-5, 0}), (Vec2{})) << "a removed avatar goes nowhere";
}

// Avatars never meet, so stepping everyone with an input in one world step
// must land each exactly where stepping it alone does: in the same world one
// at a time (the rooms' old way) and in a world holding only that avatar (the
// client's prediction). Random walks of ten avatars from the spawn points
// into walls, the lobby blockers and closing doors, with ghosts, compared bit
// for bit after every round.
TEST_F(ShippedStation, BatchedStepsLandWhereStepsAloneDo) {
    constexpr int kPlayers = 10;
    std::string error;
    auto create = [&] {
        auto movement = StationMovement::Create(station->map, error);
        EXPECT_TRUE(movement) << error;
        return movement;
    };
    // All players move together through StepAll in batched and singly in oneByOne, while alone[n -
    // 1] steps only player n.
    auto batched = create();
    auto oneByOne = create();
    std::vector<std::unique_ptr<StationMovement>> alone;
    for (int i = 0; i < kPlayers; ++i)
        alone.push_back(create());
    ASSERT_TRUE(batched && oneByOne);
    // Blockers, doors, ghosts and placements must change in all the worlds at the same tick;
    // otherwise positions could differ for a reason other than how the steps are made.
    auto everyWorld = [&](auto change) {
        change(*batched);
        change(*oneByOne);
        for (auto& world : alone)
            change(*world);
    };
    auto spawns = StationLayout::FromMap(station->map).spawnPoints;
    ASSERT_GE(spawns.size(), std::size_t{kPlayers});
    for (uint8_t n = 1; n <= kPlayers; ++n) {
        batched->Place(n, spawns[n - 1]);
        oneByOne->Place(n, spawns[n - 1]);
        alone[n - 1]->Place(n, spawns[n - 1]);
    }

    // The fixed seed repeats the walks from run to run, but uniform_real_distribution may yield
    // other values under another standard library, so the totals at the end are only checked
    // against lower bounds.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> stick(-1, 1);
    std::array<Vec2, kPlayers> heading{};
    // Comparing raw bits is stricter than float equality, which takes 0 and -0 as the same.
    auto bits = [](Vec2 v) {
        std::array<uint32_t, 2> b;
        std::memcpy(b.data(), &v, sizeof b);
        return b;
    };
    // Positions after each player's previous step, from which an unhindered step is predicted. A
    // player placed anew needs its entry reset, as at tick 500, or the jump would count as a
    // block.
    std::array<Vec2, kPlayers> last{};
    for (int i = 0; i < kPlayers; ++i)
        last[i] = spawns[i];
    int compared = 0, blocked = 0;
    for (int tick = 0; tick < 900; ++tick) {
        if (tick == 120)
            everyWorld([](Movement& m) { m.SetLobbyBlockers(false); });
        // The flag is true at tick 300 and false at 600, so the same line shuts the doors and
        // later opens them.
        if (tick == 300 || tick == 600)
            everyWorld([&](Movement& m) { m.SetDoorsClosed("Door-Jack-Lobby", tick == 300); });
        if (tick == 400)
            everyWorld([](Movement& m) { m.SetGhost(3, true); });
        if (tick == 500) {
            everyWorld([&](Movement& m) { m.Place(5, spawns[0]); });
            last[4] = spawns[0];
        }
        std::array<int, kPlayers> inputs{};
        for (int i = 0; i < kPlayers; ++i) {
            if (rng() % 40 == 0)  // a new direction now and then; some stand
                heading[i] = rng() % 5 == 0 ? Vec2{} : Vec2{stick(rng), stick(rng)};
            inputs[i] = static_cast<int>(rng() % 4);  // none to three this tick
        }
        // Each round is one world step. A player with two inputs moves in rounds 0 and 1 and sits
        // out round 2, so batches hold varying subsets and a player at most once.
        for (int round = 0; round < 3; ++round) {
            std::vector<Move> moves;
            for (int i = 0; i < kPlayers; ++i) {
                if (inputs[i] > round)
                    moves.push_back({static_cast<uint8_t>(i + 1), heading[i] * 5.f, {}});
            }
            if (moves.empty())
                continue;
            batched->StepAll(moves);
            for (const auto& move : moves) {
                Vec2 single = oneByOne->Step(move.number, move.velocity);
                Vec2 own = alone[move.number - 1]->Step(move.number, move.velocity);
                // StepAll has written each result into its move. The check is fatal because one
                // difference would carry into the steps that follow.
                ASSERT_EQ(bits(move.position), bits(single))
                    << "player " << int(move.number) << " tick " << tick;
                ASSERT_EQ(bits(move.position), bits(own))
                    << "player " << int(move.number) << " tick " << tick;
                ++compared;
                // An unhindered step covers the velocity times 1/60 second; landing more than
                // 0.001 away from that counts as blocked.
                Vec2 free = last[move.number - 1] + move.velocity * (1.f / 60);
                blocked += std::hypot(free.x - single.x, free.y - single.y) > 1e-3f;
                last[move.number - 1] = single;
            }
        }
    }
    // An average of 1.5 inputs for ten players over 900 ticks gives about 13500 comparisons. The
    // blocked count makes sure the walks did not stay on open floor, where there is no contact to
    // disagree about.
    EXPECT_GT(compared, 10000);
    EXPECT_GT(blocked, 1000) << "the walks should run into walls";
}

TEST(ServerContent, LoadsTheShippedDataAndRefusesAMissingFolder) {
    std::string error;
    auto root = content::FindDataRoot();
    ASSERT_TRUE(root);
    auto loaded = ServerContent::Load(*root, error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_FALSE(loaded->catalogue.tasks.empty());
    EXPECT_TRUE(loaded->movement()) << "each room gets its own walls";
    // Failure shows as a result that tests false together with a text in error.
    EXPECT_FALSE(ServerContent::Load("/nonexistent/vexor-data", error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace vexor::server::game
