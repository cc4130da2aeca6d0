/*
 * Checks the table of easing functions for three-component vectors: its size matches the type
 * count, Linear clamps its time, and the other types ease x, y and z separately with the scalar
 * curve.
 */
#include "core/Ease3.h"

#include <gtest/gtest.h>

#include <limits>

namespace vexor::core::Utils {
namespace {

TEST(Ease3, LinearClampsTimeAndOtherTypesEaseEachAxis) {
    const auto& types = Ease3::Types();
    ASSERT_EQ(types.size(), static_cast<std::size_t>(kEaseTypeCount));
    const Vec3 from{1, -2, 10};
    const Vec3 to{3, 2, -10};
    const auto linear = types.at(EaseType::Linear);
    EXPECT_EQ(linear(from, to, 1.5f), to);
    EXPECT_EQ(linear(from, to, -3.0f), from);
    EXPECT_EQ(linear(from, to, std::numeric_limits<float>::quiet_NaN()), from);
    // Halfway on each axis: (1 + 3) / 2, (-2 + 2) / 2 and (10 - 10) / 2.
    EXPECT_EQ(linear(from, to, 0.5f), (Vec3{2, 0, 0}));

    const Vec3 backed = types.at(EaseType::BackIn)(from, to, 0.5f);
    EXPECT_FLOAT_EQ(backed.x, Ease::BackIn(from.x, to.x, 0.5f));
    EXPECT_FLOAT_EQ(backed.y, Ease::BackIn(from.y, to.y, 0.5f));
    EXPECT_FLOAT_EQ(backed.z, Ease::BackIn(from.z, to.z, 0.5f));
    EXPECT_EQ(types.at(EaseType::BounceOut)(from, to, 1.0f), to);
}

}  // namespace
}  // namespace vexor::core::Utils
