#pragma once

#include <SDL.h>

namespace vexor::engine::sdl {

// Draws into `target` for the scope's life, then gives the renderer back
// its target and clip, which a switch of targets resets (the draw in hand
// may need them).
class TargetScope {
  public:
    TargetScope(SDL_Renderer& renderer, SDL_Texture* target)
        : _renderer(renderer),
          _previous(SDL_GetRenderTarget(&renderer)),
          _clipped(SDL_RenderIsClipEnabled(&renderer)) {
        SDL_RenderGetClipRect(&renderer, &_clip);
        _switched = SDL_SetRenderTarget(&renderer, target) == 0;
    }
    ~TargetScope() {
        SDL_SetRenderTarget(&_renderer, _previous);
        SDL_RenderSetClipRect(&_renderer, _clipped ? &_clip : nullptr);
    }
    TargetScope(const TargetScope&) = delete;
    TargetScope& operator=(const TargetScope&) = delete;

    bool Switched() const { return _switched; }

  private:
    SDL_Renderer& _renderer;
    SDL_Texture* _previous;
    bool _clipped;
    SDL_Rect _clip{};
    bool _switched = false;
};

}  // namespace vexor::engine::sdl
