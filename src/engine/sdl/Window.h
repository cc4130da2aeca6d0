#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/Math.h"
#include "common/Result.h"
#include "engine/sdl/InputRouter.h"
#include "engine/sdl/SceneRenderer.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Window;

namespace vexor::engine {
class Engine;
}  // namespace vexor::engine

namespace vexor::engine::sdl {

struct WindowOptions {
    std::string title = "Vexor";
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    // An SDL render driver ("software", "opengl"); empty lets SDL choose,
    // the software one when there is no GPU (OpenGL would be emulated).
    std::string renderDriver;
    // Where sprite images (<id>.png) are looked up; empty: procedural only.
    std::filesystem::path images;
    UiScale scale;
    InputRouter::Shortcuts shortcuts = InputRouter::DefaultShortcuts();
};

// The desktop window: SDL video, a renderer for the node tree and the input
// feeding the UI and the joystick. F11 or Alt+Return toggles fullscreen.
// One per process; main thread only.
class Window {
  public:
    // Fails (with SDL's reason) when there is no display or no renderer.
    static Result<std::unique_ptr<Window>> Open(const WindowOptions& options = {});
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Handles every pending event; false once the window was closed.
    bool PumpEvents(Engine& engine);
    // Draws the node tree into the back buffer (Present shows it).
    void Draw(Engine& engine);
    void Present();
    void Render(Engine& engine) {
        Draw(engine);
        Present();
    }

    void SetFullscreen(bool fullscreen);
    bool Fullscreen() const { return _fullscreen; }
    // The drawing area in pixels.
    Vec2 Size() const;

    // The frame just drawn (before Present), as a surface the caller owns;
    // null on failure.
    SDL_Surface* Capture() const;
    Status SaveScreenshot(const std::filesystem::path& file) const;

    SceneRenderer& Renderer() { return *_scene; }
    InputRouter& Input() { return _input; }
    SDL_Window* Handle() const { return _window; }

  private:
    Window(SDL_Window* window, SDL_Renderer* renderer, const WindowOptions& options);
    Vec2 PointScale() const;

    SDL_Window* _window;
    SDL_Renderer* _renderer;
    std::unique_ptr<SceneRenderer> _scene;
    InputRouter _input;
    bool _fullscreen = false;
};

}  // namespace vexor::engine::sdl
