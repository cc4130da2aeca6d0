#pragma once

namespace vexor::engine::sdl {
class InputRouter;
}

namespace vexor::app {

// The window's shortcuts for the HUD's actions come from the stored action
// bindings and follow every remapping at once (the settings popup's), until
// StopFollowingActionKeys. One window at a time.
void FollowActionKeys(engine::sdl::InputRouter& input);
void StopFollowingActionKeys();

}  // namespace vexor::app
