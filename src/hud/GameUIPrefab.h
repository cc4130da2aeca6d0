#pragma once

namespace vexor::engine {
class Node;
}

namespace vexor::hud {

class UI;

// Builds the in-match HUD: the UI component on a child "GameUI" of `parent`
// (the world's node, so the world finds it) and what it shows on a new
// full-screen root canvas "HUD". Returns it with its references filled and
// its buttons bound. Buttons are named as the keyboard and gamepad bindings
// address them ("KillButton", "UseButton", ...), each with its key in a
// corner badge. Drawn in code: round buttons in the palette, lit when
// usable, dimmed when not.
UI& BuildGameUI(engine::Node& parent);

}  // namespace vexor::hud
