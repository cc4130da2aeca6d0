/*
 * Blends a translucent colour over rectangles by writing the window surface's 32-bit pixels
 * directly. BlendFill first checks that the renderer's output maps one to one onto that surface,
 * then flushes queued drawing, multiplies the ink by its alpha and clips each rect. BlendRow
 * applies the result row by row, using SSE2 where available and packed 64-bit arithmetic for the
 * remaining pixels.
 */
#include "engine/sdl/WindowSurface.h"

#include <SDL.h>

#include <cstring>

#include "engine/sdl/RendererKind.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vexor::engine::sdl {
namespace {

// Every other byte of two pixels: each in a 16-bit lane of its own.
constexpr std::uint64_t kLanes = 0x00FF00FF00FF00FFull;

// Each lane's x (at most 255 * 255) divided by 255, rounded.
std::uint64_t Div255(std::uint64_t x) {
    // Adding 128 rounds, and the shifted sum stands in for the division: 200 * 127 = 25400 becomes
    // 25528, plus 99 is 25627, whose top byte is 100. Even 65025 peaks at 65407, so no lane
    // carries into the next.
    x += 0x0080008000800080ull;
    return ((x + ((x >> 8) & kLanes)) >> 8) & kLanes;
}

// dst = ink * a + dst * (255 - a), over a row of 32-bit pixels.
void BlendRow(std::uint32_t* row, int count, std::uint64_t inkLow, std::uint64_t inkHigh,
              std::uint64_t keep) {
    int x = 0;
#if defined(__SSE2__)
    // Four pixels at a time, each channel in a 16-bit lane.
    const __m128i zero = _mm_setzero_si128();
    const __m128i keeps = _mm_set1_epi16(static_cast<short>(keep));
    // The ink's channels times its alpha, in the order of a pixel's bytes.
    const std::uint64_t inkPixel = (inkLow & 0xFFFF) | ((inkHigh & 0xFFFF) << 16) |
                                   (((inkLow >> 16) & 0xFFFF) << 32) |
                                   (((inkHigh >> 16) & 0xFFFF) << 48);
    // The rounding 0x80 is added to the ink once here rather than for every pixel.
    const __m128i ink =
        _mm_add_epi16(_mm_set1_epi64x(static_cast<long long>(inkPixel)), _mm_set1_epi16(0x80));
    const auto blend = [&](__m128i lanes) {
        const __m128i x = _mm_add_epi16(_mm_mullo_epi16(lanes, keeps), ink);
        return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
    };
    for (; x + 4 <= count; x += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i low = blend(_mm_unpacklo_epi8(p, zero));
        const __m128i high = blend(_mm_unpackhi_epi8(p, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_packus_epi16(low, high));
    }
#endif
    for (; x + 2 <= count; x += 2) {
        std::uint64_t pair = 0;
        std::memcpy(&pair, row + x, sizeof pair);
        const std::uint64_t low = Div255((pair & kLanes) * keep + inkLow);
        const std::uint64_t high = Div255(((pair >> 8) & kLanes) * keep + inkHigh);
        pair = low | (high << 8);
        std::memcpy(row + x, &pair, sizeof pair);
    }
    // An odd last pixel fills only the lower lanes; the cast drops the ink computed in the upper
    // ones.
    if (x < count) {
        const std::uint64_t p = row[x];
        row[x] = static_cast<std::uint32_t>(Div255((p & kLanes) * keep + inkLow) |
                                            (Div255(((p >> 8) & kLanes) * keep + inkHigh) << 8));
    }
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
    // Fetched on every call, as resizing the window can invalidate the surface.
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (scaleX != 1 || scaleY != 1 || viewport.x != 0 || viewport.y != 0 || !surface ||
        surface->format->BytesPerPixel != 4 || surface->w != w || surface->h != h ||
        SDL_MUSTLOCK(surface))
        return false;
    // Tested after the checks, so an empty list still reports whether direct drawing is possible.
    if (rects.empty())
        return true;
    // What is queued lands in the surface first.
    SDL_RenderFlush(&_renderer);
    // The ink as a pixel of the surface's own layout, times its alpha.
    const std::uint64_t pixel = SDL_MapRGBA(surface->format, ink.r, ink.g, ink.b, 255);
    // Alpha was mapped as 255, so where the format has an alpha channel an opaque pixel stays
    // opaque: 255 * a + 255 * (255 - a) is 65025, which divides back to 255.
    const std::uint64_t twice = pixel | (pixel << 32);
    const std::uint64_t inkLow = (twice & kLanes) * ink.a;
    const std::uint64_t inkHigh = ((twice >> 8) & kLanes) * ink.a;
    const std::uint64_t keep = 255u - ink.a;
    SDL_Rect clip{0, 0, surface->w, surface->h};
    // The clip rect is relative to the viewport and scale, which the checks above require to be at
    // the origin and 1, so it already counts in surface pixels.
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
