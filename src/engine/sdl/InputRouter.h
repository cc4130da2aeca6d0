#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/Math.h"
#include "engine/ui/UiInput.h"

union SDL_Event;
typedef struct _SDL_GameController SDL_GameController;

namespace vexor::engine {
class Engine;
}  // namespace vexor::engine

namespace vexor::engine::sdl {

// Turns SDL input into the UI's input events (see UiInput for what they do).
//
// The mouse and every finger on a touch screen are pointers of their own;
// SDL's mouse copies of fingers are dropped. Text input goes to the focused
// field; backspace erases, return or escape leave it, Ctrl+V and Ctrl+C
// paste and copy. Keys (SDL keycodes) and gamepad buttons carry the node
// names of the buttons they may click (the HUD's actions; escape or B backs
// out of the popup in front). WASD or the arrows, and a gamepad's left stick
// or d-pad, steer the joystick. SDL's text entry (and the input method's
// candidate window) runs while a field is focused.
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
    // Key and pad button names (SDL's: "Q", "Space", "Tab"; "a",
    // "leftshoulder") to the buttons they press.
    using NamedShortcuts = std::map<std::string, std::vector<std::string>, std::less<>>;
    // The fixed shortcuts (the focus controls, F1, Escape and B backing out)
    // joined by the named ones; the keys of "UseButton" press the focused
    // piece too. Names SDL does not know are skipped.
    static Shortcuts WithActions(const NamedShortcuts& keys, const NamedShortcuts& pad);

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

    void Handle(const SDL_Event& event, const UiLayout& layout, const Surface& surface);
    // Once per frame: keys and gamepad into the joystick, the caret blink.
    void Update(Engine& engine, double realTime);

    // Takes effect from the next event on.
    void SetShortcuts(Shortcuts shortcuts) { _shortcuts = std::move(shortcuts); }

    UiInput& Ui() { return _ui; }
    const UiInput& Ui() const { return _ui; }

  private:
    void Key(const SDL_Event& event, const UiLayout& layout);
    void Pad(const SDL_Event& event, const UiLayout& layout);
    Vec2 ReadKeysAndPad() const;
    bool KeyDown(int scancode) const;

    Shortcuts _shortcuts;
    UiInput _ui;
    // Steering keys held, from the events themselves (so pushed events steer
    // too); cleared when the window loses the keyboard.
    std::vector<int> _held;
    SDL_GameController* _pad = nullptr;
};

}  // namespace vexor::engine::sdl
