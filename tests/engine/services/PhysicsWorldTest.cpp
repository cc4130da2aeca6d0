/*
 * Drives a physics world through its public handles and checks two outcomes: where bodies end up
 * after stepping, and which trigger events reach the listener. The shared fixture installs a
 * listener that turns each event into a record of phase and user data, so a test steps the world
 * and then compares the recorded sequence with a short string. Enter events are expected from
 * stepping, while exits may also come straight from calls that disable or destroy something. Some
 * tests build their own worlds instead, so that table cases or two parallel runs share no state.
 */
#include "engine/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestDirectory.h"

namespace vexor::engine {
namespace {

// One second is 60 steps, so a speed of 5 covers 5/60, about 0.083 units, in a step. The distances
// in the tests below follow from this.
constexpr float kStep = 1.0f / 60.0f;

// Groups as a map would use them.
constexpr std::uint16_t kWalls = 0x0001;
// A bit apart from kWalls, so that a mask can drop walls and still be held by the boundary.
constexpr std::uint16_t kBoundary = 0x0002;
constexpr std::uint16_t kAvatars = 0x0004;
constexpr std::uint16_t kTriggers = 0x0008;

// Holds the colliders' user data instead of their handles. The values are copied out during the
// callback, so a test can still compare them after the colliders have been destroyed.
struct Recorded {
    TriggerPhase phase;
    std::uintptr_t a;
    std::uintptr_t b;
};

class PhysicsWorldTest : public ::testing::Test {
  protected:
    PhysicsWorldTest() {
        world.SetTriggerListener([this](const TriggerEvent& e) {
            events.push_back({e.phase, world.UserData(e.a), world.UserData(e.b)});
        });
    }

    BodyId Body(BodyType type, Vec2 at) { return world.CreateBody({type, at, true}); }

    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros return without a value and do
    // not compile in a function that returns one. A refused shape therefore fails the test but
    // lets it run on with a default handle.
    ColliderId Add(BodyId body, ColliderShape shape, bool trigger, CollisionFilter filter,
                   std::uintptr_t tag) {
        auto added = world.AddCollider(body, {std::move(shape), trigger, filter, tag});
        EXPECT_TRUE(added.ok()) << added.error();
        return added.ok() ? added.value() : ColliderId{};
    }

    // An avatar-like dynamic body: a solid box that meets walls and triggers.
    BodyId Avatar(Vec2 at, std::uint16_t mask = kWalls | kBoundary | kTriggers) {
        BodyId body = Body(BodyType::Dynamic, at);
        // Box sizes are full widths, so this one reaches 0.25 from its centre. User data 1 is what
        // tests add to an area's tag when they check an event. The default mask leaves out
        // kAvatars, so two such bodies pass through each other.
        Add(body, BoxShape{{0.5f, 0.5f}}, false, {kAvatars, mask}, 1);
        return body;
    }

    // Moves a body like the avatar's predicted move: velocity for one step.
    void Walk(BodyId body, Vec2 velocity, int steps) {
        // The velocity is set before each step and cleared after it, so nothing is left to carry
        // the body on in later steps. In free space the distance is steps times speed over 60: 15
        // steps at speed 5 make 1.25 units.
        for (int i = 0; i < steps; ++i) {
            world.SetVelocity(body, velocity);
            world.Step(kStep);
            world.SetVelocity(body, {});
        }
    }

    // Writes one letter per event in order of arrival, so "EXE" means enter, exit, enter.
    // Comparing the whole string also catches extra or doubled events.
    std::string Phases() const {
        std::string out;
        for (const auto& e : events)
            out += e.phase == TriggerPhase::Enter ? "E" : "X";
        return out;
    }

    PhysicsWorld world;
    std::vector<Recorded> events;
};

TEST_F(PhysicsWorldTest, TriggerEnterAndExitArriveOnlyWithSteps) {
    BodyId area = Body(BodyType::Static, {3, 0});
    // The area spans x 2.5 to 3.5 and the avatar starts at -0.25 to 0.25, so there is no overlap
    // until the avatar is placed at 3.
    Add(area, BoxShape{{1, 1}}, true, {kTriggers, kAvatars}, 7);
    BodyId avatar = Avatar({0, 0});

    world.SetPosition(avatar, {3, 0});
    EXPECT_EQ(Phases(), "") << "nothing moves the world but Step";
    world.Step(kStep);
    ASSERT_EQ(Phases(), "E");
    // Which collider comes as a and which as b is left open. The sum 7 + 1 = 8 accepts both
    // orders.
    EXPECT_EQ(events[0].a + events[0].b, 8u) << "both colliders named";

    Walk(avatar, {0, 0}, 10);
    EXPECT_EQ(Phases(), "E") << "a lasting overlap is reported once";

    world.SetPosition(avatar, {6, 0});
    world.Step(kStep);
    EXPECT_EQ(Phases(), "EX");
}

TEST_F(PhysicsWorldTest, MasksDecideWhichPairsReport) {
    // A pair reports when each side's category is in the other side's mask. In the third case the
    // mover wants triggers but the area's mask holds just walls, so one refusal is enough. In the
    // last, category 0 shares no bit even with a mask of 0xFFFF.
    struct Case {
        const char* name;
        CollisionFilter mover;
        CollisionFilter area;
        bool reports;
    };
    const Case cases[] = {
        {"trigger meets avatar", {kAvatars, kTriggers}, {kTriggers, kAvatars}, true},
        {"avatars ignore avatars", {kAvatars, kWalls}, {kAvatars, kWalls}, false},
        {"only one side wants the other", {kAvatars, kTriggers}, {kTriggers, kWalls}, false},
        {"no category at all", {0, 0xFFFF}, {kTriggers, 0xFFFF}, false},
    };
    for (const Case& c : cases) {
        // A fresh world for each case, so overlaps and counts from one row cannot leak into the
        // next.
        PhysicsWorld w;
        int reported = 0;
        w.SetTriggerListener([&](const TriggerEvent&) { ++reported; });
        BodyId mover = w.CreateBody({BodyType::Dynamic, {0, 0}, true});
        ASSERT_TRUE(w.AddCollider(mover, {CircleShape{0.4f}, true, c.mover, 0}).ok());
        // The box spans x -0.3 to 0.7 and so covers the circle's centre. The shapes overlap in all
        // the cases, which leaves the filters as the sole reason for a missing event.
        BodyId area = w.CreateBody({BodyType::Static, {0.2f, 0}, true});
        ASSERT_TRUE(w.AddCollider(area, {BoxShape{{1, 1}}, true, c.area, 0}).ok());
        w.Step(kStep);
        EXPECT_EQ(reported, c.reports ? 1 : 0) << c.name;
    }
}

TEST_F(PhysicsWorldTest, SolidPairsAndStaticPairsReportNothing) {
    BodyId wall = Body(BodyType::Static, {0, 0});
    Add(wall, BoxShape{{1, 1}}, false, {kWalls, 0xFFFF}, 2);
    BodyId area = Body(BodyType::Static, {0, 0});
    Add(area, BoxShape{{1, 1}}, true, {kTriggers, 0xFFFF}, 3);
    // The avatar spans x 0.45 to 0.95 and the wall and the area both end at 0.5, so it overlaps
    // each by 0.05. A single event then shows that neither the solid contact nor the static pair
    // was reported.
    Avatar({0.7f, 0});  // solid against the solid wall
    world.Step(kStep);
    ASSERT_EQ(events.size(), 1u) << "only the avatar in the trigger; static pairs never meet";
}

// Walls of every shape stop a walking avatar; a ghost's mask lets it through
// walls but not through the boundary.
TEST_F(PhysicsWorldTest, WallsOfEveryShapeBlockWalkingBodies) {
    struct Case {
        const char* name;
        ColliderShape wall;
    };
    // Each shape is a wall about one unit thick and ten tall, apart from the chain, which is a
    // single line at x -0.5. The 10 by 1 box gets there by its turn of 90 degrees. The chain is
    // open and is met from both sides, so it has to block both ways.
    const Case cases[] = {
        {"box", BoxShape{{1, 10}, {0, 0}, 0}},
        {"rotated box", BoxShape{{10, 1}, {0, 0}, 90}},
        {"polygon", PolygonShape{{{-0.5f, -5}, {0.5f, -5}, {0.5f, 5}, {-0.5f, 5}}}},
        {"edge chain", EdgeChainShape{{{-0.5f, -5}, {-0.5f, 0}, {-0.5f, 5}}, false}},
    };
    for (const Case& c : cases) {
        for (float direction : {1.0f, -1.0f}) {
            PhysicsWorld w;
            BodyId wall = w.CreateBody({BodyType::Static, {3 * direction, 0}, true});
            ASSERT_TRUE(w.AddCollider(wall, {c.wall, false, {kWalls, 0xFFFF}, 0}).ok()) << c.name;
            BodyId avatar = w.CreateBody({BodyType::Dynamic, {0, 0}, true});
            ASSERT_TRUE(
                w.AddCollider(avatar, {BoxShape{{0.5f, 0.5f}}, false, {kAvatars, kWalls}, 0}).ok());
            // Unhindered, 120 steps at speed 5 would carry the avatar 10 units, far beyond the
            // wall.
            for (int i = 0; i < 120; ++i) {
                w.SetVelocity(avatar, {5 * direction, 0});
                w.Step(kStep);
                w.SetVelocity(avatar, {});
            }
            // Multiplying by the direction mirrors the leftward run, so both runs share the same
            // bounds. An avatar stopped at a face at 2.5 has its centre near 2.25, and near 3.25
            // for a face at 3.5.
            float reached = w.Position(avatar).x * direction;
            // The near face is at 2.5 (an edge chain at 2.5 or 3.5 from this side).
            EXPECT_LT(reached, 3.6f) << c.name << " direction " << direction;
            // The lower bound shows that the avatar really walked and was not simply stuck at the
            // start.
            EXPECT_GT(reached, 1.5f) << c.name << " direction " << direction;
        }
    }
}

// A body sunk into a wall is pushed out over several steps, even at rest;
// one sent to rest sits the steps out exactly where it is until a velocity
// wakes it.
TEST_F(PhysicsWorldTest, RestingBodiesSitOutSteps) {
    BodyId wall = Body(BodyType::Static, {3, 0});
    Add(wall, BoxShape{{1, 10}}, false, {kWalls, 0xFFFF}, 0);
    BodyId resting = Avatar({2.4f, 0});  // 0.15 into the wall
    // Sunk in as deep as the resting body but never put to rest, this one shows that the steps
    // below do push bodies out.
    BodyId settling = Avatar({2.4f, 2});
    BodyId walker = Avatar({0, -2});
    world.Step(kStep);  // finds the contacts
    EXPECT_TRUE(world.IsAwake(resting));
    // Done after the first step, so the body already has a contact that would go on pushing it if
    // it took part in the steps.
    world.SetAwake(resting, false);
    EXPECT_FALSE(world.IsAwake(resting));
    const Vec2 restingAt = world.Position(resting);
    const Vec2 settlingAt = world.Position(settling);
    // Walks down and away from the other two, so that the world has ten busy steps without
    // touching them.
    Walk(walker, {0, -5}, 10);
    EXPECT_EQ(world.Position(resting), restingAt);
    EXPECT_FALSE(world.IsAwake(resting));
    EXPECT_LT(world.Position(settling).x, settlingAt.x) << "an awake body is pushed out";

    // Setting the velocity is what wakes the body. Clearing it after the step does not put the
    // body back to rest, as the next check shows.
    Walk(resting, {-5, 0}, 1);
    EXPECT_TRUE(world.IsAwake(resting));
    EXPECT_LT(world.Position(resting).x, restingAt.x);
    // A handle that was never given out is ignored by the setter and reads as not awake.
    world.SetAwake(BodyId{999, 1}, false);
    EXPECT_FALSE(world.IsAwake(BodyId{999, 1}));
}

// A resting body still sees overlaps begin and end: a trigger made where it
// rests, and leaving one when it is moved away; it stays at rest throughout.
TEST_F(PhysicsWorldTest, TriggersFollowARestingBody) {
    BodyId avatar = Avatar({0, 0});
    world.Step(kStep);
    world.SetAwake(avatar, false);
    // This area spans x 0 to 1 and the avatar reaches 0.25, so they overlap from the moment the
    // area is made, without the avatar moving.
    BodyId area = Body(BodyType::Static, {0.5f, 0});
    Add(area, BoxShape{{1, 1}}, true, {kTriggers, kAvatars}, 7);
    world.Step(kStep);
    EXPECT_EQ(Phases(), "E");
    EXPECT_FALSE(world.IsAwake(avatar));
    EXPECT_EQ(world.Position(avatar), (Vec2{0, 0}));

    // Unlike a velocity, a new position does not wake the body, yet the next step still notices
    // that the overlap ended.
    world.SetPosition(avatar, {10, 0});
    world.Step(kStep);
    EXPECT_EQ(Phases(), "EX");
    EXPECT_FALSE(world.IsAwake(avatar));
}

TEST_F(PhysicsWorldTest, ABodyWalkingIntoARestingOneWakesIt) {
    // Both masks name kAvatars here, since the two must accept each other to collide.
    BodyId resting = Avatar({1, 0}, kAvatars);
    BodyId walker = Avatar({0, 0}, kAvatars);
    world.Step(kStep);
    world.SetAwake(resting, false);
    // The gap between the boxes is 0.5, which takes about 6 steps at 0.083 each. The other steps
    // press on the resting body.
    Walk(walker, {5, 0}, 15);
    EXPECT_TRUE(world.IsAwake(resting));
    EXPECT_GT(world.Position(resting).x, 1.f) << "pushed";
}

TEST_F(PhysicsWorldTest, GhostMaskPassesWallsButNotBoundary) {
    BodyId wall = Body(BodyType::Static, {2, 0});
    // The wall's mask accepts all categories, but the ghost's mask lacks kWalls, and one refusing
    // side is enough to let it pass.
    Add(wall, BoxShape{{1, 10}}, false, {kWalls, 0xFFFF}, 0);
    BodyId boundary = Body(BodyType::Static, {0, 0});
    // Clockwise, so the loop faces inward as well as outward.
    Add(boundary, EdgeChainShape{{{-6, -6}, {-6, 6}, {6, 6}, {6, -6}}, true}, false,
        {kBoundary, 0xFFFF}, 0);
    BodyId ghost = Avatar({0, 0}, kBoundary);

    // 180 steps at speed 5 could cover 15 units, so the ghost has time to cross the wall at 1.5 to
    // 2.5 and press on the boundary at 6. With a half width of 0.25 it should stop near 5.75.
    Walk(ghost, {5, 0}, 180);
    float x = world.Position(ghost).x;
    EXPECT_GT(x, 2.5f) << "walked through the wall";
    EXPECT_LT(x, 6.0f) << "held by the boundary";
    EXPECT_GT(x, 5.0f);
    Walk(ghost, {0, -5}, 180);
    EXPECT_GT(world.Position(ghost).y, -6.0f);
}

TEST_F(PhysicsWorldTest, FilterChangeEndsOverlapAtNextStep) {
    BodyId area = Body(BodyType::Static, {0, 0});
    Add(area, BoxShape{{2, 2}}, true, {kTriggers, kAvatars}, 5);
    BodyId avatar = world.CreateBody({BodyType::Dynamic, {0, 0}, true});
    ColliderId body = Add(avatar, CircleShape{0.3f}, false, {kAvatars, kTriggers}, 1);
    world.Step(kStep);
    // The new filter can be read back at once, but the overlap it forbids ends with the next step.
    // That is why Phases() is still "E" below.
    world.SetFilter(body, {kAvatars, kWalls});
    EXPECT_EQ(world.Filter(body), (CollisionFilter{kAvatars, kWalls}));
    EXPECT_EQ(Phases(), "E");
    world.Step(kStep);
    EXPECT_EQ(Phases(), "EX");
    world.SetFilter(body, {kAvatars, kTriggers});
    world.Step(kStep);
    EXPECT_EQ(Phases(), "EXE");
}

TEST_F(PhysicsWorldTest, RemovingOrDisablingEndsOverlapsAtOnceWhileStillValid) {
    BodyId area = Body(BodyType::Static, {0, 0});
    ColliderId areaCollider = Add(area, BoxShape{{2, 2}}, true, {kTriggers, kAvatars}, 5);
    BodyId avatar = Avatar({0, 0});
    world.Step(kStep);
    ASSERT_EQ(Phases(), "E");

    world.SetColliderEnabled(areaCollider, false);
    ASSERT_EQ(Phases(), "EX") << "exit before the call returns";
    // The listener looks up the user data while it is being called, so 5 + 1 = 6 shows that both
    // colliders were still valid during the exit.
    EXPECT_EQ(events[1].a + events[1].b, 6u) << "user data still readable";
    // The exit has already been delivered, so this step must not report it a second time.
    world.Step(kStep);
    EXPECT_EQ(Phases(), "EX");
    // Enabling reports nothing by itself. The overlap is found again, and entered again, in the
    // next step.
    world.SetColliderEnabled(areaCollider, true);
    world.Step(kStep);
    EXPECT_EQ(Phases(), "EXE");

    world.SetEnabled(avatar, false);
    EXPECT_EQ(Phases(), "EXEX");
    world.SetEnabled(avatar, true);
    world.Step(kStep);
    EXPECT_EQ(Phases(), "EXEXE");

    // Destroying the body takes its colliders with it. Their exits are delivered first, which is
    // why the tags can still be read.
    world.DestroyBody(area);
    EXPECT_EQ(Phases(), "EXEXEX");
    EXPECT_EQ(events.back().a + events.back().b, 6u);
    EXPECT_FALSE(world.IsValid(areaCollider));
    world.Step(kStep);
    EXPECT_EQ(Phases(), "EXEXEX");
}

TEST_F(PhysicsWorldTest, CallbacksMayDestroyBodiesOfLaterEvents) {
    // Three areas entered in the same step; the first callback destroys the
    // other two, so their enters are dropped rather than naming dead colliders.
    std::vector<BodyId> areas;
    for (int i = 0; i < 3; ++i) {
        areas.push_back(Body(BodyType::Static, {0, 0}));
        Add(areas.back(), CircleShape{1}, true, {kTriggers, kAvatars}, 10 + i);
    }
    BodyId avatar = Avatar({0, 0});
    int calls = 0;
    testing::CapturedLog log;
    world.SetTriggerListener([&](const TriggerEvent& e) {
        ++calls;
        EXPECT_TRUE(world.IsValid(e.a) && world.IsValid(e.b));
        if (calls == 1) {
            for (BodyId area : areas) {
                // The area may be either a or b, so both bodies are compared. The area named by
                // the current event stays alive and is the one left for the second part of the
                // test.
                if (area != world.BodyOf(e.a) && area != world.BodyOf(e.b))
                    world.DestroyBody(area);
            }
            world.Step(kStep);  // refused: no stepping from a callback
        }
    });
    world.Step(kStep);
    // The two destroyed areas yield neither an enter nor an exit, since their overlaps were never
    // reported as begun.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(log.lines.size(), 1u) << "the refused step";

    // Destroying the avatar from its own exit callback is harmless too.
    world.SetTriggerListener([&](const TriggerEvent& e) {
        ++calls;
        if (e.phase == TriggerPhase::Exit)
            world.DestroyBody(avatar);
    });
    // Leaves the surviving area. Its overlap began under the previous listener and its exit goes
    // to the new one, which brings the count to 2.
    world.SetPosition(avatar, {5, 5});
    world.Step(kStep);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(world.IsValid(avatar));
}

TEST_F(PhysicsWorldTest, TriggerTouchingThroughSeveralEdgesReportsOnce) {
    BodyId area = Body(BodyType::Static, {0, 0});
    Add(area, EdgeChainShape{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, true}, true,
        {kTriggers, kAvatars}, 5);
    BodyId avatar = Avatar({1, 1});  // overlaps two edges of both chains at the corner
    world.Step(kStep);
    // Slides along the corner and still touches both edges. Overlaps count per pair of colliders,
    // not per edge, so contacts with single edges may change without an event.
    world.SetPosition(avatar, {1, 0.9f});
    world.Step(kStep);
    EXPECT_EQ(Phases(), "E");
    world.SetPosition(avatar, {4, 4});
    world.Step(kStep);
    EXPECT_EQ(Phases(), "EX");
}

TEST_F(PhysicsWorldTest, TriggerFlagCanChangeOnALiveCollider) {
    BodyId wall = Body(BodyType::Static, {1, 0});
    ColliderId collider = Add(wall, BoxShape{{1, 4}}, false, {kWalls, 0xFFFF}, 2);
    BodyId avatar = Avatar({0, 0});
    Walk(avatar, {5, 0}, 30);
    // The wall's near face is at 0.5, so the avatar's centre is held near 0.25 although 30 steps
    // could take it 2.5 units.
    EXPECT_LT(world.Position(avatar).x, 0.3f);
    // The filters stay as they were and already accept the pair. The flag alone turns the blocking
    // contact into a reported overlap.
    world.SetTrigger(collider, true);
    EXPECT_TRUE(world.IsTrigger(collider));
    Walk(avatar, {5, 0}, 1);
    EXPECT_EQ(Phases(), "E");
    Walk(avatar, {5, 0}, 30);
    // From about 0.25, 31 free steps add some 2.6 units. The overlap ends once the centre passes
    // 1.75, where the avatar's rear edge leaves the wall.
    EXPECT_GT(world.Position(avatar).x, 2.0f);
    EXPECT_EQ(Phases(), "EX");
}

TEST_F(PhysicsWorldTest, BadShapesAreRefusedWithAReason) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The flaws are, in order: a zero or NaN size, a negative radius, a NaN centre, a polygon with
    // two points, with all points on one line, with two points 0.001 apart, or with nine equal
    // points. Then come chains: a single point, a loop of two points, a point repeated in a row,
    // and a loop that ends on its own start and so would close with an edge of no length.
    const ColliderShape bad[] = {
        BoxShape{{0, 1}},
        BoxShape{{1, nan}},
        CircleShape{-1},
        CircleShape{1, {nan, 0}},
        PolygonShape{{{0, 0}, {1, 0}}},
        PolygonShape{{{0, 0}, {1, 0}, {2, 0}}},
        PolygonShape{{{0, 0}, {1, 0}, {1, 0.001f}, {0, 1}}},
        PolygonShape{std::vector<Vec2>(9, Vec2{1, 1})},
        EdgeChainShape{{{0, 0}}, false},
        EdgeChainShape{{{0, 0}, {1, 0}}, true},
        EdgeChainShape{{{0, 0}, {1, 0}, {1, 0}, {2, 2}}, false},
        EdgeChainShape{{{0, 0}, {1, 0}, {1, 1}, {0, 0}}, true},
    };
    BodyId body = Body(BodyType::Static, {0, 0});
    for (std::size_t i = 0; i < std::size(bad); ++i) {
        auto added = world.AddCollider(body, {bad[i], false, {}, 0});
        EXPECT_FALSE(added.ok()) << "case " << i;
        EXPECT_FALSE(added.error().empty()) << "case " << i;
    }
    EXPECT_FALSE(world.AddCollider(BodyId{}, {CircleShape{}, false, {}, 0}).ok());
}

TEST_F(PhysicsWorldTest, StaleHandlesAreIgnored) {
    BodyId first = Avatar({1, 2});
    world.DestroyBody(first);
    BodyId second = Avatar({3, 4});
    // Both handles carry the same index, so an index alone cannot tell the live body from the
    // destroyed one.
    EXPECT_EQ(second.index, first.index) << "slot reused";
    EXPECT_FALSE(world.IsValid(first));
    // If handles were matched by index alone, these calls would move or destroy the second body,
    // and it would not be found at (3, 4) below.
    world.SetPosition(first, {9, 9});
    world.SetVelocity(first, {9, 9});
    world.DestroyBody(first);
    // Reading through a stale handle gives a zero vector, not the position of the body that now
    // uses the slot.
    EXPECT_EQ(world.Position(first), (Vec2{}));
    EXPECT_EQ(world.Position(second), (Vec2{3, 4}));
    world.RemoveCollider(ColliderId{});
    world.SetColliderEnabled(ColliderId{42, 1}, false);
    world.Step(kStep);
    EXPECT_TRUE(world.IsValid(second));
}

TEST_F(PhysicsWorldTest, SameInputsGiveSameResultsInTwoWorlds) {
    // The client predicts and the server decides with separate worlds.
    auto run = [](PhysicsWorld& w) {
        BodyId wall = w.CreateBody({BodyType::Static, {2, 0.3f}, true});
        EXPECT_TRUE(w.AddCollider(wall, {BoxShape{{1, 1}}, false, {kWalls, 0xFFFF}, 0}).ok());
        BodyId avatar = w.CreateBody({BodyType::Dynamic, {0, 0}, true});
        EXPECT_TRUE(
            w.AddCollider(avatar, {BoxShape{{0.5f, 0.5f}}, false, {kAvatars, kWalls}, 0}).ok());
        for (int i = 0; i < 90; ++i) {
            // The sideways speed sums to 0.3 over three steps, a drift of 0.005 units, so the
            // avatar slides along the wall while pressed to it. That brings the contact solving
            // into the comparison and not just free motion.
            w.SetVelocity(avatar, {4.9f, i % 3 == 0 ? 0.7f : -0.2f});
            w.Step(kStep);
            w.SetVelocity(avatar, {});
        }
        return w.Position(avatar);
    };
    PhysicsWorld client;
    PhysicsWorld server;
    // Compared without a tolerance, because a small difference would grow as client and server go
    // on stepping.
    EXPECT_EQ(run(client), run(server));
}

}  // namespace
}  // namespace vexor::engine
