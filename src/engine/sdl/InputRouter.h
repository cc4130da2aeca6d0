#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/Math.h"
#include "engine/scene/Ref.h"
#include "engine/sdl/SceneRenderer.h"

union SDL_Event;
typedef struct _SDL_GameController SDL_GameController;

namespace vexor::engine {
class Engine;
class InputField;
class Node;
class ScrollRect;
class VirtualJoystick;
}  // namespace vexor::engine

namespace vexor::engine::sdl {

// Turns SDL input into what the UI widgets and the virtual joystick expect.
//
// Pointers (the mouse and every finger on a touch screen, each on its own,
// so one thumb can hold the joystick while another presses a button): a
// press goes to the topmost UI element under it that is a raycast target;
// the nearest widget at or above it takes it. Buttons and toggles fire when released
// over the same widget, unless the press became a scroll-view drag;
// sliders and the on-screen joystick follow the pointer while held; a
// click on an input field focuses it (typed text, backspace, paste; return,
// escape or a click elsewhere ends the edit). Drags and the wheel move
// scroll views.
//
// Keys: WASD or the arrows, and a gamepad's left stick or d-pad, steer the
// first enabled joystick while no finger holds it. Shortcut keys and pad
// buttons click the topmost active, interactable button of given node names
// (the HUD's actions; escape or B backs out of the popup in front).
class InputRouter {
  public:
    // Keys (SDL keycodes) and gamepad buttons (SDL controller buttons) to
    // the node names of the buttons they may click; the topmost such button
    // on screen takes the press.
    struct Shortcuts {
        using Names = std::vector<std::string>;
        std::map<int, Names> keys;
        std::map<int, Names> buttons;
    };
    static Shortcuts DefaultShortcuts();

    // Drags shorter than this (pixels) still count as clicks.
    static constexpr float kDragThreshold = 10;
    static constexpr float kWheelStep = 48;  // UI units per wheel notch
    static constexpr float kStickDeadZone = 0.2f;

    explicit InputRouter(Shortcuts shortcuts = DefaultShortcuts());
    ~InputRouter();
    InputRouter(const InputRouter&) = delete;
    InputRouter& operator=(const InputRouter&) = delete;

    // Where pointer events land: window points times `pointScale` are
    // renderer pixels (high-DPI); fingers report fractions of `pixels`.
    struct Surface {
        Vec2 pointScale{1, 1};
        Vec2 pixels;
    };

    void Handle(const SDL_Event& event, Engine& engine, const UiLayout& layout,
                const Surface& surface);
    // Once per frame: keys and gamepad into the joystick, the caret blink.
    void Update(Engine& engine, double realTime);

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
    static constexpr std::int64_t kMouse = -1;

    void PointerDown(std::int64_t id, Vec2 at, const UiLayout& layout);
    void PointerMove(std::int64_t id, Vec2 at, const UiLayout& layout);
    void PointerUp(std::int64_t id, Vec2 at, const UiLayout& layout);
    void Wheel(Vec2 at, Vec2 notches, const UiLayout& layout);
    void Key(const SDL_Event& event, Engine& engine, const UiLayout& layout);
    static void ClickShortcut(const std::map<int, Shortcuts::Names>& map, int input,
                              const UiLayout& layout);
    void Focus(InputField& field, const UiLayout& layout);
    static void Steer(Pointer& pointer, Vec2 at, const UiLayout& layout);
    static void Slide(Pointer& pointer, Vec2 at, const UiLayout& layout);
    bool Steering() const;
    Vec2 ReadKeysAndPad() const;
    bool KeyDown(int scancode) const;

    Shortcuts _shortcuts;
    std::map<std::int64_t, Pointer> _pointers;
    Ref<VirtualJoystick> _keyStick;  // driven by keys or a gamepad
    Ref<InputField> _focused;
    bool _caretOn = false;
    // Steering keys held, from the events themselves (so pushed events steer
    // too); cleared when the window loses the keyboard.
    std::vector<int> _held;
    SDL_GameController* _pad = nullptr;
};

// The UI element a pointer at `at` hits: the topmost raycast target whose
// visible part holds the point, or null.
const UiElement* HitTest(const UiLayout& layout, Vec2 at);

}  // namespace vexor::engine::sdl
