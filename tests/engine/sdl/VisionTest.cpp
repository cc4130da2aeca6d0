#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/Application.h"
#include "engine/scene/Node.h"
#include "engine/scene/ShadowCaster.h"
#include "engine/sdl/Vision.h"
#include "engine/ui/VirtualJoystick.h"

namespace vexor::engine::sdl {
namespace {

bool Sees(const std::vector<Vec2>& polygon, Vec2 light, Vec2 point) {
    return Vision::Contains(polygon, light, point);
}

TEST(VisionTest, WallsCastShadowsWithinTheRadius) {
    // A wall from (1, -1) to (1, 1) east of a light of radius 4 at the origin.
    const std::vector<Occluder> walls{{{1, -1}, {1, 1}}};
    std::vector<Vec2> polygon;
    Vision::Polygon({0, 0}, 4, walls, polygon);
    ASSERT_GE(polygon.size(), static_cast<std::size_t>(Vision::kCircleRays));
    struct Case {
        Vec2 point;
        bool seen;
    };
    const Case cases[] = {
        {{0.5f, 0}, true},      // before the wall
        {{2, 0}, false},        // right behind it
        {{3.5f, 0.5f}, false},  // deep in its shadow
        {{1.5f, 2}, true},      // past its end, outside the shadow wedge
        {{0, 3.5f}, true},      // open side within the radius
        {{0, 4.5f}, false},     // beyond the radius
        {{-3, -2}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sees(polygon, {0, 0}, c.point), c.seen) << c.point.x << ", " << c.point.y;
}

// The edges of a closed box from `min` to `max`, as the casters give them.
void AddBox(std::vector<Occluder>& out, Vec2 min, Vec2 max, int shape) {
    const Vec2 corners[] = {min, {max.x, min.y}, max, {min.x, max.y}};
    for (int i = 0; i < 4; ++i)
        out.push_back({corners[i], corners[(i + 1) % 4], shape});
}

TEST(VisionTest, ALightInsideAWallSeesTheRoomFromOutsideIt) {
    // A room's north wall, 0.5 thick, and its west wall meeting it at the
    // corner. An avatar pressed against the north wall stands 0.175 inside
    // it (its feet touch the wall, its centre, where the light is, does not).
    std::vector<Occluder> walls;
    AddBox(walls, {-7, 1.75f}, {7, 2.25f}, 0);
    AddBox(walls, {-7.25f, -5}, {-6.75f, 2.25f}, 1);
    struct Case {
        const char* name;
        Vec2 light;
        Vec2 seen[3];
        Vec2 hidden[2];
    };
    const Case cases[] = {
        {"north wall", {0, 1.925f}, {{0, -3}, {4, 0}, {-3, 1.5f}}, {{0, 3}, {0, 2.4f}}},
        {"in both walls at the corner",
         {-6.9f, 1.9f},
         {{-3, -2}, {-5, 1}, {-6.6f, -3}},
         {{-8, 0}, {-6.9f, 3}}},
    };
    std::vector<Vec2> polygon;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec2 eye = Vision::Polygon(c.light, 6, walls, polygon);
        // Just outside the walls, on the room's side of both.
        EXPECT_LT(eye.y, 1.75f);
        EXPECT_GT(eye.y, 1.7f);
        EXPECT_GT(eye.x, -6.75f);
        for (Vec2 p : c.seen)
            EXPECT_TRUE(Sees(polygon, eye, p)) << p.x << ", " << p.y;
        for (Vec2 p : c.hidden)
            EXPECT_FALSE(Sees(polygon, eye, p)) << p.x << ", " << p.y;
    }
    // Outside every wall the light sees from where it is.
    EXPECT_EQ(Vision::Polygon({0, 1}, 6, walls, polygon), (Vec2{0, 1}));
}

TEST(VisionTest, NoRadiusOrBadInputSeesNothing) {
    std::vector<Vec2> polygon{{1, 1}};
    Vision::Polygon({0, 0}, 0, {}, polygon);
    EXPECT_TRUE(polygon.empty());
    Vision::Polygon({NAN, 0}, 3, {}, polygon);
    EXPECT_TRUE(polygon.empty());
    Vision::Polygon({0, 0}, INFINITY, {}, polygon);
    EXPECT_TRUE(polygon.empty());
}

TEST(VisionTest, OnlyEnabledCastersOnActiveNodesOcclude) {
    TestApplication app;
    Engine& engine = app.GetEngine();
    Node* walls = engine.CreateNode("Walls");
    Node* wall = walls->CreateChild("Wall");
    wall->SetLocalPosition({2, 0, 0});
    wall->SetLocalScale({1, 2, 1});
    auto* caster = wall->AddComponent<ShadowCaster>();
    caster->shape = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    Node* door = walls->CreateChild("Door");
    auto* doorCaster = door->AddComponent<ShadowCaster>();
    doorCaster->shape = {{0, -3}, {0, 3}};  // one edge
    door->SetActive(false);

    std::vector<Occluder> found;
    Vision::CollectOccluders(engine, found);
    ASSERT_EQ(found.size(), 4u);  // the wall's box; the door is inactive
    EXPECT_FLOAT_EQ(found[0].a.x, 1.5f);
    EXPECT_FLOAT_EQ(found[0].a.y, -1);  // scaled by its node
    EXPECT_EQ(found[3].shape, found[0].shape);

    door->SetActive(true);
    Vision::CollectOccluders(engine, found);
    ASSERT_EQ(found.size(), 5u);
    EXPECT_EQ(found[4].shape, -1);  // a lone edge encloses nothing
    caster->SetEnabled(false);
    doorCaster->SetEnabled(false);
    Vision::CollectOccluders(engine, found);
    EXPECT_TRUE(found.empty());
}

TEST(VirtualJoystickTest, ClampsAxesAndIgnoresInputWhileDisabled) {
    TestApplication app;
    auto* stick = app.GetEngine().CreateNode("Joystick")->AddComponent<VirtualJoystick>();
    stick->SetAxes({2, -0.5f});
    EXPECT_EQ(stick->Axes(), (Vec2{1, -0.5f}));
    EXPECT_TRUE(stick->IsHeld());
    stick->SetAxes({NAN, 0});
    EXPECT_EQ(stick->Axes(), (Vec2{}));
    EXPECT_FALSE(stick->IsHeld());

    stick->SetAxes({1, 1});
    stick->SetEnabled(false);  // as when the avatar's input is disabled
    EXPECT_EQ(stick->Axes(), (Vec2{}));
    stick->SetAxes({1, 0});
    EXPECT_EQ(stick->Axes(), (Vec2{}));
    stick->SetEnabled(true);
    stick->SetAxes({0, 1});
    EXPECT_EQ(stick->Vertical(), 1);
}

}  // namespace
}  // namespace vexor::engine::sdl
