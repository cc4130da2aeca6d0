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

    door->SetActive(true);
    Vision::CollectOccluders(engine, found);
    EXPECT_EQ(found.size(), 5u);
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
