#pragma once

#include <SDL.h>

namespace vexor::engine::sdl {

// Whether `renderer` is SDL's software one, which stretches, tints and
// blends texel by texel on the CPU.
inline bool IsSoftware(SDL_Renderer& renderer) {
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(&renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

}  // namespace vexor::engine::sdl
