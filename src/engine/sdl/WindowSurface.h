#pragma once

#include <cstdint>
#include <span>

struct SDL_Rect;
struct SDL_Renderer;

namespace vexor::engine::sdl {

// SDL's software renderer draws into the window's surface, and its blended
// fill costs a dozen multiplies a texel: over the darkness and a panel's
// dimmed backdrop, most of the screen, a large share of a frame. Where the
// renderer draws straight into that surface, the blend is done here on its
// texels, several pixels' channels a multiply.
// Main thread only.
class WindowSurface {
  public:
    struct Ink {
        std::uint8_t r = 0;
        std::uint8_t g = 0;
        std::uint8_t b = 0;
        std::uint8_t a = 255;
    };

    explicit WindowSurface(SDL_Renderer& renderer);

    // Blends `ink` over each rect (window pixels), after what is queued;
    // false, with nothing drawn, when the renderer does not draw straight
    // into the window's surface now (a target texture, a scale or an
    // offset, another renderer): fill them the usual way.
    bool BlendFill(std::span<const SDL_Rect> rects, Ink ink);

  private:
    SDL_Renderer& _renderer;
    bool _software = false;
};

}  // namespace vexor::engine::sdl
