/*
 * Translates SDL events into the UI's own pointer, wheel, text, key and shortcut events, and polls
 * held keys and the gamepad for a movement vector. Handle takes one event at a time, converts
 * positions to pixels and looks up which named buttons a key or pad button stands for. It also
 * keeps the list of held keys and the open pad, which Update reads to pass the axes on to the UI.
 * Handle therefore has to see the pending events before Update for the axes to be current.
 */
#include "engine/sdl/InputRouter.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <span>

#include "common/Log.h"

namespace vexor::engine::sdl {
namespace {

// SDL's axes run from -32768 to 32767, so the lowest value divides to just under -1 and needs the
// clamp. Values inside the dead zone read as 0, and those outside it are not rescaled, so the
// output jumps from 0 to the dead zone's edge.
float StickAxis(SDL_GameController* pad, SDL_GameControllerAxis axis) {
    const float value = static_cast<float>(SDL_GameControllerGetAxis(pad, axis)) / 32767.0f;
    return std::fabs(value) < InputRouter::kStickDeadZone ? 0 : std::clamp(value, -1.0f, 1.0f);
}

// Copy and paste need control held; a plain c or v gives None and can still act as a shortcut.
EditKey EditKeyOf(SDL_Keycode key, bool control) {
    if (key == SDLK_BACKSPACE)
        return EditKey::Erase;
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER)
        return EditKey::Submit;
    if (key == SDLK_ESCAPE)
        return EditKey::Leave;
    if (control && key == SDLK_v)
        return EditKey::Paste;
    if (control && key == SDLK_c)
        return EditKey::Copy;
    return EditKey::None;
}

// The result views the names stored in the map without copying them, so it holds only while that
// entry is unchanged. An input with no shortcut gives an empty span.
std::span<const std::string> NamesOf(const std::map<int, InputRouter::Shortcuts::Names>& map,
                                     int input) {
    const auto shortcut = map.find(input);
    return shortcut == map.end() ? std::span<const std::string>{} : shortcut->second;
}

// The pair of callbacks with which the UI starts and stops SDL's text input. Without a field, text
// input still starts, and the input area stays as it was last set.
UiInput::TextEntry SdlTextEntry() {
    return {[](const ScreenRect* field) {
                if (field) {
                    SDL_Rect area{static_cast<int>(field->x), static_cast<int>(field->y),
                                  static_cast<int>(field->w), static_cast<int>(field->h)};
                    // Set before text input starts, so an input method's window can open beside
                    // the field.
                    SDL_SetTextInputRect(&area);
                }
                SDL_StartTextInput();
            },
            [] { SDL_StopTextInput(); }};
}

}  // namespace

// A mini-game's focus controls (FocusLeft ... FocusPress) take the arrows,
// return and the d-pad; the use keys press the focused piece when a panel
// covers the use button.
InputRouter::Shortcuts InputRouter::DefaultShortcuts() {
    const Shortcuts::Names back{"Back", "Close", "Later", "No"};
    const Shortcuts::Names use{"UseButton", "FocusPress"};
    return {{{SDLK_q, {"KillButton"}},
             {SDLK_e, use},
             {SDLK_SPACE, use},
             {SDLK_RETURN, {"FocusPress"}},
             {SDLK_LEFT, {"FocusLeft"}},
             {SDLK_RIGHT, {"FocusRight"}},
             {SDLK_UP, {"FocusUp"}},
             {SDLK_DOWN, {"FocusDown"}},
             {SDLK_r, {"ReportButton"}},
             {SDLK_v, {"VentButton"}},
             {SDLK_f, {"SabotageButton"}},
             {SDLK_m, {"MapButton"}},
             {SDLK_c, {"ChatButton"}},
             {SDLK_F1, {"StatusToggle"}},
             {SDLK_ESCAPE, back}},
            {{SDL_CONTROLLER_BUTTON_A, use},
             {SDL_CONTROLLER_BUTTON_DPAD_LEFT, {"FocusLeft"}},
             {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {"FocusRight"}},
             {SDL_CONTROLLER_BUTTON_DPAD_UP, {"FocusUp"}},
             {SDL_CONTROLLER_BUTTON_DPAD_DOWN, {"FocusDown"}},
             {SDL_CONTROLLER_BUTTON_X, {"KillButton"}},
             {SDL_CONTROLLER_BUTTON_Y, {"ReportButton"}},
             {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, {"VentButton"}},
             {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, {"SabotageButton"}},
             {SDL_CONTROLLER_BUTTON_BACK, {"MapButton"}},
             {SDL_CONTROLLER_BUTTON_START, {"StatusToggle"}},
             {SDL_CONTROLLER_BUTTON_B, back}}};
}

// Starts from fixed navigation bindings and appends the caller's named ones. A caller's binding
// for Return is therefore added after FocusPress instead of replacing it, and a caller who binds
// nothing can still navigate and go back.
InputRouter::Shortcuts InputRouter::WithActions(const NamedShortcuts& keys,
                                                const NamedShortcuts& pad) {
    const Shortcuts::Names back{"Back", "Close", "Later", "No"};
    Shortcuts shortcuts{{{SDLK_RETURN, {"FocusPress"}},
                         {SDLK_LEFT, {"FocusLeft"}},
                         {SDLK_RIGHT, {"FocusRight"}},
                         {SDLK_UP, {"FocusUp"}},
                         {SDLK_DOWN, {"FocusDown"}},
                         {SDLK_F1, {"StatusToggle"}},
                         {SDLK_ESCAPE, back}},
                        {{SDL_CONTROLLER_BUTTON_DPAD_LEFT, {"FocusLeft"}},
                         {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {"FocusRight"}},
                         {SDL_CONTROLLER_BUTTON_DPAD_UP, {"FocusUp"}},
                         {SDL_CONTROLLER_BUTTON_DPAD_DOWN, {"FocusDown"}},
                         {SDL_CONTROLLER_BUTTON_START, {"StatusToggle"}},
                         {SDL_CONTROLLER_BUTTON_B, back}}};
    const auto add = [](std::map<int, Shortcuts::Names>& to, int input,
                        const Shortcuts::Names& names) {
        // Creates an empty list for an input that has no binding yet.
        Shortcuts::Names& bound = to[input];
        for (const std::string& name : names) {
            bound.push_back(name);
            // Keeps the pairing the default shortcuts have: binding E to UseButton gives E the
            // names UseButton and FocusPress, in that order.
            if (name == "UseButton")
                bound.push_back("FocusPress");
        }
    };
    // Names are SDL's key names; one that SDL does not know is skipped without a message.
    for (const auto& [name, buttons] : keys)
        if (const SDL_Keycode key = SDL_GetKeyFromName(name.c_str()); key != SDLK_UNKNOWN)
            add(shortcuts.keys, key, buttons);
    // Pad buttons use SDL's mapping names, such as "a" or "leftshoulder", and unknown ones are
    // skipped likewise.
    for (const auto& [name, buttons] : pad)
        if (const auto button = SDL_GameControllerGetButtonFromString(name.c_str());
            button != SDL_CONTROLLER_BUTTON_INVALID)
            add(shortcuts.buttons, button, buttons);
    return shortcuts;
}

InputRouter::InputRouter(Shortcuts shortcuts)
    : _shortcuts(std::move(shortcuts)), _ui(SdlTextEntry()) {}

InputRouter::~InputRouter() {
    if (_pad)
        SDL_GameControllerClose(_pad);
}

void InputRouter::Handle(const SDL_Event& event, const UiLayout& layout, const Surface& surface) {
    // Mouse positions come in window points, which differ from pixels on a high-density display:
    // with a scale of 2, a click at (100, 50) lands at (200, 100).
    const auto point = [&surface](Sint32 x, Sint32 y) {
        return Vec2{static_cast<float>(x) * surface.pointScale.x,
                    static_cast<float>(y) * surface.pointScale.y};
    };
    // SDL gives finger positions as shares of the window, so 0.5 across 1920 pixels is 960.
    const auto finger = [&surface](const SDL_TouchFingerEvent& touch) {
        return Vec2{touch.x * surface.pixels.x, touch.y * surface.pixels.y};
    };
    using Phase = PointerEvent::Phase;
    constexpr std::int64_t kMouse = PointerEvent::kMouse;
    // Fingers come as finger events; SDL's mouse copies of them are skipped.
    const bool touchCopy = (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP)
                               ? event.button.which == SDL_TOUCH_MOUSEID
                           : event.type == SDL_MOUSEMOTION ? event.motion.which == SDL_TOUCH_MOUSEID
                                                           : false;
    if (touchCopy)
        return;
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Other mouse buttons are dropped here.
            if (event.button.button == SDL_BUTTON_LEFT)
                _ui.Handle(PointerEvent{event.type == SDL_MOUSEBUTTONDOWN ? Phase::Down : Phase::Up,
                                        kMouse, point(event.button.x, event.button.y)},
                           layout);
            break;
        case SDL_MOUSEMOTION:
            _ui.Handle(PointerEvent{Phase::Move, kMouse, point(event.motion.x, event.motion.y)},
                       layout);
            break;
        case SDL_FINGERDOWN:
            _ui.Handle(PointerEvent{Phase::Down, event.tfinger.fingerId, finger(event.tfinger)},
                       layout);
            break;
        case SDL_FINGERMOTION:
            _ui.Handle(PointerEvent{Phase::Move, event.tfinger.fingerId, finger(event.tfinger)},
                       layout);
            break;
        case SDL_FINGERUP:
            _ui.Handle(PointerEvent{Phase::Up, event.tfinger.fingerId, finger(event.tfinger)},
                       layout);
            break;
        case SDL_MOUSEWHEEL: {
            // With a flipped ("natural") wheel SDL reports the opposite sign; turning it back
            // gives the UI one direction for both settings.
            const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            _ui.Handle(WheelEvent{point(event.wheel.mouseX, event.wheel.mouseY),
                                  {static_cast<float>(event.wheel.x) * flip,
                                   static_cast<float>(event.wheel.y) * flip}},
                       layout);
            break;
        }
        case SDL_TEXTINPUT:
            _ui.Handle(TextEvent{event.text.text}, layout);
            break;
        case SDL_KEYDOWN:
            // A key held down sends repeated key-down events, so it is listed only once. The list
            // holds scancodes, while shortcuts are looked up by keycode.
            if (std::find(_held.begin(), _held.end(), event.key.keysym.scancode) == _held.end())
                _held.push_back(event.key.keysym.scancode);
            Key(event, layout);
            break;
        case SDL_KEYUP:
            std::erase(_held, static_cast<int>(event.key.keysym.scancode));
            _ui.Handle(ReleaseEvent{NamesOf(_shortcuts.keys, event.key.keysym.sym)}, layout);
            break;
        case SDL_WINDOWEVENT:
            // A key let go while another window has the keyboard could otherwise stay listed and
            // keep steering the axes.
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                _held.clear();
            break;
        default:
            // Whatever is not handled above goes to Pad, which ignores events that are not about a
            // controller.
            Pad(event, layout);
            break;
    }
}

void InputRouter::Key(const SDL_Event& event, const UiLayout& layout) {
    const SDL_Keycode key = event.key.keysym.sym;
    const bool control = (event.key.keysym.mod & KMOD_CTRL) != 0;
    // One event carries both meanings of a key and leaves the choice to the UI: with the default
    // shortcuts, control and v give Paste as well as VentButton.
    _ui.Handle(KeyEvent{EditKeyOf(key, control), NamesOf(_shortcuts.keys, key),
                        event.key.repeat != 0, control},
               layout);
}

void InputRouter::Pad(const SDL_Event& event, const UiLayout& layout) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            // One pad is used at a time; another one plugged in meanwhile is not opened.
            if (!_pad) {
                _pad = SDL_GameControllerOpen(event.cdevice.which);
                if (_pad)
                    Log::Info("input", "gamepad ", SDL_GameControllerName(_pad));
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            _ui.Handle(ShortcutEvent{NamesOf(_shortcuts.buttons, event.cbutton.button)}, layout);
            break;
        case SDL_CONTROLLERBUTTONUP:
            _ui.Handle(ReleaseEvent{NamesOf(_shortcuts.buttons, event.cbutton.button)}, layout);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            // On removal the event holds an instance id, whereas on arrival it holds a device
            // index, so the open pad is compared through its joystick. Another device's removal
            // leaves it open.
            if (_pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(_pad)) ==
                            event.cdevice.which) {
                SDL_GameControllerClose(_pad);
                // Lets the next added pad be opened, and makes ReadKeysAndPad skip the pad until
                // then.
                _pad = nullptr;
            }
            break;
        default:
            break;
    }
}

// Keys come first, then the left stick, then the d-pad; a later source is read only while the
// earlier ones give zero on both axes. Opposite keys cancel out, so holding only A and D counts as
// zero and lets the pad steer.
Vec2 InputRouter::ReadKeysAndPad() const {
    // Either key of a pair counts once, so D and the right arrow together still give 1. Scancodes
    // name positions on the keyboard, so the W, A, S and D places stay put on other layouts.
    const auto down = [this](SDL_Scancode a, SDL_Scancode b) {
        return KeyDown(a) || KeyDown(b) ? 1.0f : 0.0f;
    };
    Vec2 axes{down(SDL_SCANCODE_D, SDL_SCANCODE_RIGHT) - down(SDL_SCANCODE_A, SDL_SCANCODE_LEFT),
              down(SDL_SCANCODE_W, SDL_SCANCODE_UP) - down(SDL_SCANCODE_S, SDL_SCANCODE_DOWN)};
    if (_pad && axes == Vec2{}) {
        // SDL's stick axis grows downwards, while up is positive here, hence the minus sign.
        axes = {StickAxis(_pad, SDL_CONTROLLER_AXIS_LEFTX),
                -StickAxis(_pad, SDL_CONTROLLER_AXIS_LEFTY)};
        const auto button = [this](SDL_GameControllerButton b) {
            return SDL_GameControllerGetButton(_pad, b) ? 1.0f : 0.0f;
        };
        if (axes == Vec2{})
            axes = {
                button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) - button(SDL_CONTROLLER_BUTTON_DPAD_LEFT),
                button(SDL_CONTROLLER_BUTTON_DPAD_UP) - button(SDL_CONTROLLER_BUTTON_DPAD_DOWN)};
    }
    // The vector is not normalised: W and D together give (1, 1), which is longer than 1.
    return axes;
}

bool InputRouter::KeyDown(int scancode) const {
    return std::find(_held.begin(), _held.end(), scancode) != _held.end();
}

// The axes are read afresh on each call, so a held key or stick keeps acting without new events.
void InputRouter::Update(Engine& engine, double realTime) {
    _ui.Update(engine, ReadKeysAndPad(), realTime);
}

}  // namespace vexor::engine::sdl
