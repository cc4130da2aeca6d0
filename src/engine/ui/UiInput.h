#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/Math.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputEvent.h"
#include "engine/ui/InteractionState.h"
#include "engine/ui/UiLayout.h"

namespace vexor::engine {

class Engine;
class InputField;
class Node;
class ScrollRect;
class VirtualJoystick;

// Takes input events to the widgets of the last laid-out UI.
//
// Pointers: a press goes to the topmost UI element under it that is a
// raycast target; the nearest widget at or above it takes it. Buttons and
// toggles fire when released over the same widget, unless the press became
// a scroll-view drag; sliders and the on-screen joystick follow the pointer
// while held; a click on an input field focuses it (typed text, erase,
// paste and copy; leaving, or a press elsewhere, ends the edit); a field
// may also ask for the focus itself (InputField::ActivateInputField). Drags
// and the wheel move scroll views.
//
// Keys steer the first enabled joystick while no pointer holds it and no
// field is being edited; shortcuts click the topmost active, interactable
// button of the names they carry.
class UiInput {
  public:
    // Drags shorter than this (pixels) still count as clicks.
    static constexpr float kDragThreshold = 10;
    static constexpr float kWheelStep = 48;  // UI units per wheel notch

    // Where the platform's text entry stands: Start when an edit begins, at
    // the field's rectangle when it is laid out (an input method shows its
    // candidates there), Stop when it ends.
    struct TextEntry {
        std::function<void(const ScreenRect* field)> start;
        std::function<void()> stop;
    };

    explicit UiInput(TextEntry textEntry = {}) : _textEntry(std::move(textEntry)) {}

    void Handle(const InputEvent& event, const UiLayout& layout);
    // Once per frame: `steer` (keys or a gamepad, each axis -1..1; zero for
    // none) into the joystick, the caret blink by `realTime`.
    void Update(Engine& engine, Vec2 steer, double realTime);

    InteractionState Interaction() const;
    InputField* Focused() const { return _focused.Get(); }
    // Ends the current edit, if any (runs the field's end of editing).
    void Unfocus();

  private:
    // One mouse or finger from press to release.
    struct Pointer {
        Ref<Node> pressed;              // the widget node the press went to
        Ref<ScrollRect> scroll;         // the scroll view a drag moves
        Ref<VirtualJoystick> steering;  // held by this pointer
        Vec2 pressAt;
        Vec2 lastAt;
        bool dragged = false;
    };

    void PointerDown(std::int64_t id, Vec2 at, const UiLayout& layout);
    void PointerMove(std::int64_t id, Vec2 at, const UiLayout& layout);
    void PointerUp(std::int64_t id, Vec2 at, const UiLayout& layout);
    void Wheel(const WheelEvent& wheel, const UiLayout& layout);
    void Key(const KeyEvent& key, const UiLayout& layout);
    void Edit(InputField& field, EditKey key);
    void ClickNamed(std::span<const std::string> names, const UiLayout& layout);
    void ReleaseNamed(std::span<const std::string> names);
    static void ReleaseButton(Node* node);
    // `element`: where the field was laid out, when known.
    void Focus(InputField& field, const UiElement* element);
    static void Steer(Pointer& pointer, Vec2 at, const UiLayout& layout);
    static void Slide(Pointer& pointer, Vec2 at, const UiLayout& layout);
    bool Steering() const;

    TextEntry _textEntry;
    std::map<std::int64_t, Pointer> _pointers;
    Ref<VirtualJoystick> _keyStick;     // driven by keys or a gamepad
    std::vector<Ref<Button>> _keyHeld;  // held down by a key or pad button
    Ref<InputField> _focused;
    bool _caretOn = false;
    bool _touched = false;
};

// The UI element a pointer at `at` hits: the topmost raycast target whose
// visible part holds the point, or null.
const UiElement* HitTest(const UiLayout& layout, Vec2 at);

}  // namespace vexor::engine
