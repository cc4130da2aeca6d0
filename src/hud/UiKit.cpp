/*
 * Builds UI nodes and widgets under a parent that the caller supplies. Box places a centred rect,
 * Backdrop and Label fill it, and MakeButton and MakeToggle stack these and finish with Bind.
 * ButtonRow repeats MakeButton along one line. The functions keep no state of their own and hand
 * back references or pointers to what they made, so a caller can adjust it further.
 */
#include "hud/UiKit.h"

#include <utility>

#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace vexor::hud::kit {

// The anchors span the parent from corner to corner and the zero sizeDelta adds no margin, so the
// child follows the parent's size.
engine::Node& Stretch(engine::Node& parent, std::string name) {
    engine::Node& node = *parent.CreateChild(std::move(name));
    engine::RectTransform& rect = node.Rect();
    rect.anchorMin = {0, 0};
    rect.anchorMax = {1, 1};
    rect.sizeDelta = {0, 0};
    return node;
}

engine::Node& Box(engine::Node& parent, std::string name, Vec2 position, Vec2 size) {
    engine::Node& node = *parent.CreateChild(std::move(name));
    node.Rect().anchoredPosition = position;
    node.Rect().sizeDelta = size;
    return node;
}

engine::Image& Backdrop(engine::Node& node, Color colour) {
    auto* image = node.AddComponent<engine::Image>();
    image->color = colour;
    return *image;
}

engine::Text& Label(engine::Node& parent, std::string name, std::string_view text, Vec2 position,
                    float fontSize, Color colour) {
    // The band's height follows the font: a body text of 28 gets 70 units, a title of 40 gets 100.
    engine::Node& node = Box(parent, std::move(name), position, {560, fontSize * 2.5f});
    auto* label = node.AddComponent<engine::Text>();
    // The text is copied, so the caller's view need only last for this call.
    label->text = std::string(text);
    label->fontSize = fontSize;
    label->color = colour;
    label->alignment = engine::TextAlignment::Center;
    return *label;
}

engine::Text& Title(engine::Node& parent, std::string name, std::string_view text, Vec2 position) {
    return Label(parent, std::move(name), text, position, kTitleSize);
}

engine::Button& MakeButton(engine::Node& parent, std::string name, std::string_view label,
                           Vec2 position, std::function<void()> onClick) {
    engine::Node& node = Box(parent, std::move(name), position, {200, 64});
    Backdrop(node, kAccentColour);
    Label(node, "Label", label, {0, 0}, kButtonSize, kInkColour);
    return Bind(*node.AddComponent<engine::Button>(), std::move(onClick));
}

engine::Toggle& MakeToggle(engine::Node& parent, std::string name, std::string_view label,
                           Vec2 position, std::function<void(bool)> onChanged) {
    engine::Node& node = Box(parent, std::move(name), position, {440, 64});
    Backdrop(node, kAccentColour);
    Label(node, "Label", label, {0, 0}, kButtonSize, kInkColour);
    return Bind(*node.AddComponent<engine::Toggle>(), std::move(onChanged));
}

std::vector<engine::Button*> ButtonRow(engine::Node& parent, float y,
                                       std::vector<ButtonEntry> buttons) {
    std::vector<engine::Button*> made;
    // Half the row's span to the left of centre: three buttons start at -240 and land at -240, 0
    // and 240, two at -120 and 120. An empty list skips the loop and gives an empty vector.
    float x = -kButtonSpacing * static_cast<float>(buttons.size() - 1) / 2;
    for (ButtonEntry& entry : buttons) {
        // The vector is this function's own, so names and handlers are moved out of it.
        made.push_back(&MakeButton(parent, std::move(entry.name), entry.label, {x, y},
                                   std::move(entry.onClick)));
        x += kButtonSpacing;
    }
    return made;
}

// Returns the widget it was given, which lets MakeButton and MakeToggle bind and return in one
// expression.
engine::Button& Bind(engine::Button& button, std::function<void()> action) {
    button.onClick.Add(std::move(action));
    return button;
}

engine::Toggle& Bind(engine::Toggle& toggle, std::function<void(bool)> action) {
    toggle.onValueChanged.Add(std::move(action));
    return toggle;
}

engine::Slider& Bind(engine::Slider& slider, std::function<void(float)> action) {
    slider.onValueChanged.Add(std::move(action));
    return slider;
}

engine::InputField& Bind(engine::InputField& field,
                         std::function<void(const std::string&)> action) {
    field.onValueChanged.Add(std::move(action));
    return field;
}

}  // namespace vexor::hud::kit
