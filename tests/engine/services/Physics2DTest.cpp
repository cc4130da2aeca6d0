/*
 * Exercises the scene's 2D physics: bodies and colliders on nodes, trigger callbacks, layers, and
 * how node changes reach the physics world. A test places nodes, steps the physics with Simulate,
 * and checks positions or the log of enter and exit events. Simulate is what advances bodies;
 * app.Step and app.Run run frames, which the tests need for deferred destruction. One test also
 * steps a bare PhysicsWorld beside the scene and expects identical positions.
 */
#include "engine/bodies/Physics2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestDirectory.h"
#include "engine/bodies/Collider2D.h"
#include "engine/bodies/RigidBody2D.h"
#include "engine/scene/Application.h"
#include "engine/scene/Node.h"

namespace vexor::engine {
namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr int kWalls = 8;
constexpr int kPlayers = 9;
constexpr int kGhosts = 10;

// Sets up the layers and offers builders for avatars, walls and triggers. Watched colliders write
// their events to a shared log, which tests clear between phases to see just what the next action
// caused.
class Physics2DTest : public ::testing::Test {
  protected:
    Physics2DTest() {
        // Avatars pass through each other, and ghosts pass through walls.
        physics.IgnoreLayerCollision(kPlayers, kPlayers);
        physics.IgnoreLayerCollision(kGhosts, kWalls);
    }

    Node* Avatar(const std::string& name, Vec2 at) {
        Node* node = app.GetEngine().CreateNode(name);
        // The depth of 5 lets a test see that the physics leaves z alone.
        node->SetLocalPosition({at.x, at.y, 5});
        node->SetLayer(kPlayers);
        node->AddComponent<RigidBody2D>();
        // Half of this box, 0.25, is the gap between an avatar's centre and a wall it rests
        // against.
        node->AddComponent<BoxCollider2D>()->size = {0.5f, 0.5f};
        return node;
    }

    // A wall has a collider but no rigid body, so it stays where its node is.
    Node* Wall(Vec2 at, Vec2 size) {
        Node* node = app.GetEngine().CreateNode("Wall");
        node->SetLocalPosition({at.x, at.y, 0});
        node->SetLayer(kWalls);
        node->AddComponent<BoxCollider2D>()->size = size;
        return node;
    }

    // Records "<receiver>+<other>" for enters and "<receiver>-<other>" for exits.
    void Watch(Collider2D& collider) {
        collider.onTriggerEnter = [this, &collider](Collider2D& other) {
            log.push_back(collider.GetNode().Name() + "+" + other.GetNode().Name());
        };
        collider.onTriggerExit = [this, &collider](Collider2D& other) {
            log.push_back(collider.GetNode().Name() + "-" + other.GetNode().Name());
        };
    }

    Collider2D& Trigger(const std::string& name, Vec2 at, float radius) {
        Node* node = app.GetEngine().CreateNode(name);
        node->SetLocalPosition({at.x, at.y, 0});
        auto* circle = node->AddComponent<CircleCollider2D>();
        circle->radius = radius;
        circle->isTrigger = true;
        Watch(*circle);
        return *circle;
    }

    // Sets the velocity before each step and clears it after, so the avatar covers velocity ×
    // steps / 60 and then stands still. Each step advances the whole world, so two avatars cannot
    // walk at once through two calls.
    void Walk(Node& avatar, Vec2 velocity, int steps) {
        auto* body = avatar.GetComponent<RigidBody2D>();
        for (int i = 0; i < steps; ++i) {
            body->SetVelocity(velocity);
            physics.Simulate(kStep);
            body->SetVelocity({});
        }
    }

    std::string Log() const {
        std::string out;
        for (const auto& line : log)
            out += (out.empty() ? "" : " ") + line;
        return out;
    }

    // Events of one step come in no promised order.
    std::string Sorted() {
        std::sort(log.begin(), log.end());
        return Log();
    }

    // Before the application: its teardown still reports exits.
    std::vector<std::string> log;
    TestApplication app;
    // Initialised after the application above, since Current refers to the physics of the
    // application just made. Swapping the two members would bind it to something else.
    Physics2D& physics = Physics2D::Current();
};

TEST_F(Physics2DTest, EachApplicationGetsItsOwnPhysics) {
    Physics2D* mine = &Physics2D::Current();
    {
        TestApplication other;
        EXPECT_NE(&Physics2D::Current(), mine);
    }
}

TEST_F(Physics2DTest, SensorOnAChildNodeMovesWithTheAvatarAndReportsBothSides) {
    Node* avatar = Avatar("Player1", {0, 0});
    Node* sensorNode = avatar->CreateChild("Sensor");
    auto* sensor = sensorNode->AddComponent<CircleCollider2D>();
    sensor->isTrigger = true;
    Watch(*sensor);
    EXPECT_EQ(sensor->AttachedBody(), avatar->GetComponent<RigidBody2D>());
    Trigger("Tasks_3", {3, 0}, 0.5f);

    app.Run(1.0);  // frames alone never advance the physics
    EXPECT_EQ(Log(), "");

    Walk(*avatar, {5, 0}, 30);  // two and a half units
    EXPECT_NEAR(avatar->WorldPosition().x, 2.5f, 0.01f);
    EXPECT_EQ(avatar->WorldPosition().z, 5) << "depth is the node's own";
    // The avatar's own box has no callbacks; the task hears it as well.
    EXPECT_EQ(Sorted(), "Sensor+Tasks_3 Tasks_3+Player1 Tasks_3+Sensor");

    // Without clearing, the enters from the way in would show up beside the exits.
    log.clear();
    Walk(*avatar, {-5, 0}, 30);
    EXPECT_EQ(Sorted(), "Sensor-Tasks_3 Tasks_3-Player1 Tasks_3-Sensor");
}

TEST_F(Physics2DTest, WallsStopAvatarsUnlessTheirLayerIgnoresWalls) {
    Wall({2, 0}, {1, 4});
    Node* agent = Avatar("Player1", {0, 0});
    Node* ghost = Avatar("Player2", {0, 1});
    ghost->SetLayer(kGhosts);
    Node* other = Avatar("Player3", {1, 0});  // players pass through players
    // Steps by hand instead of using Walk, because both avatars have to move within the same
    // steps.
    for (int i = 0; i < 60; ++i) {
        agent->GetComponent<RigidBody2D>()->SetVelocity({5, 0});
        ghost->GetComponent<RigidBody2D>()->SetVelocity({5, 0});
        physics.Simulate(kStep);
    }
    // The wall's near face is at 2 - 0.5 = 1.5, and the avatar's half width of 0.25 stops its
    // centre at 1.25. The ghost covers the full 5 units in the same 60 steps.
    EXPECT_NEAR(agent->WorldPosition().x, 1.25f, 0.02f);
    EXPECT_GT(ghost->WorldPosition().x, 4.5f);
    EXPECT_NEAR(other->WorldPosition().x, 1.0f, 0.01f) << "not pushed by the agent";

    // Turning into a ghost mid-game takes effect at the next step.
    agent->SetLayer(kGhosts);
    // From 1.25 another 30 steps add 2.5 units, which takes the avatar through the wall to about
    // 3.75.
    Walk(*agent, {5, 0}, 30);
    EXPECT_GT(agent->WorldPosition().x, 3.0f);
}

TEST_F(Physics2DTest, MovingANodeTeleportsItsBody) {
    Node* avatar = Avatar("Player1", {0, 0});
    Trigger("Vent1", {10, 10}, 0.5f);
    // Goes through the node, not the body. The next step has to carry the new place over to the
    // body, or the old body position would win.
    avatar->SetWorldPosition({10, 10, 5});  // placed at a vent
    physics.Simulate(kStep);
    EXPECT_EQ(Log(), "Vent1+Player1");
    EXPECT_EQ(physics.World().Position(avatar->GetComponent<RigidBody2D>()->Id()), (Vec2{10, 10}));

    // A moved static collider follows its node too.
    log.clear();
    app.GetEngine().Find("Vent1")->SetWorldPosition({-10, 0, 0});
    physics.Simulate(kStep);
    EXPECT_EQ(Log(), "Vent1-Player1");
}

TEST_F(Physics2DTest, DisablingDeactivatingOrDestroyingEndsOverlapsAtOnce) {
    Node* avatar = Avatar("Player1", {0, 0});
    Collider2D& body = Trigger("DeadBody2", {0, 0}, 1);
    Collider2D& button = Trigger("EmergencyButton", {0, 0}, 1);
    Collider2D& door = Trigger("Door1", {0, 0}, 1);
    physics.Simulate(kStep);
    // Drops the three enters of the step above, so each check below sees a single exit.
    log.clear();

    // The exit is reported inside this call, with no step in between. Deactivating a node does the
    // same, while entering again has to wait for a step.
    button.SetEnabled(false);
    EXPECT_EQ(Log(), "EmergencyButton-Player1");
    log.clear();
    body.GetNode().SetActive(false);
    EXPECT_EQ(Log(), "DeadBody2-Player1");
    log.clear();
    door.GetNode().Destroy();
    app.Step();  // destruction waits for the end of the frame
    EXPECT_EQ(Log(), "Door1-Player1");

    log.clear();
    button.SetEnabled(true);
    physics.Simulate(kStep);
    EXPECT_EQ(Log(), "EmergencyButton+Player1");

    // A disabled body takes its colliders out with it.
    log.clear();
    avatar->GetComponent<RigidBody2D>()->SetEnabled(false);
    EXPECT_EQ(Log(), "EmergencyButton-Player1");
    physics.Simulate(kStep);
    // Still one exit: the step must not report an overlap that has already ended.
    EXPECT_EQ(Log(), "EmergencyButton-Player1");
}

TEST_F(Physics2DTest, CallbacksMayDestroyOrDeactivateTheOtherSide) {
    Node* avatar = Avatar("Player1", {0, 0});
    Trigger("Tasks_1", {0, 0}, 1);
    Trigger("Tasks_2", {0, 0}, 1);
    auto* collider = avatar->GetComponent<BoxCollider2D>();
    collider->onTriggerEnter = [&](Collider2D& other) {
        log.push_back("hit " + other.GetNode().Name());
        other.GetNode().SetActive(false);
    };
    physics.Simulate(kStep);
    app.Step();
    // The avatar heard each enter first and deactivated the task inside its
    // callback, so the tasks heard neither an enter nor an exit.
    EXPECT_EQ(Sorted(), "hit Tasks_1 hit Tasks_2");
    // Destruction waits for the end of the frame: both sides hear the enter,
    // then the exit.
    log.clear();
    collider->onTriggerEnter = [&](Collider2D& other) { other.GetNode().Destroy(); };
    // Tasks_2 stays inactive from the first half, so a single task takes part here.
    app.GetEngine().Find("Tasks_1")->SetActive(true);
    physics.Simulate(kStep);
    app.Step();
    // The avatar has no exit callback and its enter callback no longer logs, so the two lines are
    // the task's own.
    EXPECT_EQ(Log(), "Tasks_1+Player1 Tasks_1-Player1");
    EXPECT_EQ(app.GetEngine().Find("Tasks_1"), nullptr);
}

TEST_F(Physics2DTest, ReparentingASensorAttachesItToTheNewBody) {
    Node* avatar = Avatar("Player1", {0, 0});
    Node* sensorNode = app.GetEngine().CreateNode("Sensor");
    // Far from the avatar, so nothing overlaps before the sensor is attached.
    sensorNode->SetLocalPosition({50, 50, 0});
    auto* sensor = sensorNode->AddComponent<CircleCollider2D>();
    sensor->isTrigger = true;
    Watch(*sensor);
    Trigger("Vent4", {3, 0}, 0.3f);
    EXPECT_EQ(sensor->AttachedBody(), nullptr);

    sensorNode->SetParent(avatar);
    // Centres the sensor on its new parent, whatever offset the change of parent left.
    sensorNode->SetLocalPosition({0, 0, 0});
    physics.Simulate(kStep);
    EXPECT_EQ(sensor->AttachedBody(), avatar->GetComponent<RigidBody2D>());
    ColliderId id = sensor->Id();
    // 36 steps at 5 units a second are 3 units, right onto the vent. The unchanged id shows that
    // the collider moved with its body; a rebuilt one would lose its current overlaps.
    Walk(*avatar, {5, 0}, 36);
    EXPECT_EQ(sensor->Id(), id) << "walking does not rebuild the collider";
    EXPECT_NE(Log().find("Sensor+Vent4"), std::string::npos) << Log();
}

TEST_F(Physics2DTest, NodeScaleAndRotationShapeTheCollider) {
    Node* wall = Wall({3, 0}, {1, 1});
    wall->SetLocalScale({1, 4, 1});      // 1 wide, 4 tall
    wall->SetLocalRotation({0, 0, 90});  // now 4 wide, 1 tall: its face is at x = 1
    Node* avatar = Avatar("Player1", {0, 0});
    Walk(*avatar, {5, 0}, 60);
    // The rotated wall's face at x = 1, less the avatar's half width of 0.25.
    EXPECT_NEAR(avatar->WorldPosition().x, 0.75f, 0.02f);
}

TEST_F(Physics2DTest, ScenePhysicsMovesAvatarsExactlyLikeABareWorld) {
    // The server runs the same walls in a PhysicsWorld of its own; both must
    // land on the very same positions.
    const Vec2 walls[][2] = {{{2, 0.4f}, {1, 3}}, {{-1, 2}, {4, 0.5f}}};
    PhysicsWorld server;
    for (const auto& wall : walls) {
        Wall(wall[0], wall[1]);
        // Built in the same order and with the same shapes as the scene's walls, so both worlds
        // start out alike.
        BodyId body = server.CreateBody({BodyType::Static, wall[0], true});
        ASSERT_TRUE(server.AddCollider(body, {BoxShape{wall[1]}, false, {}, 0}).ok());
    }
    Node* avatar = Avatar("Player1", {0, 0});
    BodyId serverAvatar = server.CreateBody({BodyType::Dynamic, {0, 0}, true});
    ASSERT_TRUE(server.AddCollider(serverAvatar, {BoxShape{{0.5f, 0.5f}}, false, {}, 0}).ok());
    for (int i = 0; i < 120; ++i) {
        // The axes change with different periods, so the avatar meets the walls from several
        // directions: step 0 gives (4, 3), step 15 gives (4, -0.5) and step 30 gives (-1.5, 3).
        Vec2 input{i % 40 < 20 ? 4.0f : -1.5f, i % 30 < 12 ? 3.0f : -0.5f};
        Walk(*avatar, input, 1);
        // Mirrors what Walk does: set, step, clear. Any difference in that order could make the
        // two worlds drift apart.
        server.SetVelocity(serverAvatar, input);
        server.Step(kStep);
        server.SetVelocity(serverAvatar, {});
    }
    Vec3 client = avatar->WorldPosition();
    // Compared exactly, with no tolerance, because even a rounding difference would grow over many
    // steps.
    EXPECT_EQ((Vec2{client.x, client.y}), server.Position(serverAvatar));
}

TEST_F(Physics2DTest, RefusedShapesAreLoggedOnceAndRetriedWhenChanged) {
    testing::CapturedLog captured;
    Node* node = app.GetEngine().CreateNode("Odd");
    // A polygon without points is no valid shape, so the component exists but has no collider in
    // the world.
    auto* polygon = node->AddComponent<PolygonCollider2D>();
    EXPECT_FALSE(physics.World().IsValid(polygon->Id()));
    physics.Simulate(kStep);
    physics.Simulate(kStep);
    // The two steps add no further lines: a refused shape is not reported again while it stays the
    // same.
    EXPECT_EQ(captured.lines.size(), 1u);
    // Changing the points is enough; the next step notices it and builds the collider.
    polygon->points = {{0, 0}, {1, 0}, {0, 1}};
    physics.Simulate(kStep);
    EXPECT_TRUE(physics.World().IsValid(polygon->Id()));
}

}  // namespace
}  // namespace vexor::engine
