#include "match/WardrobeSensor.h"

#include <gtest/gtest.h>

#include "SensorScene.h"
#include "engine/scene/SpriteRenderer.h"

namespace vexor::match {
namespace {

using testing::Avatar;
using testing::SensorScene;

struct Outline {
    float thickness;
    float tilt;
    friend bool operator==(const Outline&, const Outline&) = default;
};

void PrintTo(const Outline& outline, std::ostream* out) {
    *out << "thickness " << outline.thickness << ", tilt " << outline.tilt;
}

// The lobby wardrobe at (5, 0); two avatars walk up to it and away along x.
class WardrobeSensorTest : public ::testing::Test {
  protected:
    WardrobeSensorTest() {
        engine::Collider2D& area = scene.AddTrigger("Wardrobe", {5, 0}, 1);
        sprite = area.GetNode().CreateChild("Sprite")->AddComponent<engine::SpriteRenderer>();
        area.GetNode().AddComponent<WardrobeSensor>();
    }

    // An avatar with the local player's sensor circle around it.
    Avatar& AddAvatar(int number, float y, bool local) {
        Avatar& avatar = scene.AddAvatar(number, {0, y});
        avatar.current = local;
        auto* reach = avatar.GetNode()
                          .CreateChild("CharacterSensor")
                          ->AddComponent<engine::CircleCollider2D>();
        reach->radius = 1.5f;
        reach->isTrigger = true;
        return avatar;
    }

    void Walk(Avatar& avatar, float speed, double seconds) {
        avatar.velocity = {speed, 0};
        scene.app.Run(seconds);
        avatar.velocity = {};
    }

    Outline Now() const { return {sprite->outlineThickness, sprite->outlineTilt}; }

    SensorScene scene;
    engine::SpriteRenderer* sprite = nullptr;
};

constexpr Outline kIdle{10, 1};
constexpr Outline kAtWardrobe{1, 0.6f};

TEST_F(WardrobeSensorTest, OnlyTheLocalAvatarChangesTheOutline) {
    EXPECT_EQ(Now(), kIdle);
    EXPECT_EQ(sprite->outlineColor, (Color{1, 1, 1, 1}));

    Avatar& other = AddAvatar(2, 0, false);
    Walk(other, 5, 1.0);  // stands at the wardrobe
    EXPECT_EQ(Now(), kIdle);

    Avatar& me = AddAvatar(1, 0.2f, true);
    Walk(me, 5, 0.6);  // x 3: the sensor reaches it, the feet not yet
    EXPECT_EQ(Now(), kAtWardrobe);
    Walk(me, 5, 0.4);  // x 5: feet and sensor inside
    EXPECT_EQ(Now(), kAtWardrobe);
    EXPECT_EQ(sprite->outlineColor, (Color{1, 1, 1, 1}));

    // Back out: highlighted while any of the local avatar's areas is inside.
    Walk(me, -5, 0.3);  // x 3.5: the feet are out
    EXPECT_EQ(Now(), kAtWardrobe) << "the sensor still overlaps";
    Walk(me, -5, 0.5);  // x 1
    EXPECT_EQ(Now(), kIdle);

    Walk(other, -5, 1.0);
    EXPECT_EQ(Now(), kIdle);
}

}  // namespace
}  // namespace vexor::match
