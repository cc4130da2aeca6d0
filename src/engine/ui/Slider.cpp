/*
 * Keeps a slider's value and its range in step. Changes of the value end in Set, which stores the
 * new value before calling the listeners.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

namespace vexor::engine {

void Slider::SetRange(float min, float max) {
    if (!std::isfinite(min) || !std::isfinite(max))
        return;
    _min = std::min(min, max);
    _max = std::max(min, max);
    // Fits the old value to the new ends: 0 under a range of 2..5 becomes 2, and listeners hear
    // it.
    Set(_value, true);
}

float Slider::NormalizedValue() const {
    // Equal ends would divide by zero.
    return _max == _min ? 0 : (_value - _min) / (_max - _min);
}

void Slider::SetNormalizedValue(float normalized) {
    if (!std::isfinite(normalized))
        return;
    SetValue(_min + (_max - _min) * std::clamp(normalized, 0.0f, 1.0f));
}

void Slider::Set(float value, bool notify) {
    if (!std::isfinite(value))
        return;
    value = std::clamp(value, _min, _max);
    if (wholeNumbers)
        value = std::round(value);
    if (value == _value)
        return;
    _value = value;
    if (notify)
        onValueChanged.Invoke(value);
}

}  // namespace vexor::engine
