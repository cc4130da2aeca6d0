#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/Math.h"
#include "engine/ui/Text.h"

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace vexor::engine::sdl {

// A font file and the writing it is there for.
struct FontFace {
    std::filesystem::path file;
    bool rightToLeft = false;
    std::string script;  // ISO 15924, "" for the primary face
};

// Labels drawn with SDL2_ttf: rich-text colour runs, word wrapping, and
// per-character fallback from the primary (Latin) face to CJK and Arabic
// faces when fontconfig finds them installed. Rendered labels are cached
// as textures and dropped when unused for a while. Main thread only.
class TextRenderer {
  public:
    struct Label {
        SDL_Texture* texture = nullptr;
        int w = 0;
        int h = 0;
    };

    // The primary face first, then the fallbacks that cover their script.
    static std::vector<FontFace> FindFaces();

    TextRenderer(SDL_Renderer& renderer, std::vector<FontFace> faces);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    bool Ready() const { return !_faces.empty(); }

    // The label's texture, wrapped at `wrapWidth` pixels (0: no wrapping),
    // lines aligned among themselves; null for empty text or no font.
    // Colour tags are honoured when `rich`; the label's own colour (alpha
    // excluded: it is applied when drawing) colours the rest.
    const Label* Render(std::string_view text, bool rich, Color color, int pixelSize, int wrapWidth,
                        TextAlignment alignment);

    // Drops labels not drawn for a while; call once per frame.
    void EndFrame();
    std::size_t CachedLabels() const { return _labels.size(); }

  private:
    struct Piece;
    struct CachedLabel {
        Label label;
        std::uint64_t lastUsed = 0;
    };

    TTF_Font* Font(std::size_t face, int pixelSize);
    std::size_t FaceFor(std::uint32_t codePoint, int pixelSize);
    std::vector<Piece> Split(std::string_view text, bool rich, Color color, int pixelSize);
    static std::vector<std::vector<Piece>> Wrap(std::vector<Piece> pieces, int wrapWidth);
    Label Draw(const std::vector<std::vector<Piece>>& lines, int pixelSize,
               TextAlignment alignment);

    SDL_Renderer& _renderer;
    std::vector<FontFace> _faces;
    std::map<std::pair<std::size_t, int>, TTF_Font*> _fonts;
    std::map<std::string, CachedLabel, std::less<>> _labels;
    std::uint64_t _frame = 0;
};

}  // namespace vexor::engine::sdl
