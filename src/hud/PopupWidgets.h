#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/Math.h"

namespace vexor::engine {
class Button;
class Image;
class Node;
class Text;
class Toggle;
}  // namespace vexor::engine

// Small builders of the popups' node trees: placement is a centred rect at
// `position` with `size`, as the window backend lays UI out.
namespace vexor::hud::widgets {

inline constexpr Color kPanelColour{0.11f, 0.13f, 0.27f, 1};
inline constexpr Color kButtonColour{0.99f, 0.73f, 0, 1};
inline constexpr Color kTextColour{1, 1, 1, 1};
inline constexpr Color kDarkTextColour{0.11f, 0.13f, 0.27f, 1};

// A child stretched over its parent.
engine::Node& Stretch(engine::Node& parent, std::string name);
engine::Node& Box(engine::Node& parent, std::string name, Vec2 position, Vec2 size);
engine::Image& Backdrop(engine::Node& node, Color colour);
engine::Text& Label(engine::Node& parent, std::string name, std::string_view text, Vec2 position,
                    float fontSize = 28, Color colour = kTextColour);
// A button named `name` with a child "Label"; a click runs `onClick`.
engine::Button& MakeButton(engine::Node& parent, std::string name, std::string_view label,
                           Vec2 position, std::function<void()> onClick);
// A switch with a child "Label"; a change runs `onChanged` with the new
// state.
engine::Toggle& MakeToggle(engine::Node& parent, std::string name, std::string_view label,
                           Vec2 position, std::function<void(bool)> onChanged);

// Shows a popup's body: it starts kSlideDistance above `rest` and slides
// back in kSlideSeconds, on whole units.
inline constexpr float kSlideDistance = 1000;
inline constexpr float kSlideSeconds = 0.3f;
void SlideIn(engine::Node& body, Vec2 rest);

}  // namespace vexor::hud::widgets
