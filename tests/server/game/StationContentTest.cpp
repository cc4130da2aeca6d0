#include <gtest/gtest.h>

#include <memory>

#include "content/StationContent.h"
#include "server/game/Catalogue.h"
#include "server/game/ServerContent.h"
#include "server/game/StationLayout.h"
#include "server/game/StationMovement.h"

namespace vexor::server::game {
namespace {

class ShippedStation : public ::testing::Test {
  protected:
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
    EXPECT_EQ(layout.vents.size(), 16u);
    for (int v = 1; v <= 16; ++v)
        EXPECT_TRUE(layout.vents.count(v)) << "vent " << v;
    EXPECT_EQ(catalogue.hatCount, station->hats.Count());

    int assignable = 0;
    for (const auto& task : catalogue.tasks) {
        if (!task.Assignable())
            continue;
        ++assignable;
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
    movement->SetGhost(1, true);
    movement->SetLobbyBlockers(true);
    EXPECT_LT(walkWest(1), -11.5f) << "ghosts pass";
    movement->Remove(1);
    EXPECT_EQ(movement->Step(1, {-5, 0}), (Vec2{})) << "a removed avatar goes nowhere";
}

TEST(ServerContent, LoadsTheShippedDataAndRefusesAMissingFolder) {
    std::string error;
    auto root = content::FindDataRoot();
    ASSERT_TRUE(root);
    auto loaded = ServerContent::Load(*root, error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_FALSE(loaded->catalogue.tasks.empty());
    EXPECT_TRUE(loaded->movement()) << "each room gets its own walls";
    EXPECT_FALSE(ServerContent::Load("/nonexistent/vexor-data", error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace vexor::server::game
