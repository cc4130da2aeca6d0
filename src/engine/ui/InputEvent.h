#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "common/Math.h"

namespace vexor::engine {

// Input as the UI takes it, in window pixels (origin top-left, y down),
// whatever device it came from. Views in an event live as long as the call
// that handles it.

// One mouse or finger, each with its own id, so one thumb can hold the
// joystick while another presses a button.
struct PointerEvent {
    static constexpr std::int64_t kMouse = -1;  // any other id is a finger
    enum class Phase { Down, Move, Up };
    Phase phase = Phase::Down;
    std::int64_t id = 0;
    Vec2 at;
};

// Wheel notches at a point: +y shows what lies above, +x what lies right.
struct WheelEvent {
    Vec2 at;
    Vec2 notches;
};

// Text typed into the focused field (UTF-8; an input method may send
// several characters at once).
struct TextEvent {
    std::string_view text;
};

// What a key does to the field being edited. Submit is the return key (the
// on-screen keyboard's done): it leaves the field as Leave does, after the
// field's onSubmit.
enum class EditKey { None, Erase, Leave, Submit, Paste, Copy };

// A key pressed. With a field focused only `edit` counts; otherwise a fresh
// press without a modifier clicks the topmost on-screen button named in
// `shortcut`.
struct KeyEvent {
    EditKey edit = EditKey::None;
    std::span<const std::string> shortcut;
    bool repeat = false;
    bool modified = false;
};

// A press that clicks the topmost on-screen button named in `names`, even
// while a field is being edited (a gamepad button).
struct ShortcutEvent {
    std::span<const std::string> names;
};

// A key or gamepad button let go: the buttons it holds down are released.
struct ReleaseEvent {
    std::span<const std::string> names;
};

using InputEvent =
    std::variant<PointerEvent, WheelEvent, TextEvent, KeyEvent, ShortcutEvent, ReleaseEvent>;

}  // namespace vexor::engine
