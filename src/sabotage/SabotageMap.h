#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "common/Math.h"
#include "engine/scene/Ref.h"
#include "hud/PopupFrame.h"

namespace vexor::content {
struct StationMap;
}

namespace vexor::engine {
class Button;
class Node;
}  // namespace vexor::engine

namespace vexor::sabotage {

class SabotageButton;

// The sabotage map: a popup over the HUD with the station's rooms in
// miniature and, on each room, the buttons of the sabotages aimed at it
// (each named like its sabotage; the manager hides those it does not
// activate), and a close control. Built hidden.
struct SabotageMap {
    static constexpr Vec2 kBodySize{960, 620};
    static constexpr Vec2 kButtonSize{88, 88};

    engine::Ref<engine::Node> root;
    hud::PopupFrame frame;
    std::vector<engine::Ref<SabotageButton>> buttons;
    engine::Ref<engine::Button> close;

    // Under `canvas`, a root canvas above the HUD. `onClose` runs on the
    // close control.
    static SabotageMap Build(engine::Node& canvas, const content::StationMap& map,
                             std::function<void()> onClose);

    // The room a sabotage's button stands on, empty when none.
    static std::string_view RoomOf(std::string_view sabotage, const content::StationMap& map);
};

}  // namespace vexor::sabotage
