/*
 * Builds the nodes popups are made of and slides a popup's body into place. Stretch and Box create
 * child nodes; Backdrop adds an image to an existing node. Label, MakeButton and MakeToggle are
 * put together from these, and return the component a caller is most likely to adjust further.
 */
#include "hud/PopupWidgets.h"

#include <utility>

#include "engine/anim/Tween.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace vexor::hud::widgets {

engine::Node& Stretch(engine::Node& parent, std::string name) {
    engine::Node& node = *parent.CreateChild(std::move(name));
    engine::RectTransform& rect = node.Rect();
    // The anchors span the whole parent and the zero delta adds nothing, so the child keeps the
    // parent's size when that changes.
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
    // The box height follows the font: size 28 gives 70 units, size 26 gives 65. The width stays
    // 560 whatever the text or parent.
    engine::Node& node = Box(parent, std::move(name), position, {560, fontSize * 2.5f});
    auto* label = node.AddComponent<engine::Text>();
    label->text = std::string(text);
    label->fontSize = fontSize;
    label->color = colour;
    label->alignment = engine::TextAlignment::Center;
    return *label;
}

engine::Button& MakeButton(engine::Node& parent, std::string name, std::string_view label,
                           Vec2 position, std::function<void()> onClick) {
    engine::Node& node = Box(parent, std::move(name), position, {200, 64});
    Backdrop(node, kButtonColour);
    Label(node, "Label", label, {0, 0}, 26, kDarkTextColour);
    auto* button = node.AddComponent<engine::Button>();
    // Adds the callback to the click event, so a caller can attach more handlers to the returned
    // button.
    button->onClick.Add(std::move(onClick));
    return *button;
}

engine::Toggle& MakeToggle(engine::Node& parent, std::string name, std::string_view label,
                           Vec2 position, std::function<void(bool)> onChanged) {
    engine::Node& node = Box(parent, std::move(name), position, {440, 64});
    Backdrop(node, kButtonColour);
    Label(node, "Label", label, {0, 0}, 26, kDarkTextColour);
    auto* toggle = node.AddComponent<engine::Toggle>();
    // Handlers added here receive the new state as a bool.
    toggle->onValueChanged.Add(std::move(onChanged));
    return *toggle;
}

// The caller passes the rest position, so a slide interrupted halfway does not shift the target:
// for a rest of y 20 the body starts at 1020 and ends at 20.
void SlideIn(engine::Node& body, Vec2 rest) {
    engine::Tweens& tweens = engine::Tweens::Of(body.GetEngine());
    // A slide still running (in or out) gives way, so its end cannot undo
    // this one.
    tweens.Kill(body);
    body.SetAnchoredPosition({rest.x, rest.y + kSlideDistance});
    tweens.AnchorMove(body, rest, kSlideSeconds).SetSnapping();
}

}  // namespace vexor::hud::widgets
