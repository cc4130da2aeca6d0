#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexor::engine {
class Settings;
}

namespace vexor::hud {

// The key and gamepad button that press one HUD action. Keys and pad
// buttons go by SDL's names ("Q", "Space", "Tab"; "a", "leftshoulder"), so
// the window can look them up; the HUD only shows them.
struct ActionBinding {
    std::string button;  // the node name of the button pressed
    std::string action;  // as the settings list it
    std::string key;
    std::string altKey;  // a second key, empty for none
    std::string pad;
};

// The bindings of the HUD's actions: defaults, the player's remapping kept
// in the settings ("Binding.<button>" and "Binding.<button>.Pad"), and the
// tables the window's shortcuts are made from. A stored name that is not a
// bindable key or button falls back to the default.
class ActionBindings {
  public:
    using Table = std::map<std::string, std::vector<std::string>, std::less<>>;

    static std::vector<ActionBinding> Defaults();
    static std::vector<ActionBinding> Load(const engine::Settings& settings);
    // Stores the new key or pad button of `button` and tells the installed
    // listener; false for an unknown button or name.
    static bool SetKey(engine::Settings& settings, std::string_view button, std::string_view key);
    static bool SetPad(engine::Settings& settings, std::string_view button, std::string_view pad);

    // Key (or pad button) name to the buttons it presses.
    static Table Keys(std::span<const ActionBinding> bindings);
    static Table Pad(std::span<const ActionBinding> bindings);

    // A bindable key from typed text: a letter or digit (upper case), or
    // "Space"; none for anything else.
    static std::optional<std::string> KeyFromTyped(std::string_view typed);
    static bool IsKey(std::string_view name);
    static bool IsPad(std::string_view name);
    // The pad button after `pad` in the bindable order, wrapping.
    static std::string NextPad(std::string_view pad);

    // Called with the new bindings after every change (the window rebuilds
    // its shortcuts); none installed by default.
    static void SetChangedListener(std::function<void(std::span<const ActionBinding>)> listener);

  private:
    static bool Store(engine::Settings& settings, std::string_view button, std::string_view suffix,
                      std::string_view name);
};

}  // namespace vexor::hud
