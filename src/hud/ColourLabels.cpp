/*
 * Turns a palette index into a name, a pattern sprite and a decorated label, and keeps a picture's
 * pattern in step with the stored switch. The switch is read on each call, so a change shows when
 * a screen next calls Label or Apply.
 */
#include "hud/ColourLabels.h"

#include <array>

#include "engine/platform/Settings.h"
#include "engine/scene/Node.h"
#include "engine/ui/Image.h"
#include "hud/UiKit.h"

namespace vexor::hud {

namespace {

// In the order of the character palette.
constexpr std::array<std::string_view, ColourLabels::kColourCount> kNames = {
    "Red",  "Orange", "Yellow", "Blue",       "Lime",  "Pink",
    "Cyan", "Purple", "Green",  "Cornflower", "White", "Navy"};

// Dark and half transparent, so it reads on every palette colour.
constexpr Color kPatternInk{0.05f, 0.05f, 0.1f, 0.55f};

bool InPalette(int colorIndex) {
    return colorIndex >= 0 && colorIndex < ColourLabels::kColourCount;
}

}  // namespace

bool ColourLabels::Enabled() {
    return engine::Settings::Current().GetBool(kSettingKey, false);
}

void ColourLabels::SetEnabled(bool enabled) {
    engine::Settings::Current().SetBool(kSettingKey, enabled);
}

std::string_view ColourLabels::Name(int colorIndex) {
    return InPalette(colorIndex) ? kNames[static_cast<std::size_t>(colorIndex)] : "";
}

std::string ColourLabels::PatternSprite(int colorIndex, Shape shape) {
    if (!InPalette(colorIndex))
        return {};
    // Sprites count from 1, the palette from 0: index 0 gives "pattern1", and index 11 as an
    // avatar gives "avatar-pattern12".
    return (shape == Shape::Avatar ? "avatar-pattern" : "pattern") + std::to_string(colorIndex + 1);
}

std::string ColourLabels::Label(std::string_view name, int colorIndex) {
    std::string label(name);
    if (Enabled() && InPalette(colorIndex))
        label += " (" + std::string(Name(colorIndex)) + ")";
    return label;
}

void ColourLabels::Apply(engine::Node& picture, int colorIndex, Shape shape) {
    engine::Node* pattern = picture.FindChild("Pattern");
    if (!pattern) {
        // Made once per picture; later calls find it by name and only refresh it. It takes no
        // touches, so the picture's own input is unchanged.
        pattern = &kit::Stretch(picture, "Pattern");
        pattern->SetLayer(picture.Layer());
        kit::Backdrop(*pattern, kPatternInk).raycastTarget = false;
    }
    pattern->GetComponent<engine::Image>()->sprite = PatternSprite(colorIndex, shape);
    pattern->SetActive(Enabled() && InPalette(colorIndex));
    pattern->SetAsFirstSibling();
}

}  // namespace vexor::hud
