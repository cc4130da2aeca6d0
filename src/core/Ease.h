#pragma once

#include <cstdint>

namespace vexor::core::Utils {

enum class EaseType : std::int32_t {
    Linear = 0,
    SineIn = 1,
    SineOut = 2,
    SineInOut = 3,
    QuadIn = 4,
    QuadOut = 5,
    QuadInOut = 6,
    CubicIn = 7,
    CubicOut = 8,
    CubicInOut = 9,
    QuartIn = 10,
    QuartOut = 11,
    QuartInOut = 12,
    QuintIn = 13,
    QuintOut = 14,
    QuintInOut = 15,
    ExpoIn = 16,
    ExpoOut = 17,
    ExpoInOut = 18,
    CircIn = 19,
    CircOut = 20,
    CircInOut = 21,
    BackIn = 22,
    BackOut = 23,
    BackInOut = 24,
    ElasticIn = 25,
    ElasticOut = 26,
    ElasticInOut = 27,
    BounceIn = 28,
    BounceOut = 29,
    BounceInOut = 30,
    Spring = 31,
};

inline constexpr int kEaseTypeCount = 32;

// The standard easing curves in (from, to, time) form: time 0 gives `from`,
// time 1 gives `to`. Every curve treats time as clamped to 0..1 (NaN as 0), so
// the result stays finite for any time value. Sine to Circ never leave the
// range between the ends; Back, Elastic, Bounce and Spring may overshoot.
// The signature matches the engine's tween ease function pointer.
class Ease {
  public:
    using Function = float (*)(float from, float to, float time);

    // The curve of a type; Linear is a clamped linear interpolation.
    static Function Of(EaseType type);

    static float SineIn(float from, float to, float time);
    static float SineOut(float from, float to, float time);
    static float SineInOut(float from, float to, float time);
    static float QuadIn(float from, float to, float time);
    static float QuadOut(float from, float to, float time);
    static float QuadInOut(float from, float to, float time);
    static float CubicIn(float from, float to, float time);
    static float CubicOut(float from, float to, float time);
    static float CubicInOut(float from, float to, float time);
    static float QuartIn(float from, float to, float time);
    static float QuartOut(float from, float to, float time);
    static float QuartInOut(float from, float to, float time);
    static float QuintIn(float from, float to, float time);
    static float QuintOut(float from, float to, float time);
    static float QuintInOut(float from, float to, float time);
    static float ExpoIn(float from, float to, float time);
    static float ExpoOut(float from, float to, float time);
    static float ExpoInOut(float from, float to, float time);
    static float CircIn(float from, float to, float time);
    static float CircOut(float from, float to, float time);
    static float CircInOut(float from, float to, float time);
    static float BackIn(float from, float to, float time);
    static float BackOut(float from, float to, float time);
    static float BackInOut(float from, float to, float time);
    static float ElasticIn(float from, float to, float time);
    static float ElasticOut(float from, float to, float time);
    static float ElasticInOut(float from, float to, float time);
    static float BounceIn(float from, float to, float time);
    static float BounceOut(float from, float to, float time);
    static float BounceInOut(float from, float to, float time);
    static float Spring(float from, float to, float time);
};

}  // namespace vexor::core::Utils
