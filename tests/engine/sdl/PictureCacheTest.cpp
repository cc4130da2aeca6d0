// Pictures baked at their size and tint on the software renderer: drawn
// plainly they give what SDL's tinted, stretched copy gives, and the cache
// keeps to its budget without dropping what the frame draws.
#include <SDL.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "TestDisplay.h"
#include "engine/sdl/PictureCache.h"

namespace vexor::engine::sdl::test {
namespace {

// Each test makes its own PictureCache on the fixture's renderer, so no baked picture or frame
// count carries over from one test to the next. Sources come from Picture, which also lists them
// for TearDown to free. Ask stands for a sprite drawn repeatedly, while tests about timing call
// Get and NextFrame themselves, since a single Get and a pair of them mean different things to the
// cache. Drawn turns a way of drawing into texels, so that SDL's own copy and the baked one can be
// compared.
class PictureCacheTest : public RendererTest {
  protected:
    // The caches are locals of the test bodies, so they are gone before their source textures are
    // destroyed here.
    void TearDown() override {
        for (SDL_Texture* t : _textures)
            SDL_DestroyTexture(t);
    }

    // A picture with colour and alpha changing across it, as the atlas's.
    SDL_Texture* Picture(int w, int h, bool lasting = true) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Rows are stepped by pitch, which is in bytes and may exceed w * 4. RGBA32 means
                // the bytes lie in the order red, green, blue, alpha on every platform.
                auto* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
                p[0] = static_cast<Uint8>(x * 255 / w);
                p[1] = static_cast<Uint8>(y * 255 / h);
                p[2] = 200;
                // The left quarter is fully clear and the rest runs from 128 to 255, with a sharp
                // step where x + y passes a multiple of 128: at width 128, (100, 27) gives 255 and
                // (100, 28) gives 128.
                p[3] = static_cast<Uint8>(x < w / 4 ? 0 : 128 + (x + y) % 128);
            }
        SDL_Texture* t = SDL_CreateTextureFromSurface(_renderer, s);
        SDL_FreeSurface(s);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        if (lasting)
            PictureCache::MarkLasting(t);
        _textures.push_back(t);
        return t;
    }

    // Asked for twice, as a sprite drawn frame after frame is: the second
    // ask bakes it.
    static SDL_Texture* Ask(PictureCache& cache, SDL_Texture* source, int sourceWidth, int w, int h,
                            Color tint, bool flipX = false, bool flipY = false) {
        cache.Get(source, sourceWidth, w, h, tint, flipX, flipY);
        return cache.Get(source, sourceWidth, w, h, tint, flipX, flipY);
    }

    // The texels of a 64 x 48 target after `draw`, on a grey ground.
    template <typename Draw>
    std::vector<Uint32> Drawn(Draw draw) {
        SDL_Texture* target = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888,
                                                SDL_TEXTUREACCESS_TARGET, 64, 48);
        // Listed like the sources, so the target lives until TearDown.
        _textures.push_back(target);
        SDL_SetRenderTarget(_renderer, target);
        SDL_SetRenderDrawColor(_renderer, 90, 100, 110, 255);
        SDL_RenderClear(_renderer);
        draw();
        std::vector<Uint32> texels(64 * 48);
        // Reads from the current render target, so this must come before the target is reset.
        SDL_RenderReadPixels(_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, texels.data(), 64 * 4);
        SDL_SetRenderTarget(_renderer, nullptr);
        return texels;
    }

    std::vector<SDL_Texture*> _textures;
};

TEST_F(PictureCacheTest, ABakedPictureDrawsAsSdlsTintedStretchedCopy) {
    PictureCache cache(*_renderer);
    SDL_Texture* source = Picture(128, 128);
    const struct {
        const char* name;
        int sourceWidth;
        SDL_Rect at;
        Color tint;
        bool flipX;
        bool flipY;
    } cases[] = {
        {"shrunk and tinted", 128, {3, 2, 40, 30}, {1, 0.5f, 0.25f, 1}, false, false},
        {"grown, translucent", 128, {0, 0, 64, 48}, {0.8f, 1, 1, 0.6f}, false, false},
        {"mirrored both ways", 128, {10, 5, 33, 21}, {0.3f, 0.9f, 0.6f, 1}, true, true},
        {"partly filled", 77, {4, 4, 23, 40}, {1, 1, 1, 1}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Alpha is set on the texture in both drawings, not expected in the baked texels: 0.6
        // becomes 153.
        const Uint8 alpha = static_cast<Uint8>(c.tint.a * 255 + 0.5f);
        const auto sdl = Drawn([&] {
            // These mods stay on the source when the cache is asked for it below, so a bake that
            // applied them on top of its own tint would fail the comparison: green at 128 would
            // come out near 64.
            SDL_SetTextureColorMod(source, static_cast<Uint8>(c.tint.r * 255 + 0.5f),
                                   static_cast<Uint8>(c.tint.g * 255 + 0.5f),
                                   static_cast<Uint8>(c.tint.b * 255 + 0.5f));
            SDL_SetTextureAlphaMod(source, alpha);
            const SDL_Rect part{0, 0, c.sourceWidth, 128};
            const int flip =
                (c.flipX ? SDL_FLIP_HORIZONTAL : 0) | (c.flipY ? SDL_FLIP_VERTICAL : 0);
            SDL_RenderCopyEx(_renderer, source, &part, &c.at, 0, nullptr,
                             static_cast<SDL_RendererFlip>(flip));
        });
        SDL_Texture* baked = nullptr;
        const auto cached = Drawn([&] {
            // Asked for while the target is bound: a bake that left another target set would send
            // the copy below elsewhere.
            baked = Ask(cache, source, c.sourceWidth, c.at.w, c.at.h, c.tint, c.flipX, c.flipY);
            ASSERT_NE(baked, nullptr);
            SDL_SetTextureAlphaMod(baked, alpha);
            SDL_RenderCopy(_renderer, baked, nullptr, &c.at);
        });
        // Two steps out of 255 leave room for the two paths rounding differently.
        EXPECT_LE(MaxChannelDifference(sdl, cached), 2);
        EXPECT_EQ(cache.Get(source, c.sourceWidth, c.at.w, c.at.h, c.tint, c.flipX, c.flipY), baked)
            << "drawn again, the same picture";
    }
}

TEST_F(PictureCacheTest, OnlyLastingPicturesThatGainAreBaked) {
    PictureCache cache(*_renderer);
    SDL_Texture* lasting = Picture(32, 32);
    SDL_Texture* passing = Picture(32, 32, false);
    const Color white{1, 1, 1, 1};
    EXPECT_EQ(Ask(cache, passing, 32, 16, 16, white), nullptr)
        << "a label or a feed may change or go";
    EXPECT_EQ(Ask(cache, lasting, 32, 32, 32, white), nullptr)
        << "at its own size, untinted, SDL copies it plainly";
    EXPECT_EQ(Ask(cache, lasting, 32, 400, 400, white), nullptr) << "too large";
    EXPECT_EQ(Ask(cache, lasting, 0, 16, 16, white), nullptr) << "nothing of it";
    // This and the next ask differ from the refused 32 x 32 one in a single respect each, so the
    // tint or the flip alone is what earns the bake.
    EXPECT_NE(Ask(cache, lasting, 32, 32, 32, {1, 0, 0, 1}), nullptr) << "tinted";
    EXPECT_NE(Ask(cache, lasting, 32, 32, 32, white, true), nullptr) << "mirrored";
}

// A picture asked for again a frame later is baked; one whose size changes
// every frame (a pulsing button) or that comes back only later is not.
TEST_F(PictureCacheTest, OnlyPicturesAskedForAgainSoonAreBaked) {
    PictureCache cache(*_renderer);
    SDL_Texture* source = Picture(64, 64);
    const Color tint{1, 0.5f, 0.5f, 1};
    cache.NextFrame();
    EXPECT_EQ(cache.Get(source, 64, 20, 20, tint, false, false), nullptr) << "the first ask";
    cache.NextFrame();
    EXPECT_NE(cache.Get(source, 64, 20, 20, tint, false, false), nullptr) << "a frame later";
    // Sizes 30 to 39 are each asked for once, so every ask is a first one.
    for (int frame = 0; frame < 10; ++frame) {
        cache.NextFrame();
        EXPECT_EQ(cache.Get(source, 64, 30 + frame, 30 + frame, tint, false, false), nullptr)
            << "pulsing, frame " << frame;
    }
    cache.Get(source, 64, 25, 25, tint, false, false);
    cache.NextFrame();
    cache.NextFrame();
    EXPECT_EQ(cache.Get(source, 64, 25, 25, tint, false, false), nullptr) << "two frames later";
    // Only the 20 x 20 picture counts: refused asks take no place, and twelve frames without being
    // drawn have not dropped it.
    EXPECT_EQ(cache.Size(), 1u);
}

TEST_F(PictureCacheTest, AFullCacheFreesWhatEarlierFramesDrewNeverThisFrames) {
    PictureCache cache(*_renderer);
    SDL_Texture* source = Picture(128, 128);
    constexpr int kSide = 160;
    // Rounded down, so what is left of the budget is less than one more picture.
    constexpr int kFit = PictureCache::kBudgetTexels / (kSide * kSide);
    const auto get = [&](int n) {
        // Each a picture of its own: a tint of its own.
        const Color tint{static_cast<float>(n) / 255, 0, 0, 1};
        return Ask(cache, source, 128, kSide, kSide, tint);
    };
    cache.NextFrame();
    // All these bakes fall in one frame, so kFit must not exceed kBakesPerFrame; raising the
    // budget or lowering the share can break this loop.
    for (int n = 0; n < kFit; ++n)
        ASSERT_NE(get(n), nullptr) << n;
    EXPECT_EQ(get(kFit), nullptr) << "the budget is spent on this frame's pictures";
    cache.NextFrame();
    // This ask marks the picture as used in the new frame, so the room for the next one has to
    // come from the others. One goes and one comes, which keeps the size at kFit.
    SDL_Texture* kept = get(kFit - 1);  // drawn again this frame
    EXPECT_NE(get(kFit), nullptr) << "an earlier frame's picture made room";
    EXPECT_EQ(cache.Size(), static_cast<std::size_t>(kFit));
    EXPECT_EQ(get(kFit - 1), kept);
}

TEST_F(PictureCacheTest, AFrameBakesOnlyItsShare) {
    PictureCache cache(*_renderer);
    SDL_Texture* source = Picture(64, 64);
    cache.NextFrame();
    int baked = 0;
    // Each width is a picture of its own, and shrinking alone makes it worth baking. The last five
    // are asked for twice as well, but find the share used up.
    for (int n = 0; n < PictureCache::kBakesPerFrame + 5; ++n)
        baked += Ask(cache, source, 64, 10 + n, 10, {1, 1, 1, 1}) != nullptr;
    EXPECT_EQ(baked, PictureCache::kBakesPerFrame);
    cache.NextFrame();
    // The first width refused above. One Get is enough, because the asks of the frame before
    // already count as the earlier ones.
    EXPECT_NE(
        cache.Get(source, 64, 10 + PictureCache::kBakesPerFrame, 10, {1, 1, 1, 1}, false, false),
        nullptr)
        << "the next frame bakes the rest";
}

}  // namespace
}  // namespace vexor::engine::sdl::test
