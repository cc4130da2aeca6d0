/*
 * Checks the placement that Pointer::Place computes from a target offset, the target's screen
 * point and the screen size. Off the screen the arrow sits at full scale on an inset border and
 * turns toward the target; on the screen it hangs above the target and shrinks with distance.
 * Place is called directly, so no scene or frame is needed.
 */
#include <gtest/gtest.h>

#include "tasks/Pointer.h"

namespace vexor::tasks::testing {
namespace {

constexpr Vec2 kScreen{1280, 720};
constexpr Vec2 kOff{-100, -100};  // a target point off the screen

TEST(PointerTest, OffScreenTheArrowRunsAlongTheEdgeTowardTheTarget) {
    struct Case {
        Vec3 d;
        Vec3 at;
        float rotation;
    };
    // Positions count from the screen centre: 520 is 640 less 120, and 280 is 360 less 80. In the
    // last row the height is 280 / 3 = 93.33, and the angle follows that clamped point, about
    // 10.18 degrees, not the 18.43 of (3, 1).
    const std::vector<Case> cases = {
        {{10, 0, 0}, {520, 0, 0}, -270},
        {{-10, 0, 0}, {-520, 0, 0}, 180 - 270},
        {{0, 4, 0}, {0, 280, 0}, 90 - 270},
        {{0, -4, 0}, {0, -280, 0}, -90 - 270},
        {{5, 5, 0}, {280, 280, 0}, 45 - 270},
        {{3, 1, 0}, {520, 93.3333f, 0}, 10.1809f - 270},  // clamped to the side
    };
    for (const Case& c : cases) {
        const Pointer::Placement place = Pointer::Place(c.d, kOff, kScreen);
        EXPECT_NEAR(place.position.x, c.at.x, 0.01f) << c.d.x << "," << c.d.y;
        EXPECT_NEAR(place.position.y, c.at.y, 0.01f) << c.d.x << "," << c.d.y;
        EXPECT_NEAR(place.rotation, c.rotation, 0.01f) << c.d.x << "," << c.d.y;
        EXPECT_EQ(place.scale, 1);
    }
    // A target right on the camera has no direction; the arrow stays finite.
    const Pointer::Placement none = Pointer::Place({}, kOff, kScreen);
    EXPECT_TRUE(std::isfinite(none.position.x) && std::isfinite(none.rotation));
}

TEST(PointerTest, OnScreenTheArrowSitsAboveTheTargetAndVanishesClose) {
    // The limits are inclusive: 32 to 1248 across, and up to 656, which leaves room for the arrow
    // 64 above the target on a 720 high screen.
    const std::vector<std::tuple<Vec2, bool>> edges = {
        {{31, 300}, false}, {{32, 300}, true},  {{1248, 300}, true}, {{1249, 300}, false},
        {{600, -1}, false}, {{600, 656}, true}, {{600, 657}, false}};
    // Scale tells the two modes apart. The offset (3, 4) has length 5, which gives 0.5 on the
    // screen, while an arrow at the edge has exactly 1.
    for (const auto& [q, on] : edges)
        EXPECT_EQ(Pointer::Place({3, 4, 0}, q, kScreen).scale != 1, on) << q.x << "," << q.y;
    const Pointer::Placement above = Pointer::Place({3, 4, 0}, {640, 360}, kScreen);
    EXPECT_NEAR(above.position.x, 0, 1e-4f);
    EXPECT_NEAR(above.position.y, 64, 1e-4f);
    EXPECT_EQ(above.rotation, 0);
    EXPECT_NEAR(above.scale, 0.5f, 1e-4f);
    // Length 1.41 is near enough to bring the scale down to exactly 0.
    EXPECT_EQ(Pointer::Place({1, 1, 0}, {640, 360}, kScreen).scale, 0);
}

}  // namespace
}  // namespace vexor::tasks::testing
