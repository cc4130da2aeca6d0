#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "common/Math.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace vexor::engine::sdl {

// On SDL's software renderer a picture drawn at another size or in a tint
// goes through its generic per-texel blitter, many times dearer than the
// plain blend of a picture at its own size. This keeps pictures baked at
// their size on screen, in their tint and mirroring, so the frames after
// the first copy them plainly. Only lasting pictures (the sprite atlas's)
// are baked: a texture that is redrawn or freed would leave a stale copy.
// Other renderers scale and tint for free, so there it bakes nothing.
// Main thread only; owns its textures.
class PictureCache {
  public:
    // Pictures larger than this on screen keep the usual draw.
    static constexpr int kMaxTexels = 160 * 160;
    // All baked pictures together: about 2 MB.
    static constexpr int kBudgetTexels = 512 * 1024;
    // A frame bakes at most this many, so a new view costs a few frames'
    // slack instead of one long frame.
    static constexpr int kBakesPerFrame = 48;
    // A picture is baked when it is asked for again within a frame of the
    // first time: one whose size or tint changes every frame (a pulse, a
    // fade through tints) would only churn the cache. The last this many
    // first asks are remembered.
    static constexpr std::size_t kCandidates = 64;

    explicit PictureCache(SDL_Renderer& renderer);
    ~PictureCache();
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // Marks a texture as lasting for as long as its owner's renderer.
    static void MarkLasting(SDL_Texture* texture);

    // Starts a frame: what it does not draw may make room for new bakes.
    void NextFrame();
    // The left `sourceWidth` texels of `source` (a partly filled picture)
    // at w x h texels, tinted by `tint`'s colour (its alpha is left to the
    // draw) and mirrored as asked; null when it is not baked (not lasting,
    // too large, no room, or nothing to gain): draw it as usual.
    SDL_Texture* Get(SDL_Texture* source, int sourceWidth, int w, int h, Color tint, bool flipX,
                     bool flipY);

    std::size_t Size() const { return _entries.size(); }

  private:
    struct Key {
        SDL_Texture* source = nullptr;
        int sourceWidth = 0;
        int w = 0;
        int h = 0;
        std::uint32_t tint = 0;  // 0xRRGGBB, and the flips above it
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    struct Entry {
        SDL_Texture* texture = nullptr;
        std::uint64_t usedIn = 0;
    };

    struct Candidate {
        Key key;
        std::uint64_t askedIn = 0;
    };

    // Whether `key` was asked for this frame or the one before; remembers
    // it when not.
    bool AskedBefore(const Key& key);
    // The picture the key names, drawn once into a texture of its own.
    SDL_Texture* Bake(const Key& key, int sourceHeight);
    // Frees pictures not drawn this frame, oldest first, until `texels` more
    // fit the budget; false when they cannot. The last one freed leaves its
    // entry for the new picture, so a steady churn allocates nothing.
    bool MakeRoom(int texels);

    SDL_Renderer& _renderer;
    bool _enabled = false;
    using Entries = std::unordered_map<Key, Entry, KeyHash>;
    Entries _entries;
    Entries::node_type _spare;
    std::uint64_t _frame = 1;
    int _texels = 0;
    int _bakesLeft = kBakesPerFrame;
    std::array<Candidate, kCandidates> _candidates{};
    std::size_t _nextCandidate = 0;
};

}  // namespace vexor::engine::sdl
