/*
 * Moves avatars through the physics built from the shipped station map and checks what stops them:
 * lobby blockers, named doors, walls and the station's boundary. The fixture parses the map and
 * builds the station into a physics world; the tests then create avatars, set velocities, step
 * that world and compare positions. The expected limits are coordinates of the shipped map, so
 * moving its walls or doors can fail these tests.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ContentFixtures.h"
#include "content/StationPhysics.h"

namespace vexor::content {
namespace {

constexpr float kStep = 1.0f / 60;

class StationPhysicsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto loaded = StationMap::Parse(testing::ShippedMapJson().dump(), "station.json");
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use station
        // without checking it.
        ASSERT_TRUE(loaded) << loaded.error().ToString();
        map = std::move(loaded.value());
        auto built = StationPhysics::Build(world, map);
        ASSERT_TRUE(built) << built.error().ToString();
        station.emplace(std::move(built.value()));
    }

    // Moves the avatar at a constant velocity for a number of fixed steps.
    Vec2 Walk(const AvatarBody& avatar, Vec2 velocity, float seconds) {
        // The cast drops the fraction, so float rounding can cost one step: two seconds is about
        // 120 steps, or some 8 units at speed 4.
        for (int i = 0; i < static_cast<int>(seconds / kStep); ++i) {
            // Set again before each step, so a velocity changed by a contact does not carry over.
            world.SetVelocity(avatar.body, velocity);
            world.Step(kStep);
        }
        return world.Position(avatar.body);
    }

    StationMap map;
    engine::PhysicsWorld world;
    // Optional because it can only be built once the map is parsed; declared after world so that
    // it is destroyed first.
    std::optional<StationPhysics> station;
};

TEST_F(StationPhysicsTest, LobbyBlockersHoldLivingAvatarsUntilTheGameStarts) {
    auto avatar = station->CreateAvatar({-6, 0});
    EXPECT_GT(Walk(avatar, {-4, 0}, 2).x, -9.5f);
    station->SetLobbyBlockersActive(false);
    EXPECT_LT(Walk(avatar, {-4, 0}, 2).x, -10.f);
}

TEST_F(StationPhysicsTest, ClosedDoorsBlockAndOpenDoorsLetThrough) {
    station->SetLobbyBlockersActive(false);
    station->SetDoorsClosed("Door-Jack-Lobby", true);
    EXPECT_TRUE(station->DoorsClosed("Door-Jack-Lobby"));
    EXPECT_FALSE(station->DoorsClosed("Door-Jack-Armory"));
    auto avatar = station->CreateAvatar({0, -4});
    EXPECT_GT(Walk(avatar, {0, -4}, 2).y, -7.5f);
    station->SetDoorsClosed("Door-Jack-Lobby", false);
    EXPECT_LT(Walk(avatar, {0, -4}, 2).y, -9.f);
    station->SetDoorsClosed("Door-Jack-Kitchen", true);  // no such doors: nothing happens
}

TEST_F(StationPhysicsTest, WallsStopTheLivingAndGhostsStayInsideTheBoundary) {
    auto living = station->CreateAvatar({5, 0});
    auto ghost = station->CreateAvatar({6, 0});
    station->SetGhost(ghost, true);
    Walk(living, {0, 10}, 1);
    Vec2 end = Walk(ghost, {0, 10}, 4);
    EXPECT_LT(world.Position(living.body).y, 7.f);  // the lobby's north wall
    EXPECT_GT(end.y, 20.f);                         // walked through it and on
    // The collider is offset from the body's position, so its top edge is position plus offset
    // plus half the height.
    float feetTop = end.y + map.avatar.colliderOffset.y + map.avatar.colliderSize.y / 2;
    EXPECT_LE(feetTop, map.Bounds().Max().y);  // but not out of the station
    // Alive again, it meets walls again: the north corridor's roof stops it.
    station->SetGhost(ghost, false);
    EXPECT_GT(Walk(ghost, {0, -10}, 2).y, 17.5f);
}

TEST_F(StationPhysicsTest, AvatarsWalkThroughEachOther) {
    station->SetLobbyBlockersActive(false);
    auto west = station->CreateAvatar({-16, 0});
    auto east = station->CreateAvatar({-12, 0});
    for (int i = 0; i < 60; ++i) {
        world.SetVelocity(west.body, {4, 0});
        world.SetVelocity(east.body, {-4, 0});
        world.Step(kStep);
    }
    // In 60 steps each avatar covers about 4 units, so they swap places and end about 4 apart; a
    // collision would have kept west on the left.
    EXPECT_GT(world.Position(west.body).x, world.Position(east.body).x + 3);
}

}  // namespace
}  // namespace vexor::content
