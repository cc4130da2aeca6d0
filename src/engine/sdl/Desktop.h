#pragma once

#include <filesystem>
#include <memory>

#include "common/Result.h"
#include "engine/scene/Engine.h"
#include "engine/sdl/Window.h"

namespace vexor::engine::sdl {

struct DesktopOptions {
    WindowOptions window;
    // The synthesized clips (<build>/Sounds); audio stays silent without a
    // device or when off.
    std::filesystem::path sounds;
    bool audio = true;
};

// The windowed client's desktop in one piece: the window, SDL's clipboard
// and browser as the platform services, the mixer as the audio backend,
// and the window hooked into the engine's frame (events at its start,
// drawing in its render phase, the audio listener moved to the camera).
// Closing the window asks the platform to quit, which ends the host loop.
// Open it before the managers boot, so their audio channels come from the
// mixer. Main thread only.
class Desktop {
  public:
    // Fails when there is no display; the client then runs headless.
    static Result<std::unique_ptr<Desktop>> Open(Engine& engine, const DesktopOptions& options);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    Window& GetWindow() { return *_window; }

  private:
    Desktop(Engine& engine, std::unique_ptr<Window> window);

    Engine& _engine;
    std::unique_ptr<Window> _window;
    HookHandle _events;
    HookHandle _draw;
};

}  // namespace vexor::engine::sdl
