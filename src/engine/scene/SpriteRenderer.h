#pragma once

#include <string>

#include "common/Math.h"
#include "engine/scene/Behaviour.h"

namespace vexor::engine {

// A world sprite; higher sortingOrder draws in front.
class SpriteRenderer : public Behaviour {
  public:
    std::string sprite;  // sprite id; empty draws nothing
    Color color;
    int sortingOrder = 0;
    bool flipX = false;
    bool flipY = false;
    // The outline material's parameters "_OutlineColor", "_Thickness" and
    // "_Tilt", as content sets them; a thickness of 0 draws no outline.
    Color outlineColor;
    float outlineThickness = 0;
    float outlineTilt = 0;
    // Its "_EffectAmount": 0 in colour, 1 fully grey.
    float outlineEffectAmount = 0;

    float Alpha() const { return color.a; }
    void SetAlpha(float alpha) { color.a = alpha; }
};

}  // namespace vexor::engine
