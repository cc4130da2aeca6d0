#pragma once

#include <string>
#include <vector>

#include "common/Math.h"
#include "engine/scene/Behaviour.h"

namespace vexor::engine {

enum class TextAlignment { Left, Center, Right };

// A UI label. With richText the string may carry <color=#RRGGBB> tags
// (see RichText).
class Text : public Behaviour {
  public:
    std::string text;
    Color color;
    float fontSize = 24;
    bool richText = true;
    TextAlignment alignment = TextAlignment::Left;
    // Font files for the characters the main font lacks, tried in order
    // (scripts such as CJK or Arabic); empty: the main font only.
    std::vector<std::string> fallbackFonts;

    float Alpha() const { return color.a; }
    void SetAlpha(float alpha) { color.a = alpha; }
};

}  // namespace vexor::engine
