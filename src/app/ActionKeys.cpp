/*
 * Turns the stored action bindings into the input router's shortcuts, once at the start and again
 * whenever the bindings change.
 */
#include "app/ActionKeys.h"

#include <span>

#include "engine/platform/Settings.h"
#include "engine/sdl/InputRouter.h"
#include "hud/ActionBindings.h"

namespace vexor::app {

void FollowActionKeys(engine::sdl::InputRouter& input) {
    const auto bind = [&input](std::span<const hud::ActionBinding> bindings) {
        input.SetShortcuts(engine::sdl::InputRouter::WithActions(
            hud::ActionBindings::Keys(bindings), hud::ActionBindings::Pad(bindings)));
    };
    bind(hud::ActionBindings::Load(engine::Settings::Current()));
    // The listener keeps a reference to the input router, so StopFollowingActionKeys must run
    // before that router is destroyed.
    hud::ActionBindings::SetChangedListener(bind);
}

void StopFollowingActionKeys() {
    hud::ActionBindings::SetChangedListener(nullptr);
}

}  // namespace vexor::app
