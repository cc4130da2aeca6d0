#pragma once

#include <string>

#include "common/Math.h"
#include "engine/scene/Behaviour.h"

namespace vexor::engine {

// A UI picture: a sprite tinted by a colour, optionally filled partly
// (fillAmount 0..1, e.g. a progress bar or a filling pipe).
class Image : public Behaviour {
  public:
    std::string sprite;  // sprite id; empty draws a plain rectangle
    Color color;
    float fillAmount = 1;
    bool raycastTarget = true;

    float Alpha() const { return color.a; }
    void SetAlpha(float alpha) { color.a = alpha; }
};

}  // namespace vexor::engine
