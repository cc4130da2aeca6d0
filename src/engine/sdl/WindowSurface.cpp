#include "engine/sdl/WindowSurface.h"

#include <SDL.h>

#include <cstring>

namespace vexor::engine::sdl {
namespace {

// Every other byte of two pixels: each in a 16-bit lane of its own.
constexpr std::uint64_t kLanes = 0x00FF00FF00FF00FFull;

// Each lane's x (at most 255 * 255) divided by 255, rounded.
std::uint64_t Div255(std::uint64_t x) {
    x += 0x0080008000800080ull;
    return ((x + ((x >> 8) & kLanes)) >> 8) & kLanes;
}

// dst = ink * a + dst * (255 - a), over a row of 32-bit pixels.
void BlendRow(std::uint32_t* row, int count, std::uint64_t inkLow, std::uint64_t inkHigh,
              std::uint64_t keep) {
    int x = 0;
    for (; x + 2 <= count; x += 2) {
        std::uint64_t pair = 0;
        std::memcpy(&pair, row + x, sizeof pair);
        const std::uint64_t low = Div255((pair & kLanes) * keep + inkLow);
        const std::uint64_t high = Div255(((pair >> 8) & kLanes) * keep + inkHigh);
        pair = low | (high << 8);
        std::memcpy(row + x, &pair, sizeof pair);
    }
    if (x < count) {
        const std::uint64_t p = row[x];
        row[x] = static_cast<std::uint32_t>(Div255((p & kLanes) * keep + inkLow) |
                                            (Div255(((p >> 8) & kLanes) * keep + inkHigh) << 8));
    }
}

bool IsSoftware(SDL_Renderer& renderer) {
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(&renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

}  // namespace

WindowSurface::WindowSurface(SDL_Renderer& renderer)
    : _renderer(renderer), _software(IsSoftware(renderer)) {}

bool WindowSurface::BlendFill(std::span<const SDL_Rect> rects, Ink ink) {
    SDL_Window* window = SDL_RenderGetWindow(&_renderer);
    if (!_software || !window || SDL_GetRenderTarget(&_renderer))
        return false;
    float scaleX = 0;
    float scaleY = 0;
    SDL_RenderGetScale(&_renderer, &scaleX, &scaleY);
    SDL_Rect viewport{};
    SDL_RenderGetViewport(&_renderer, &viewport);
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(&_renderer, &w, &h);
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (scaleX != 1 || scaleY != 1 || viewport.x != 0 || viewport.y != 0 || !surface ||
        surface->format->BytesPerPixel != 4 || surface->w != w || surface->h != h ||
        SDL_MUSTLOCK(surface))
        return false;
    if (rects.empty())
        return true;
    // What is queued lands in the surface first.
    SDL_RenderFlush(&_renderer);
    // The ink as a pixel of the surface's own layout, times its alpha.
    const std::uint64_t pixel = SDL_MapRGBA(surface->format, ink.r, ink.g, ink.b, 255);
    const std::uint64_t twice = pixel | (pixel << 32);
    const std::uint64_t inkLow = (twice & kLanes) * ink.a;
    const std::uint64_t inkHigh = ((twice >> 8) & kLanes) * ink.a;
    const std::uint64_t keep = 255u - ink.a;
    SDL_Rect clip{0, 0, surface->w, surface->h};
    if (SDL_RenderIsClipEnabled(&_renderer)) {
        SDL_Rect drawn{};
        SDL_RenderGetClipRect(&_renderer, &drawn);
        if (!SDL_IntersectRect(&drawn, &clip, &clip))
            return true;
    }
    for (const SDL_Rect& rect : rects) {
        SDL_Rect r{};
        if (!SDL_IntersectRect(&rect, &clip, &r))
            continue;
        auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
        for (int y = r.y; y < r.y + r.h; ++y)
            BlendRow(reinterpret_cast<std::uint32_t*>(pixels + y * surface->pitch) + r.x, r.w,
                     inkLow, inkHigh, keep);
    }
    return true;
}

}  // namespace vexor::engine::sdl
