#pragma once

#include "engine/scene/Behaviour.h"
#include "engine/scene/Listeners.h"

namespace vexor::engine {

class Slider : public Behaviour {
  public:
    // Where the value grows: rightwards along a wide slider, upwards along a
    // tall one.
    enum class Direction { LeftToRight, BottomToTop };

    bool interactable = true;
    Direction direction = Direction::LeftToRight;
    bool wholeNumbers = false;
    Listeners<float> onValueChanged;

    float MinValue() const { return _min; }
    float MaxValue() const { return _max; }
    // Sets both ends (swapped when reversed) and re-clamps the value.
    void SetRange(float min, float max);
    float Value() const { return _value; }
    // Clamped to the range, rounded with wholeNumbers; non-finite values are
    // ignored. Listeners hear only real changes.
    void SetValue(float value) { Set(value, true); }
    void SetValueWithoutNotify(float value) { Set(value, false); }
    float NormalizedValue() const;
    void SetNormalizedValue(float normalized);

  private:
    void Set(float value, bool notify);

    float _min = 0;
    float _max = 1;
    float _value = 0;
};

}  // namespace vexor::engine
