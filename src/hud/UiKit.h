#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Math.h"
#include "engine/scene/Ref.h"

namespace vexor::engine {
class Button;
class Image;
class InputField;
class Node;
class Slider;
class Text;
class Toggle;
}  // namespace vexor::engine

// The widgets of the screens the game builds in code (popups, HUD,
// mini-games, meetings, menus): one palette, one set of font sizes, the
// builders of their node trees and one way to wire a widget to its
// handler. Placement is a centred rect at `position` with `size`, in UI
// units.
namespace vexor::hud::kit {

inline constexpr Color kPanelColour{0.11f, 0.13f, 0.27f, 1};   // dark navy panels
inline constexpr Color kAccentColour{0.99f, 0.73f, 0, 1};      // primary actions
inline constexpr Color kTextColour{1, 1, 1, 1};                // text on panels
inline constexpr Color kInkColour{0.11f, 0.13f, 0.27f, 1};     // text on the accent
inline constexpr Color kScreenColour{0.06f, 0.07f, 0.14f, 1};  // behind a full-screen menu
// The black over what lies behind a popup.
inline constexpr float kOverlayAlpha = 0.7f;

inline constexpr float kTitleSize = 40;
inline constexpr float kBodySize = 28;
inline constexpr float kButtonSize = 26;  // a button's label
inline constexpr float kSmallSize = 20;

// A child stretched over its parent.
engine::Node& Stretch(engine::Node& parent, std::string name);
engine::Node& Box(engine::Node& parent, std::string name, Vec2 position, Vec2 size);
engine::Image& Backdrop(engine::Node& node, Color colour);
// A centred line of text in a band as wide as a popup's body.
engine::Text& Label(engine::Node& parent, std::string name, std::string_view text, Vec2 position,
                    float fontSize = kBodySize, Color colour = kTextColour);
engine::Text& Title(engine::Node& parent, std::string name, std::string_view text, Vec2 position);

// A button named `name` on the accent with a child "Label"; a click runs
// `onClick`.
engine::Button& MakeButton(engine::Node& parent, std::string name, std::string_view label,
                           Vec2 position, std::function<void()> onClick);
// A switch with a child "Label"; a change runs `onChanged` with the new
// state.
engine::Toggle& MakeToggle(engine::Node& parent, std::string name, std::string_view label,
                           Vec2 position, std::function<void(bool)> onChanged);

struct ButtonEntry {
    std::string name;
    std::string_view label;
    std::function<void()> onClick;
};
inline constexpr float kButtonSpacing = 240;  // between the centres of a row's buttons
// Buttons side by side, left to right, centred on the row at height `y`.
std::vector<engine::Button*> ButtonRow(engine::Node& parent, float y,
                                       std::vector<ButtonEntry> buttons);

// Wires a widget to `action`: a button's click, a toggle's, slider's or
// field's new value.
engine::Button& Bind(engine::Button& button, std::function<void()> action);
engine::Toggle& Bind(engine::Toggle& toggle, std::function<void(bool)> action);
engine::Slider& Bind(engine::Slider& slider, std::function<void(float)> action);
engine::InputField& Bind(engine::InputField& field, std::function<void(const std::string&)> action);

// `handler` of `target` as an action that does nothing once `target` is
// destroyed: a widget may outlive the component it calls.
template <typename T, typename... Args>
std::function<void(Args...)> Handler(T& target, void (T::*handler)(Args...)) {
    return [live = engine::Ref<T>(&target), handler](Args... args) {
        if (T* component = live.Get())
            (component->*handler)(args...);
    };
}

}  // namespace vexor::hud::kit
