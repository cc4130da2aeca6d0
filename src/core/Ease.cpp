/*
 * Computes easing curves between two floats. Each public function is a thin wrapper that picks a
 * curve and hands it to Apply, which clamps the time, answers the two ends itself and otherwise
 * scales the curve's fraction with Mix. The curves map a double to a double and are only called
 * with times strictly between 0 and 1. Ease::Of looks up the same functions by EaseType. Nothing
 * here keeps state.
 */
#include "core/Ease.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace vexor::core::Utils {
namespace {

constexpr double kPi = std::numbers::pi;
// Sets how far the Back curves pass their ends: with this value BackIn dips to about -0.1 near t =
// 0.42.
constexpr double kBackOvershoot = 1.70158;
// BackInOut halves its curve, which would halve the dip as well; the larger factor, about 2.595,
// brings it back to about 0.1.
constexpr double kBackInOutOvershoot = kBackOvershoot * 1.525;
constexpr double kElasticPeriod = 0.3;
constexpr double kElasticInOutPeriod = 0.45;

// NaN compares false, so it lands on 0 with the negative times.
double ClampTime(float time) {
    if (!(time > 0.0f))
        return 0.0;
    return time > 1.0f ? 1.0 : time;
}

// Computed in double so huge ends cannot overflow the difference; clamped so
// an overshooting curve between huge ends stays finite.
float Mix(float from, float to, double fraction) {
    const double value = from + (static_cast<double>(to) - from) * fraction;
    return static_cast<float>(
        std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

// Exact ends for every curve; Expo and Elastic would otherwise miss them by
// about 2^-10.
template <double (*Curve)(double), bool Bounded>
float Apply(float from, float to, float time) {
    const double t = ClampTime(time);
    // Returning here and below keeps the ends exact, and the curves can rely on 0 < t < 1, so
    // their square roots and fractional powers get no negative input.
    if (t <= 0.0)
        return from;
    if (t >= 1.0)
        return to;
    const double f = Curve(t);
    // For bounded curves the clamp removes rounding error that could step past an end. The others
    // must stay unclamped or their overshoot would be cut off.
    return Mix(from, to, Bounded ? std::clamp(f, 0.0, 1.0) : f);
}

namespace curve {

double Linear(double t) {
    return t;
}

double SineIn(double t) {
    return 1.0 - std::cos(t * kPi / 2.0);
}
double SineOut(double t) {
    return std::sin(t * kPi / 2.0);
}
double SineInOut(double t) {
    return -(std::cos(kPi * t) - 1.0) / 2.0;
}

// The degree is a template parameter so that each power is a separate function Apply can take as a
// template argument; 2 to 5 serve Quad to Quint.
template <int Degree>
double PowerIn(double t) {
    return std::pow(t, Degree);
}
template <int Degree>
double PowerOut(double t) {
    // PowerIn turned around in time and value: with degree 2, t = 0.5 gives 1 - 0.25 = 0.75.
    return 1.0 - std::pow(1.0 - t, Degree);
}
template <int Degree>
double PowerInOut(double t) {
    // Doubling the time gives each half its own curve, and both meet at 0.5. With degree 2, t =
    // 0.25 gives 0.125 and t = 0.75 gives 0.875.
    t *= 2.0;
    if (t < 1.0)
        return 0.5 * std::pow(t, Degree);
    return 1.0 - 0.5 * std::pow(2.0 - t, Degree);
}

double ExpoIn(double t) {
    // Doubles with every tenth of the time: t = 0.5 gives 2^-5 = 0.03125.
    return std::exp2(10.0 * (t - 1.0));
}
double ExpoOut(double t) {
    return 1.0 - std::exp2(-10.0 * t);
}
double ExpoInOut(double t) {
    t *= 2.0;
    if (t < 1.0)
        return 0.5 * std::exp2(10.0 * (t - 1.0));
    return 0.5 * (2.0 - std::exp2(-10.0 * (t - 1.0)));
}

double CircIn(double t) {
    // An arc of the unit circle: t = 0.6 gives 1 - 0.8 = 0.2.
    return -(std::sqrt(1.0 - t * t) - 1.0);
}
double CircOut(double t) {
    return std::sqrt(1.0 - (t - 1.0) * (t - 1.0));
}
double CircInOut(double t) {
    t *= 2.0;
    if (t < 1.0)
        return -0.5 * (std::sqrt(1.0 - t * t) - 1.0);
    // Moves the second half to -1..0, where the arc rises to its top: t = 0.7 becomes -0.6 and
    // gives 0.5 * (0.8 + 1) = 0.9.
    t -= 2.0;
    return 0.5 * (std::sqrt(1.0 - t * t) + 1.0);
}

double BackIn(double t) {
    return t * t * ((kBackOvershoot + 1.0) * t - kBackOvershoot);
}
double BackOut(double t) {
    // Shifted to -1..0 so that the BackIn shape runs mirrored, passing 1 before it settles there.
    t -= 1.0;
    return t * t * ((kBackOvershoot + 1.0) * t + kBackOvershoot) + 1.0;
}
double BackInOut(double t) {
    constexpr double s = kBackInOutOvershoot;
    t *= 2.0;
    if (t < 1.0)
        return 0.5 * (t * t * ((s + 1.0) * t - s));
    t -= 2.0;
    return 0.5 * (t * t * ((s + 1.0) * t + s) + 2.0);
}

// Amplitude 1, phase offset a quarter period.
double ElasticWave(double t, double period) {
    // The offset makes the wave -1 at t = 0, so ElasticIn ends on 1, ElasticOut begins on 0 and
    // the halves of ElasticInOut meet at 0.5.
    return std::sin((t - period / 4.0) * (2.0 * kPi) / period);
}
double ElasticIn(double t) {
    t -= 1.0;
    return -(std::exp2(10.0 * t) * ElasticWave(t, kElasticPeriod));
}
double ElasticOut(double t) {
    return std::exp2(-10.0 * t) * ElasticWave(t, kElasticPeriod) + 1.0;
}
double ElasticInOut(double t) {
    // Maps the time to -1..1: the wave grows up to the middle and fades after it.
    t = t * 2.0 - 1.0;
    if (t < 0.0)
        return -0.5 * (std::exp2(10.0 * t) * ElasticWave(t, kElasticInOutPeriod));
    return std::exp2(-10.0 * t) * ElasticWave(t, kElasticInOutPeriod) * 0.5 + 1.0;
}

double BounceOut(double t) {
    // This is 2.75 squared, so the first parabola reaches 1 exactly at t = 1 / 2.75. Each later
    // arc is centred on its own offset and touches 1 at its edges, with low points of 1 - 1/4, 1 -
    // 1/16 and 1 - 1/64.
    constexpr double k = 7.5625;
    if (t < 1.0 / 2.75)
        return k * t * t;
    if (t < 2.0 / 2.75) {
        t -= 1.5 / 2.75;
        return k * t * t + 0.75;
    }
    if (t < 2.5 / 2.75) {
        t -= 2.25 / 2.75;
        return k * t * t + 0.9375;
    }
    t -= 2.625 / 2.75;
    return k * t * t + 0.984375;
}
double BounceIn(double t) {
    // BounceOut reversed in time and flipped in value, so the small bounces come first.
    return 1.0 - BounceOut(1.0 - t);
}
double BounceInOut(double t) {
    if (t < 0.5)
        return BounceIn(t * 2.0) * 0.5;
    return BounceOut(t * 2.0 - 1.0) * 0.5 + 0.5;
}

double Spring(double t) {
    // The sine swings faster as t grows while the power of 1 - t fades it out, leaving t itself to
    // arrive at 1. The last factor shrinks from 2.2 to 1, which pushes the early part beyond a
    // straight line.
    return (std::sin(t * kPi * (0.2 + 2.5 * t * t * t)) * std::pow(1.0 - t, 2.2) + t) *
           (1.0 + 1.2 * (1.0 - t));
}

}  // namespace curve
}  // namespace

// The wrappers from here to CircInOut pass true, which holds the fraction within 0..1.
float Ease::SineIn(float a, float b, float t) {
    return Apply<curve::SineIn, true>(a, b, t);
}
float Ease::SineOut(float a, float b, float t) {
    return Apply<curve::SineOut, true>(a, b, t);
}
float Ease::SineInOut(float a, float b, float t) {
    return Apply<curve::SineInOut, true>(a, b, t);
}
float Ease::QuadIn(float a, float b, float t) {
    return Apply<curve::PowerIn<2>, true>(a, b, t);
}
float Ease::QuadOut(float a, float b, float t) {
    return Apply<curve::PowerOut<2>, true>(a, b, t);
}
float Ease::QuadInOut(float a, float b, float t) {
    return Apply<curve::PowerInOut<2>, true>(a, b, t);
}
float Ease::CubicIn(float a, float b, float t) {
    return Apply<curve::PowerIn<3>, true>(a, b, t);
}
float Ease::CubicOut(float a, float b, float t) {
    return Apply<curve::PowerOut<3>, true>(a, b, t);
}
float Ease::CubicInOut(float a, float b, float t) {
    return Apply<curve::PowerInOut<3>, true>(a, b, t);
}
float Ease::QuartIn(float a, float b, float t) {
    return Apply<curve::PowerIn<4>, true>(a, b, t);
}
float Ease::QuartOut(float a, float b, float t) {
    return Apply<curve::PowerOut<4>, true>(a, b, t);
}
float Ease::QuartInOut(float a, float b, float t) {
    return Apply<curve::PowerInOut<4>, true>(a, b, t);
}
float Ease::QuintIn(float a, float b, float t) {
    return Apply<curve::PowerIn<5>, true>(a, b, t);
}
float Ease::QuintOut(float a, float b, float t) {
    return Apply<curve::PowerOut<5>, true>(a, b, t);
}
float Ease::QuintInOut(float a, float b, float t) {
    return Apply<curve::PowerInOut<5>, true>(a, b, t);
}
float Ease::ExpoIn(float a, float b, float t) {
    return Apply<curve::ExpoIn, true>(a, b, t);
}
float Ease::ExpoOut(float a, float b, float t) {
    return Apply<curve::ExpoOut, true>(a, b, t);
}
float Ease::ExpoInOut(float a, float b, float t) {
    return Apply<curve::ExpoInOut, true>(a, b, t);
}
float Ease::CircIn(float a, float b, float t) {
    return Apply<curve::CircIn, true>(a, b, t);
}
float Ease::CircOut(float a, float b, float t) {
    return Apply<curve::CircOut, true>(a, b, t);
}
float Ease::CircInOut(float a, float b, float t) {
    return Apply<curve::CircInOut, true>(a, b, t);
}
// From here on the wrappers pass false, so the result may go beyond either end.
float Ease::BackIn(float a, float b, float t) {
    return Apply<curve::BackIn, false>(a, b, t);
}
float Ease::BackOut(float a, float b, float t) {
    return Apply<curve::BackOut, false>(a, b, t);
}
float Ease::BackInOut(float a, float b, float t) {
    return Apply<curve::BackInOut, false>(a, b, t);
}
float Ease::ElasticIn(float a, float b, float t) {
    return Apply<curve::ElasticIn, false>(a, b, t);
}
float Ease::ElasticOut(float a, float b, float t) {
    return Apply<curve::ElasticOut, false>(a, b, t);
}
float Ease::ElasticInOut(float a, float b, float t) {
    return Apply<curve::ElasticInOut, false>(a, b, t);
}
float Ease::BounceIn(float a, float b, float t) {
    return Apply<curve::BounceIn, false>(a, b, t);
}
float Ease::BounceOut(float a, float b, float t) {
    return Apply<curve::BounceOut, false>(a, b, t);
}
float Ease::BounceInOut(float a, float b, float t) {
    return Apply<curve::BounceInOut, false>(a, b, t);
}
float Ease::Spring(float a, float b, float t) {
    return Apply<curve::Spring, false>(a, b, t);
}

// The table order must follow EaseType. A missing entry at the end would still compile and leave a
// null pointer, so a new type needs both its entry and a larger kEaseTypeCount.
Ease::Function Ease::Of(EaseType type) {
    // Indexed by the enum's value, which runs 0..31 without gaps.
    static constexpr std::array<Function, kEaseTypeCount> kCurves = {
        &Apply<curve::Linear, true>,
        &SineIn,
        &SineOut,
        &SineInOut,
        &QuadIn,
        &QuadOut,
        &QuadInOut,
        &CubicIn,
        &CubicOut,
        &CubicInOut,
        &QuartIn,
        &QuartOut,
        &QuartInOut,
        &QuintIn,
        &QuintOut,
        &QuintInOut,
        &ExpoIn,
        &ExpoOut,
        &ExpoInOut,
        &CircIn,
        &CircOut,
        &CircInOut,
        &BackIn,
        &BackOut,
        &BackInOut,
        &ElasticIn,
        &ElasticOut,
        &ElasticInOut,
        &BounceIn,
        &BounceOut,
        &BounceInOut,
        &Spring,
    };
    // A negative value becomes a huge unsigned index, so one comparison catches both bad
    // directions and falls back to Linear.
    const auto index = static_cast<std::size_t>(type);
    return index < kCurves.size() ? kCurves[index] : kCurves[0];
}

}  // namespace vexor::core::Utils
