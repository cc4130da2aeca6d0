/*
 * Keeps scaled, tinted and mirrored copies of pictures so that SDL's software renderer can draw
 * them by plain copying. Get returns a stored copy, or bakes one when the same key was asked for
 * shortly before, the frame's bakes are not used up and MakeRoom can fit it; null means the caller
 * draws as usual. NextFrame has to run once a frame, since its counter drives both the repeat test
 * and the choice of what to evict.
 */
#include "engine/sdl/PictureCache.h"

#include <SDL.h>

#include "engine/sdl/RendererKind.h"
#include "engine/sdl/TargetScope.h"
#include "engine/sdl/Texels.h"

namespace vexor::engine::sdl {
namespace {

// What a lasting texture's user data points at.
constexpr char kLasting = 0;

// The flips sit above the 24 colour bits, so one integer carries tint and mirroring into both hash
// and comparison.
constexpr std::uint32_t kFlipX = 1u << 24;
constexpr std::uint32_t kFlipY = 1u << 25;

}  // namespace

std::size_t PictureCache::KeyHash::operator()(const Key& key) const {
    std::size_t h = std::hash<const void*>()(key.source);
    for (const std::uint32_t v :
         {static_cast<std::uint32_t>(key.sourceWidth), static_cast<std::uint32_t>(key.w),
          static_cast<std::uint32_t>(key.h), key.tint})
        h = (h ^ v) * 0x100000001b3ull;
    return h;
}

PictureCache::PictureCache(SDL_Renderer& renderer)
    : _renderer(renderer), _enabled(IsSoftware(renderer)) {}

PictureCache::~PictureCache() {
    for (auto& [key, entry] : _entries)
        SDL_DestroyTexture(entry.texture);
}

// The address of kLasting is the mark, and Get compares pointers without reading through it.
void PictureCache::MarkLasting(SDL_Texture* texture) {
    if (texture)
        SDL_SetTextureUserData(texture, const_cast<char*>(&kLasting));
}

void PictureCache::NextFrame() {
    ++_frame;
    _bakesLeft = kBakesPerFrame;
}

SDL_Texture* PictureCache::Get(SDL_Texture* source, int sourceWidth, int w, int h, Color tint,
                               bool flipX, bool flipY) {
    if (!_enabled || !source || sourceWidth <= 0 || w <= 0 || h <= 0 || w * h > kMaxTexels ||
        SDL_GetTextureUserData(source) != &kLasting)
        return nullptr;
    const std::uint32_t rgb =
        (std::uint32_t{Byte(tint.r)} << 16) | (std::uint32_t{Byte(tint.g)} << 8) | Byte(tint.b);
    const Key key{source, sourceWidth, w, h, rgb | (flipX ? kFlipX : 0) | (flipY ? kFlipY : 0)};
    if (auto it = _entries.find(key); it != _entries.end()) {
        // Also shields the copy from MakeRoom for the rest of this frame.
        it->second.usedIn = _frame;
        return it->second.texture;
    }
    int tw = 0;
    int th = 0;
    // Order matters in the test below: AskedBefore records the key even when the bakes have run
    // out, and MakeRoom comes last because it evicts.
    SDL_QueryTexture(source, nullptr, nullptr, &tw, &th);
    // Whole, at its own size, untinted and unmirrored it is a plain copy
    // already.
    if ((sourceWidth == tw && w == tw && h == th && rgb == 0xFFFFFF && !flipX && !flipY) ||
        sourceWidth > tw || !AskedBefore(key) || _bakesLeft == 0 || !MakeRoom(w * h))
        return nullptr;
    --_bakesLeft;
    SDL_Texture* baked = Bake(key, th);
    if (!baked)
        return nullptr;
    if (_spare) {
        _spare.key() = key;
        _spare.mapped() = {baked, _frame};
        _entries.insert(std::move(_spare));
    } else {
        _entries.emplace(key, Entry{baked, _frame});
    }
    _texels += w * h;
    return baked;
}

bool PictureCache::AskedBefore(const Key& key) {
    // A key asked for in frame 7 counts as repeated in frames 7 and 8, not in 9. The oldest record
    // is overwritten when the ring is full.
    for (const Candidate& candidate : _candidates)
        if (candidate.key == key && candidate.askedIn + 1 >= _frame)
            return true;
    _candidates[_nextCandidate] = {key, _frame};
    _nextCandidate = (_nextCandidate + 1) % kCandidates;
    return false;
}

SDL_Texture* PictureCache::Bake(const Key& key, int sourceHeight) {
    SDL_Texture* baked = SDL_CreateTexture(&_renderer, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_TARGET, key.w, key.h);
    if (!baked)
        return nullptr;
    // Read before the mode is changed below, to be put back on the source and given to the copy.
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(key.source, &blend);
    bool drawn = false;
    {
        const TargetScope scope(_renderer, baked);
        if (scope.Switched()) {
            // Copied over, its alpha kept: the draw blends the baked picture.
            SDL_SetTextureBlendMode(key.source, SDL_BLENDMODE_NONE);
            // The casts cut off the higher bits, so the flips do not leak into red.
            SDL_SetTextureColorMod(key.source, static_cast<Uint8>(key.tint >> 16),
                                   static_cast<Uint8>(key.tint >> 8), static_cast<Uint8>(key.tint));
            SDL_SetTextureAlphaMod(key.source, 255);
            const int flip = (key.tint & kFlipX ? SDL_FLIP_HORIZONTAL : 0) |
                             (key.tint & kFlipY ? SDL_FLIP_VERTICAL : 0);
            const SDL_Rect part{0, 0, key.sourceWidth, sourceHeight};
            drawn = SDL_RenderCopyEx(&_renderer, key.source, &part, nullptr, 0, nullptr,
                                     static_cast<SDL_RendererFlip>(flip)) == 0;
            SDL_SetTextureBlendMode(key.source, blend);
        }
    }
    // Reached both when the target switch failed and when the copy did.
    if (!drawn) {
        SDL_DestroyTexture(baked);
        return nullptr;
    }
    SDL_SetTextureBlendMode(baked, blend);
    return baked;
}

bool PictureCache::MakeRoom(int texels) {
    while (_texels + texels > kBudgetTexels) {
        auto oldest = _entries.end();
        // Copies used this frame are passed over, as they may already be part of the picture being
        // drawn; if only those are left, MakeRoom gives up.
        for (auto it = _entries.begin(); it != _entries.end(); ++it)
            if (it->second.usedIn != _frame &&
                (oldest == _entries.end() || it->second.usedIn < oldest->second.usedIn))
                oldest = it;
        if (oldest == _entries.end())
            return false;
        _texels -= oldest->first.w * oldest->first.h;
        SDL_DestroyTexture(oldest->second.texture);
        _spare = _entries.extract(oldest);
    }
    return true;
}

}  // namespace vexor::engine::sdl
