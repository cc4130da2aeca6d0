// Translucent fills done on the window's surface give what SDL's blended
// fill gives, inside the clip; with a target texture they are left to SDL.
#include <SDL.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "TestDisplay.h"
#include "engine/sdl/WindowSurface.h"

namespace vexor::engine::sdl::test {
namespace {

// Compares two ways of drawing the same fill on RendererTest's renderer. Ground lays down a known
// backdrop and Read copies the window back, so each fill can start from the same pixels and be
// judged by the largest channel difference.
class WindowSurfaceTest : public RendererTest {
  protected:
    // Stripes of many colours over the whole window.
    void Ground() {
        // The clip and the blend mode persist on the renderer. A clip left by an earlier pass
        // would keep part of the window from being repainted.
        SDL_RenderSetClipRect(_renderer, nullptr);
        SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
        for (int x = 0; x < WindowFixture::kWidth; x += 8) {
            // The casts wrap, which keeps the colours varied: at x = 40 the red is 280, stored as
            // 24.
            SDL_SetRenderDrawColor(_renderer, static_cast<Uint8>(x * 7), static_cast<Uint8>(x),
                                   static_cast<Uint8>(255 - x / 3), 255);
            const SDL_Rect stripe{x, 0, 8, WindowFixture::kHeight};
            SDL_RenderFillRect(_renderer, &stripe);
        }
    }

    std::vector<Uint32> Read() {
        std::vector<Uint32> texels(WindowFixture::kWidth * WindowFixture::kHeight);
        // The pitch is in bytes, four for each ARGB8888 texel.
        SDL_RenderReadPixels(_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, texels.data(),
                             WindowFixture::kWidth * 4);
        return texels;
    }
};

TEST_F(WindowSurfaceTest, ABlendedFillMatchesSdlsInsideTheClip) {
    WindowSurface surface(*_renderer);
    // The first rectangle starts left of and above the clip, the second is one column wide, and
    // the third runs past the clip's right edge at 610 and bottom edge at 345. They don't overlap,
    // so no pixel is blended twice.
    const SDL_Rect rects[] = {{-20, -10, 300, 200}, {301, 50, 1, 77}, {500, 300, 400, 400}};
    const SDL_Rect clip{10, 5, 600, 340};
    for (const WindowSurface::Ink ink :
         {WindowSurface::Ink{0, 0, 0, 237}, WindowSurface::Ink{255, 128, 3, 128},
          WindowSurface::Ink{20, 200, 90, 1}}) {
        SCOPED_TRACE(static_cast<int>(ink.a));
        Ground();
        SDL_RenderSetClipRect(_renderer, &clip);
        SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(_renderer, ink.r, ink.g, ink.b, ink.a);
        SDL_RenderFillRects(_renderer, rects, 3);
        const auto sdl = Read();
        // Repainting gives the second fill the same starting pixels. It also clears the clip,
        // which is why the clip is set again.
        Ground();
        SDL_RenderSetClipRect(_renderer, &clip);
        ASSERT_TRUE(surface.BlendFill(rects, ink));
        // SDL cuts each of its two divisions; this rounds the sum once.
        EXPECT_LE(MaxChannelDifference(sdl, Read()), 2);
    }
}

TEST_F(WindowSurfaceTest, IntoATargetTextureTheFillIsLeftToSdl) {
    WindowSurface surface(*_renderer);
    Ground();
    const auto before = Read();
    SDL_Texture* target =
        SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 32, 32);
    SDL_SetRenderTarget(_renderer, target);
    const SDL_Rect all{0, 0, 640, 360};
    EXPECT_FALSE(surface.BlendFill({&all, 1}, {0, 0, 0, 200}));
    // Reading pixels takes them from the current target, so the window has to be the target again
    // before the comparison.
    SDL_SetRenderTarget(_renderer, nullptr);
    SDL_DestroyTexture(target);
    EXPECT_EQ(MaxChannelDifference(before, Read()), 0) << "nothing drawn";
}

}  // namespace
}  // namespace vexor::engine::sdl::test
