#include "engine/sdl/Window.h"

#include <SDL.h>
#include <SDL_image.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/Log.h"
#include "engine/platform/PlatformServices.h"
#include "engine/scene/Engine.h"

namespace vexor::engine::sdl {
namespace {

constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS;

// The render driver named by the options or the environment is SDL's
// software one.
bool SoftwareDriver() {
    const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    return driver && SDL_strcasecmp(driver, "software") == 0;
}

// A GPU this process may draw on. Without one OpenGL is emulated on the CPU
// (llvmpipe), which maps some 80 MB of driver for frames SDL's software
// renderer draws alike within the frame.
bool HardwareGpu() {
    std::error_code error;
    for (const auto& node : std::filesystem::directory_iterator("/dev/dri", error)) {
        if (node.path().filename().string().starts_with("renderD") &&
            access(node.path().c_str(), R_OK | W_OK) == 0)
            return true;
    }
    return false;
}

// glibc raises its threshold for giving large blocks their own pages to the
// largest block freed so far; after the clips' and labels' big transient
// buffers it kept the textures in the shared heap, where the holes they
// leave stayed resident (7 MB in a match).
void KeepLargeBlocksApart() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);  // glibc's own starting threshold
#endif
}

}  // namespace

Result<std::unique_ptr<Window>> Window::Open(const WindowOptions& options) {
    if (SDL_InitSubSystem(kSubsystems) != 0)
        return Result<std::unique_ptr<Window>>::Fail(std::string("no display: ") + SDL_GetError());
    KeepLargeBlocksApart();
    if (!options.renderDriver.empty())
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, options.renderDriver.c_str());
    else if (!SDL_GetHint(SDL_HINT_RENDER_DRIVER) && !HardwareGpu())
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    // SDL would still show the software renderer's frames through an OpenGL
    // texture, loading the whole GL driver (llvmpipe: some 80 MB) for a copy.
    // An environment setting still wins over this.
    if (SoftwareDriver())
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* window =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         std::max(1, options.width), std::max(1, options.height), flags);
    if (!window) {
        std::string error = SDL_GetError();
        SDL_QuitSubSystem(kSubsystems);
        return Result<std::unique_ptr<Window>>::Fail("no window: " + error);
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
    if (!renderer) {
        std::string error = SDL_GetError();
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(kSubsystems);
        return Result<std::unique_ptr<Window>>::Fail("no renderer: " + error);
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) == 0)
        Log::Info("render", "window ", options.width, "x", options.height, " on ", info.name);
    return Result<std::unique_ptr<Window>>::Ok(
        std::unique_ptr<Window>(new Window(window, renderer, options)));
}

Window::Window(SDL_Window* window, SDL_Renderer* renderer, const WindowOptions& options)
    : _window(window),
      _renderer(renderer),
      _scene(std::make_unique<SceneRenderer>(*renderer, options.images, options.scale)),
      _input(options.shortcuts),
      _fullscreen(options.fullscreen) {}

Window::~Window() {
    _scene.reset();
    SDL_DestroyRenderer(_renderer);
    SDL_DestroyWindow(_window);
    SDL_QuitSubSystem(kSubsystems);
}

Vec2 Window::Size() const {
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(_renderer, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

Vec2 Window::PointScale() const {
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(_window, &w, &h);
    const Vec2 pixels = Size();
    if (w <= 0 || h <= 0)
        return {1, 1};
    return {pixels.x / static_cast<float>(w), pixels.y / static_cast<float>(h)};
}

bool Window::PumpEvents(Engine& engine) {
    bool open = true;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            open = false;
            continue;
        }
        if (event.type == SDL_APP_LOWMEMORY) {
            PlatformServices::RaiseLowMemory();
            continue;
        }
        if (event.type == SDL_KEYDOWN && !event.key.repeat) {
            const SDL_Keycode key = event.key.keysym.sym;
            const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
            if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER))) {
                SetFullscreen(!_fullscreen);
                continue;
            }
        }
        _input.Handle(event, _scene->Layout(), {PointScale(), Size()});
    }
    _input.Update(engine, engine.RealTime());
    return open;
}

void Window::Draw(Engine& engine) {
    _scene->Render(engine, _input.Ui().Interaction());
}

void Window::Present() {
    SDL_RenderPresent(_renderer);
}

void Window::SetFullscreen(bool fullscreen) {
    if (SDL_SetWindowFullscreen(_window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning("render", "fullscreen switch refused: ", SDL_GetError());
        return;
    }
    _fullscreen = fullscreen;
}

SDL_Surface* Window::Capture() const {
    const Vec2 size = Size();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(
        0, static_cast<int>(size.x), static_cast<int>(size.y), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return nullptr;
    if (SDL_RenderReadPixels(_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, surface->pixels,
                             surface->pitch) != 0) {
        Log::Warning("render", "frame unreadable: ", SDL_GetError());
        SDL_FreeSurface(surface);
        return nullptr;
    }
    return surface;
}

Status Window::SaveScreenshot(const std::filesystem::path& file) const {
    SDL_Surface* frame = Capture();
    if (!frame)
        return Status::Fail("no frame to save");
    std::error_code error;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), error);
    const int saved = IMG_SavePNG(frame, file.c_str());
    SDL_FreeSurface(frame);
    if (saved != 0)
        return Status::Fail("cannot write " + file.string() + ": " + IMG_GetError());
    return Status::Ok();
}

}  // namespace vexor::engine::sdl
