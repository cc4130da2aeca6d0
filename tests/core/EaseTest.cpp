/*
 * Checks the scalar easing curves, which take a start value, an end value and a time, and blend
 * between the two. One table lists the curves, and several tests sweep it for shared rules: exact
 * ends, finite results, and the nearer end for times out of range. A second table of known points
 * pins down individual shapes.
 */
#include "core/Ease.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace vexor::core::Utils {
namespace {

// Written out by hand, so a curve added to the enum is swept only once it is listed here.
constexpr EaseType kAllCurves[] = {
    EaseType::Linear,     EaseType::SineIn,     EaseType::SineOut,     EaseType::SineInOut,
    EaseType::QuadIn,     EaseType::QuadOut,    EaseType::QuadInOut,   EaseType::CubicIn,
    EaseType::CubicOut,   EaseType::CubicInOut, EaseType::QuartIn,     EaseType::QuartOut,
    EaseType::QuartInOut, EaseType::QuintIn,    EaseType::QuintOut,    EaseType::QuintInOut,
    EaseType::ExpoIn,     EaseType::ExpoOut,    EaseType::ExpoInOut,   EaseType::CircIn,
    EaseType::CircOut,    EaseType::CircInOut,  EaseType::BackIn,      EaseType::BackOut,
    EaseType::BackInOut,  EaseType::ElasticIn,  EaseType::ElasticOut,  EaseType::ElasticInOut,
    EaseType::BounceIn,   EaseType::BounceOut,  EaseType::BounceInOut, EaseType::Spring,
};

bool MayOvershoot(EaseType type) {
    // Depends on the order of the enum: a type placed after BackIn skips the range check, whether
    // or not it really overshoots.
    return type >= EaseType::BackIn;
}

TEST(Ease, EveryCurveStartsAtFromAndEndsAtTo) {
    for (EaseType type : kAllCurves) {
        // Adds the type's number to failure messages, since all curves share the checks below.
        SCOPED_TRACE(static_cast<int>(type));
        const auto ease = Ease::Of(type);
        // Compared exactly: the ends must be hit without rounding error, also when the range runs
        // downwards.
        EXPECT_EQ(ease(3.0f, -5.0f, 0.0f), 3.0f);
        EXPECT_EQ(ease(3.0f, -5.0f, 1.0f), -5.0f);
        EXPECT_EQ(ease(7.0f, 7.0f, 0.5f), 7.0f);
    }
}

TEST(Ease, OfMapsEachTypeToItsCurve) {
    EXPECT_EQ(Ease::Of(EaseType::SineIn), &Ease::SineIn);
    EXPECT_EQ(Ease::Of(EaseType::BackIn), &Ease::BackIn);
    EXPECT_EQ(Ease::Of(EaseType::Spring), &Ease::Spring);
    EXPECT_FLOAT_EQ(Ease::Of(EaseType::Linear)(0.0f, 10.0f, 0.25f), 2.5f);
    // A value outside the enum falls back to linear instead of reading past the table.
    EXPECT_FLOAT_EQ(Ease::Of(static_cast<EaseType>(99))(0.0f, 10.0f, 0.25f), 2.5f);
}

TEST(Ease, KnownMidpoints) {
    struct Case {
        Ease::Function ease;
        float time;
        float expected;
    };
    // Values for the range 0 to 1. Out curves mirror their In partners: QuadIn gives 0.5 * 0.5 =
    // 0.25 and QuadOut 1 - 0.25 = 0.75. CubicInOut at 0.75 is 1 - 4 * 0.25^3 = 0.9375.
    const Case cases[] = {
        {&Ease::BackIn, 0.5f, -0.0876975f},
        {&Ease::BackOut, 0.5f, 1.0876975f},
        {&Ease::BackInOut, 0.5f, 0.5f},
        {&Ease::QuadIn, 0.5f, 0.25f},
        {&Ease::QuadOut, 0.5f, 0.75f},
        {&Ease::QuadInOut, 0.25f, 0.125f},
        {&Ease::CubicInOut, 0.75f, 0.9375f},
        {&Ease::QuartOut, 0.5f, 0.9375f},
        {&Ease::QuintIn, 0.5f, 0.03125f},
        {&Ease::SineIn, 0.5f, 1.0f - std::cos(std::numbers::pi_v<float> / 4.0f)},
        {&Ease::SineInOut, 0.5f, 0.5f},
        {&Ease::ExpoIn, 0.5f, 0.03125f},
        {&Ease::ExpoOut, 0.5f, 0.96875f},
        {&Ease::ExpoInOut, 0.5f, 0.5f},
        {&Ease::CircOut, 0.5f, std::sqrt(0.75f)},
        {&Ease::ElasticIn, 0.5f, -0.015625f},
        {&Ease::ElasticOut, 0.5f, 1.015625f},
        {&Ease::ElasticInOut, 0.5f, 0.5f},
        {&Ease::BounceOut, 0.5f, 0.765625f},
        {&Ease::BounceIn, 0.5f, 0.234375f},
        {&Ease::BounceInOut, 0.5f, 0.5f},
        {&Ease::Spring, 0.5f, 1.0510158f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.ease(0.0f, 1.0f, c.time), c.expected, 1e-5f) << "time " << c.time;
    }
    // Scaled and offset ends, not only the unit range.
    EXPECT_NEAR(Ease::QuadIn(10.0f, 20.0f, 0.5f), 12.5f, 1e-5f);
    // The dip grows with the range, ten times -0.0876975 here, and the tolerance is widened by the
    // same factor.
    EXPECT_NEAR(Ease::BackIn(10.0f, 20.0f, 0.5f), 10.0f - 0.876975f, 1e-4f);
}

TEST(Ease, BoundedCurvesStayBetweenTheEndsAndOvershootingOnesDoNot) {
    // Both start at the ends of the unit range, so only a curve that leaves it moves them.
    float lowest = 0.0f;
    float highest = 1.0f;
    for (EaseType type : kAllCurves) {
        SCOPED_TRACE(static_cast<int>(type));
        for (int step = 0; step <= 100; ++step) {
            const float v = Ease::Of(type)(0.0f, 1.0f, step / 100.0f);
            if (!MayOvershoot(type)) {
                EXPECT_GE(v, 0.0f);
                EXPECT_LE(v, 1.0f);
            }
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
    }
    // Guards against overshoot being clamped away: at time 0.5 BackIn alone reaches about -0.088
    // and BackOut about 1.088.
    EXPECT_LT(lowest, -0.05f);
    EXPECT_GT(highest, 1.05f);
}

TEST(Ease, OutOfRangeTimesGiveTheNearerEndAndStayFinite) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float big = std::numeric_limits<float>::max();
    for (EaseType type : kAllCurves) {
        SCOPED_TRACE(static_cast<int>(type));
        const auto ease = Ease::Of(type);
        // NaN is grouped with the early times and must give the start value.
        for (float before : {-0.5f, -1.0f, -1e30f, -inf, nan}) {
            EXPECT_EQ(ease(2.0f, 4.0f, before), 2.0f) << before;
        }
        for (float after : {1.5f, 2.0f, 1e30f, inf}) {
            EXPECT_EQ(ease(2.0f, 4.0f, after), 4.0f) << after;
        }
        // Ends at the limits of float: the difference must not overflow.
        for (int step = 1; step < 10; ++step) {
            // The exact value can lie beyond float's range as well: BackIn at 0.5 would be about
            // -1.18 times the maximum, yet the result must be finite.
            EXPECT_TRUE(std::isfinite(ease(-big, big, step / 10.0f)));
        }
    }
}

}  // namespace
}  // namespace vexor::core::Utils
