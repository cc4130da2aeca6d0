#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "common/Math.h"
#include "engine/ui/Text.h"

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace vexor::engine::sdl {

// A font file.
struct FontFace {
    std::filesystem::path file;
};

// Labels drawn with SDL2_ttf: rich-text colour runs, word wrapping, and
// per-character fallback from the primary (Latin) face to the label's own
// fallback fonts and then the system's (a character the primary face lacks
// is drawn from the first fallback that has it; Arabic is shaped right to
// left). Rendered labels are cached as textures and dropped when unused for
// a while. Main thread only.
class TextRenderer {
  public:
    struct Label {
        SDL_Texture* texture = nullptr;
        int w = 0;
        int h = 0;
    };

    // The primary face (DejaVu Sans, else the system's sans), found by
    // fontconfig; empty when there is none.
    static std::vector<FontFace> FindFaces();
    // Every font file fontconfig knows, sorted.
    static std::vector<std::string> SystemFontFiles();

    TextRenderer(SDL_Renderer& renderer, std::vector<FontFace> faces);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    bool Ready() const { return !_faces.empty(); }

    // The label's texture, wrapped at `wrapWidth` pixels (0: no wrapping),
    // lines aligned among themselves; null for empty text or no font.
    // Colour tags are honoured when `rich`; the label's own colour (alpha
    // excluded: it is applied when drawing) colours the rest. `fallbacks`:
    // font files for the characters the primary face lacks, in order.
    const Label* Render(std::string_view text, bool rich, Color color, int pixelSize, int wrapWidth,
                        TextAlignment alignment, std::span<const std::string> fallbacks = {});

    // Fallback fonts of every renderer for every label, after the label's
    // own (the system's fonts for other scripts); labels drawn before are
    // drawn again.
    static void SetSystemFallbacks(std::vector<std::string> files);

    // Drops labels not drawn for a while; call once per frame.
    void EndFrame();
    // Drops every label not drawn in the frame just ended (memory runs short).
    void DropUnused();
    std::size_t CachedLabels() const { return _labels.size(); }

  private:
    struct Piece;
    struct CachedLabel {
        Label label;
        std::uint64_t lastUsed = 0;
    };

    void DropOlderThan(std::uint64_t frames);
    // One font per face and direction, set to each size as it is asked for:
    // a font per size held its own copy of the face's tables and glyphs.
    using FontKey = std::tuple<std::size_t, bool>;
    struct SizedFont {
        TTF_Font* font = nullptr;
        int pixelSize = 0;
    };

    // The face's font at `pixelSize` until the next call; null when it
    // cannot be had.
    TTF_Font* Font(std::size_t face, int pixelSize, bool rightToLeft);
    // The primary face, then the label's fallbacks', then the renderer's
    // (each face added on first use).
    std::vector<std::size_t> FacesOf(std::span<const std::string> fallbacks);
    std::size_t FaceFor(std::uint32_t codePoint, int pixelSize, std::span<const std::size_t> faces);
    std::vector<Piece> Split(std::string_view text, bool rich, Color color, int pixelSize,
                             std::span<const std::size_t> faces);
    static std::vector<std::vector<Piece>> Wrap(std::vector<Piece> pieces, int wrapWidth);
    Label Draw(const std::vector<std::vector<Piece>>& lines, int pixelSize,
               TextAlignment alignment);

    SDL_Renderer& _renderer;
    std::vector<FontFace> _faces;
    std::map<FontKey, SizedFont> _fonts;
    std::map<std::string, CachedLabel, std::less<>> _labels;
    // The cache key of the label looked up last, kept so a lookup that
    // finds its label allocates nothing.
    std::string _key;
    // Which SetSystemFallbacks the cached labels were drawn with.
    std::uint64_t _systemFallbacksDrawn = 0;
    std::uint64_t _frame = 0;
};

}  // namespace vexor::engine::sdl
