/*
 * Builds the list of HUD bindings and the lookup tables from key or pad name to the buttons
 * pressed. Load lays the stored choices that pass IsKey or IsPad over Defaults, and Keys and Pad
 * invert that list. SetKey and SetPad apply the same tests, write one setting and hand a newly
 * loaded list to the shared listener. No bindings are cached here, so a change is seen through the
 * listener or by loading again.
 */
#include "hud/ActionBindings.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "engine/platform/Settings.h"

namespace vexor::hud {
namespace {

constexpr std::string_view kPrefix = "Binding.";
constexpr std::string_view kPadSuffix = ".Pad";

// WASD and the arrows steer; Escape backs out of popups.
constexpr std::array<std::string_view, 4> kSteeringKeys = {"W", "A", "S", "D"};
// Doubles as the list IsPad accepts and the order NextPad steps through, so moving an entry
// changes that order.
constexpr std::array<std::string_view, 12> kPadButtons = {"a",
                                                          "b",
                                                          "x",
                                                          "y",
                                                          "back",
                                                          "start",
                                                          "leftstick",
                                                          "rightstick",
                                                          "leftshoulder",
                                                          "rightshoulder",
                                                          "guide",
                                                          "misc1"};

// The local static is built on first use, and the returned reference lets the caller both read and
// replace the one listener.
std::function<void(std::span<const ActionBinding>)>& ChangedListener() {
    static std::function<void(std::span<const ActionBinding>)> listener;
    return listener;
}

// For "UseButton" and ".Pad" this gives "Binding.UseButton.Pad"; an empty suffix gives the key's
// own entry.
std::string SettingKey(std::string_view button, std::string_view suffix) {
    std::string key(kPrefix);
    key.append(button).append(suffix);
    return key;
}

// An empty name means no binding; without the test, every action lacking a second key would gather
// under "".
void Add(ActionBindings::Table& table, const std::string& name, const std::string& button) {
    if (!name.empty())
        table[name].push_back(button);
}

}  // namespace

// The primary place (use, emergency, camera, admin, wardrobe) shares the
// pad's A: whichever is on screen takes it.
std::vector<ActionBinding> ActionBindings::Defaults() {
    // The fourth field, the second key, is never stored: Space keeps pressing UseButton after E is
    // remapped.
    return {{"UseButton", "Use", "E", "Space", "a"},
            {"KillButton", "Kill", "Q", "", "x"},
            {"ReportButton", "Report", "R", "", "y"},
            {"VentButton", "Vent", "V", "", "rightshoulder"},
            {"SabotageButton", "Sabotage", "F", "", "leftshoulder"},
            {"EmergencyButton", "Emergency", "B", "", "a"},
            {"CameraButton", "Cameras", "C", "", "a"},
            {"RadarButton", "Admin map", "Z", "", "a"},
            {"MapButton", "Map", "Tab", "", "back"},
            {"ChatButton", "Chat", "T", "", "start"},
            {"CustomizeButton", "Wardrobe", "G", "", "a"}};
}

std::vector<ActionBinding> ActionBindings::Load(const engine::Settings& settings) {
    std::vector<ActionBinding> bindings = Defaults();
    for (ActionBinding& binding : bindings) {
        const std::string key = settings.GetString(SettingKey(binding.button, ""), binding.key);
        const std::string pad =
            settings.GetString(SettingKey(binding.button, kPadSuffix), binding.pad);
        // A stored "W" fails the test because it steers, so UseButton would keep E. Key and pad
        // are judged separately, and one bad name does not discard the other.
        if (IsKey(key))
            binding.key = key;
        if (IsPad(pad))
            binding.pad = pad;
    }
    return bindings;
}

bool ActionBindings::SetKey(engine::Settings& settings, std::string_view button,
                            std::string_view key) {
    return IsKey(key) && Store(settings, button, "", key);
}

bool ActionBindings::SetPad(engine::Settings& settings, std::string_view button,
                            std::string_view pad) {
    return IsPad(pad) && Store(settings, button, kPadSuffix, pad);
}

bool ActionBindings::Store(engine::Settings& settings, std::string_view button,
                           std::string_view suffix, std::string_view name) {
    // Only buttons listed in Defaults may be stored, since Load reads no other entries. A key
    // already used by another button is accepted.
    const std::vector<ActionBinding> defaults = Defaults();
    const bool known = std::any_of(defaults.begin(), defaults.end(),
                                   [button](const ActionBinding& b) { return b.button == button; });
    if (!known)
        return false;
    settings.SetString(SettingKey(button, suffix), name);
    // Load must follow SetString, or the listener would get the old binding. It receives the full
    // list, even when the stored name did not change.
    if (const auto& listener = ChangedListener())
        listener(Load(settings));
    return true;
}

// Buttons sharing a key are listed together in binding order: with KillButton moved to E, "E" maps
// to UseButton, then KillButton.
ActionBindings::Table ActionBindings::Keys(std::span<const ActionBinding> bindings) {
    Table table;
    for (const ActionBinding& binding : bindings) {
        Add(table, binding.key, binding.button);
        // With UseButton's key set to Space, both names match, and adding both would list the
        // button twice under "Space".
        if (binding.altKey != binding.key)
            Add(table, binding.altKey, binding.button);
    }
    return table;
}

ActionBindings::Table ActionBindings::Pad(std::span<const ActionBinding> bindings) {
    Table table;
    for (const ActionBinding& binding : bindings)
        Add(table, binding.pad, binding.button);
    return table;
}

std::optional<std::string> ActionBindings::KeyFromTyped(std::string_view typed) {
    // Also turns away empty text and any character that takes several bytes in UTF-8.
    if (typed.size() != 1)
        return std::nullopt;
    // The character functions are undefined for negative values, which a plain char can hold.
    const auto c = static_cast<unsigned char>(typed.front());
    if (c == ' ')
        return "Space";
    if (!std::isalnum(c))
        return std::nullopt;
    std::string key(1, static_cast<char>(std::toupper(c)));
    // A typed "q" becomes "Q" and passes; "w" becomes "W" and is refused here as a steering key.
    if (!IsKey(key))
        return std::nullopt;
    return key;
}

bool ActionBindings::IsKey(std::string_view name) {
    if (name == "Space" || name == "Tab")
        return true;
    if (name.size() != 1)
        return false;
    const auto c = static_cast<unsigned char>(name.front());
    const bool steering =
        std::find(kSteeringKeys.begin(), kSteeringKeys.end(), name) != kSteeringKeys.end();
    return (std::isupper(c) || std::isdigit(c)) && !steering;
}

bool ActionBindings::IsPad(std::string_view name) {
    return std::find(kPadButtons.begin(), kPadButtons.end(), name) != kPadButtons.end();
}

std::string ActionBindings::NextPad(std::string_view pad) {
    auto it = std::find(kPadButtons.begin(), kPadButtons.end(), pad);
    // The increment runs only when the name was found. "a" gives "b", while the last entry,
    // "misc1", and an unknown name both give "a".
    if (it == kPadButtons.end() || ++it == kPadButtons.end())
        it = kPadButtons.begin();
    return std::string(*it);
}

void ActionBindings::SetChangedListener(
    std::function<void(std::span<const ActionBinding>)> listener) {
    ChangedListener() = std::move(listener);
}

}  // namespace vexor::hud
