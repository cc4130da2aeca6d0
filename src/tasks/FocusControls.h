#pragma once

#include <array>
#include <utility>

#include "engine/scene/Node.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Button.h"
#include "hud/UiKit.h"

namespace vexor::tasks {

// Invisible controls under `body` that the keys and a gamepad press by name
// (FocusLeft/Right/Up/Down move the panel's focus, FocusPress presses the
// focused piece); `Task` has MoveFocus(dx, dy) and PressFocused().
template <typename Task>
void AddFocusControls(engine::Node& body, Task& task) {
    namespace kit = hud::kit;
    const std::array<std::pair<const char*, std::pair<int, int>>, 4> moves = {
        {{"FocusLeft", {-1, 0}},
         {"FocusRight", {1, 0}},
         {"FocusUp", {0, -1}},
         {"FocusDown", {0, 1}}}};
    for (const auto& [name, step] : moves) {
        engine::Node& key = kit::Box(body, name, {0, 0}, {0, 0});
        kit::Bind(*key.AddComponent<engine::Button>(),
                  [live = engine::Ref<Task>(&task), step = step] {
                      if (auto* t = live.Get())
                          t->MoveFocus(step.first, step.second);
                  });
    }
    kit::Bind(*kit::Box(body, "FocusPress", {0, 0}, {0, 0}).AddComponent<engine::Button>(),
              kit::Handler(task, &Task::PressFocused));
}

}  // namespace vexor::tasks
