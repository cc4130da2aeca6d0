#pragma once

#include <string>
#include <string_view>

namespace vexor::engine {
class Node;
}

namespace vexor::hud {

// For players who cannot tell the palette's hues apart: with the stored
// switch on, every screen that shows a player's colour also shows its name
// and a pattern drawn over it, so no identity rests on hue alone. Colour n
// has the name Name(n) and the pattern sprite "pattern<n+1>", or
// "avatar-pattern<n+1>" cut to the avatar's body.
class ColourLabels {
  public:
    enum class Shape { Swatch, Avatar };

    static constexpr std::string_view kSettingKey = "ColourLabels";
    static constexpr int kColourCount = 12;

    static bool Enabled();
    static void SetEnabled(bool enabled);

    // Empty for an index outside the palette.
    static std::string_view Name(int colorIndex);
    static std::string PatternSprite(int colorIndex, Shape shape = Shape::Swatch);
    // "Name" or, with the switch on, "Name (Colour)".
    static std::string Label(std::string_view name, int colorIndex);

    // Gives `picture` (in the player's colour) a stretched child "Pattern"
    // with the colour's pattern, shown only while the switch is on; it draws
    // right over the picture, under the picture's other children.
    static void Apply(engine::Node& picture, int colorIndex, Shape shape = Shape::Swatch);
};

}  // namespace vexor::hud
