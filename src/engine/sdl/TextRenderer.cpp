/*
 * Turns label text into cached textures. Render builds a key from the label's settings; when no
 * label has that key, the text passes through FacesOf (which font files to try), Split (measured
 * pieces), Wrap (lines) and Draw (one texture). Fonts are kept one per face and direction and
 * resized in place, so a font pointer holds its size only until the next request for that face and
 * direction. The system fallback list is shared by all renderers, and a counter tells each of them
 * when its labels are stale. EndFrame advances the frame number by which labels age.
 */
#include "engine/sdl/TextRenderer.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>

#include "common/Log.h"
#include "engine/ui/RichText.h"

namespace vexor::engine::sdl {
namespace {

constexpr int kMinPixels = 4;
constexpr int kMaxPixels = 256;
// Counted in EndFrame calls: a label last used in frame 10 is still kept when the count reaches
// 190 and goes at 191.
constexpr std::uint64_t kUnusedFrames = 180;

// The face every label starts from: the game's one sans family, else the
// system's sans.
constexpr const char* kPrimaryFamily = "DejaVu Sans";

// Asks fontconfig for the font closest to `family`, with sans-serif as the second choice, and
// accepts it only if it has the `probe` character.
std::optional<FontFace> Match(const char* family, FcChar32 probe) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("en"));
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, probe);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    // The pattern holds its own reference to the set, so only ours is released here.
    FcCharSetDestroy(wanted);
    // FcFontMatch expects both substitutions to have been made: the first applies the user's
    // configuration, the second fills in the fields left open.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return std::nullopt;
    std::optional<FontFace> face;
    FcChar8* file = nullptr;
    FcCharSet* covered = nullptr;
    // fontconfig returns the nearest font even when it lacks what was asked for, so the glyph has
    // to be checked on the match itself.
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        FcPatternGetCharSet(match, FC_CHARSET, 0, &covered) == FcResultMatch &&
        FcCharSetHasChar(covered, probe)) {
        face = FontFace{reinterpret_cast<const char*>(file)};
    }
    // `file` and `covered` point into the match, so it goes only after the path has been copied
    // into the face.
    FcPatternDestroy(match);
    return face;
}

// Arabic letters and their presentation forms: shaped right to left.
bool RightToLeft(std::uint32_t point) {
    return (point >= 0x0600 && point <= 0x08FF) || (point >= 0xFB50 && point <= 0xFDFF) ||
           (point >= 0xFE70 && point <= 0xFEFF);
}

// Decodes one UTF-8 sequence at `i`, advancing it; malformed bytes read as
// U+FFFD one byte at a time.
std::uint32_t NextCodePoint(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The top bits of the first byte give the length: 0xE2 is 1110 0010, so three bytes. A
    // continuation byte standing alone (0x80 to 0xBF) fits no case and gives 0.
    int length = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xE  ? 3
                 : (lead >> 3) == 0x1E ? 4
                                       : 0;
    if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) {
        ++i;
        return 0xFFFD;
    }
    // Keeps the lead byte's payload bits; each further byte adds six. E2 82 AC: 0xE2 & 0x0F is 2,
    // then 2 << 6 | 0x02 is 0x82, then 0x82 << 6 | 0x2C is U+20AC.
    std::uint32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
        if ((next & 0xC0) != 0x80) {
            // Steps over the lead byte alone, so that a good character starting at the unexpected
            // byte is still read.
            ++i;
            return 0xFFFD;
        }
        point = (point << 6) | (next & 0x3F);
    }
    i += static_cast<std::size_t>(length);
    return point;
}

// Ideographs and kana break anywhere; other scripts at spaces.
bool BreaksAnywhere(std::uint32_t point) {
    return (point >= 0x2E80 && point <= 0x9FFF) || (point >= 0xF900 && point <= 0xFAFF) ||
           (point >= 0xFF00 && point <= 0xFFEF);
}

// Alpha is fixed at 255, so labels that differ only in opacity share one texture.
SDL_Color ToSdl(Color color) {
    const auto byte = [](float v) {
        return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    return {byte(color.r), byte(color.g), byte(color.b), 255};
}

std::vector<std::string>& SystemFallbacks() {
    static std::vector<std::string> files;
    return files;
}

// Raised at each change of the list; a count, not a flag, lets each renderer notice the change by
// itself.
std::uint64_t& SystemFallbacksSet() {
    static std::uint64_t times = 0;
    return times;
}

}  // namespace

// A stretch of text drawn in one go. A newline is a piece of its own with empty text and no width.
struct TextRenderer::Piece {
    std::string text;
    SDL_Color color;
    // Index into _faces; spaces use 0, the primary face.
    std::size_t face = 0;
    bool rightToLeft = false;
    bool space = false;
    bool newline = false;
    // Set for a character that stands alone: a line may break before it and after it, and nothing
    // is joined to it.
    bool breakBefore = false;
    // In pixels; 0 until Split measures it, and still 0 when the font cannot be had.
    int width = 0;
};

std::vector<FontFace> TextRenderer::FindFaces() {
    if (!FcInit()) {
        Log::Warning("render", "fontconfig did not start: no text");
        return {};
    }
    std::optional<FontFace> primary = Match(kPrimaryFamily, 'A');
    if (!primary) {
        Log::Warning("render", "no Latin font found by fontconfig: no text");
        return {};
    }
    return {*primary};
}

std::vector<std::string> TextRenderer::SystemFontFiles() {
    std::vector<std::string> files;
    if (!FcInit())
        return files;
    FcPattern* any = FcPatternCreate();
    // Listing by file alone gives one entry per file, even for a file that holds several fonts.
    FcObjectSet* fields = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, any, fields);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
            files.emplace_back(reinterpret_cast<const char*>(file));
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(fields);
    FcPatternDestroy(any);
    // fontconfig lists in no fixed order; the choice among them must not
    // change from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

// With no faces left, Ready is false and Render returns null, so a failed start of SDL_ttf costs
// the text but nothing else.
TextRenderer::TextRenderer(SDL_Renderer& renderer, std::vector<FontFace> faces)
    : _renderer(renderer), _faces(std::move(faces)) {
    if (!TTF_WasInit() && TTF_Init() != 0) {
        Log::Error("render", "SDL_ttf did not start: ", TTF_GetError());
        _faces.clear();
    }
    if (!_faces.empty())
        Log::Info("render", "font ", _faces.front().file.string());
}

// The textures belong to the SDL renderer, which must therefore outlive this object.
TextRenderer::~TextRenderer() {
    for (auto& [key, cached] : _labels)
        SDL_DestroyTexture(cached.label.texture);
    for (auto& [key, sized] : _fonts)
        TTF_CloseFont(sized.font);
}

// Opens a font on first request and afterwards only changes its size. A font that fails to open
// stays in the map as null, so it is neither tried nor warned about again.
TTF_Font* TextRenderer::Font(std::size_t face, int pixelSize, bool rightToLeft) {
    auto [it, added] = _fonts.try_emplace(FontKey{face, rightToLeft});
    SizedFont& sized = it->second;
    if (added) {
        sized.font = TTF_OpenFont(_faces[face].file.c_str(), pixelSize);
        sized.pixelSize = pixelSize;
        if (!sized.font) {
            Log::Warning("render", "font ", _faces[face].file.string(),
                         " unreadable: ", TTF_GetError());
        } else if (rightToLeft) {
            // Script and direction stay with the font object, which is why right-to-left text has
            // an entry of its own in _fonts.
            TTF_SetFontScriptName(sized.font, "Arab");
            TTF_SetFontDirection(sized.font, TTF_DIRECTION_RTL);
        }
    }
    if (!sized.font || sized.pixelSize == pixelSize)
        return sized.font;
    // On failure the recorded size stays as it was, so a later request for this size tries again.
    if (TTF_SetFontSize(sized.font, pixelSize) != 0) {
        Log::Warning("render", "font ", _faces[face].file.string(), " has no size ", pixelSize,
                     ": ", TTF_GetError());
        return nullptr;
    }
    sized.pixelSize = pixelSize;
    return sized.font;
}

// Returns indexes into _faces in order of preference, without duplicates. With the primary at 0
// and a.ttf at 1, fallbacks b.ttf and a.ttf add b.ttf as 2 and give 0, 2, 1. Faces are not removed
// once added, so the indexes in _fonts stay valid.
std::vector<std::size_t> TextRenderer::FacesOf(std::span<const std::string> fallbacks) {
    std::vector<std::size_t> faces{0};
    std::vector<std::string> files(fallbacks.begin(), fallbacks.end());
    files.insert(files.end(), SystemFallbacks().begin(), SystemFallbacks().end());
    for (const std::string& file : files) {
        auto known = std::find_if(_faces.begin(), _faces.end(),
                                  [&](const FontFace& f) { return f.file == file; });
        // Taken before push_back, which may invalidate `known`. For an unknown file this is the
        // old size, the very index the new face gets.
        const auto index = static_cast<std::size_t>(known - _faces.begin());
        if (known == _faces.end())
            _faces.push_back({file});
        if (std::find(faces.begin(), faces.end(), index) == faces.end())
            faces.push_back(index);
    }
    return faces;
}

// The first of `faces` that has the glyph; the primary one when none has.
std::size_t TextRenderer::FaceFor(std::uint32_t codePoint, int pixelSize,
                                  std::span<const std::size_t> faces) {
    for (std::size_t face : faces) {
        // The left-to-right font answers for Arabic too, since both directions open the same file.
        // A face that cannot be opened is passed over.
        TTF_Font* font = Font(face, pixelSize, false);
        if (font && TTF_GlyphIsProvided32(font, codePoint))
            return face;
    }
    return 0;
}

// Pieces: stretches of one colour, one face and one kind (word or space),
// measured.
std::vector<TextRenderer::Piece> TextRenderer::Split(std::string_view text, bool rich, Color color,
                                                     int pixelSize,
                                                     std::span<const std::size_t> faces) {
    std::vector<TextRun> runs =
        rich ? RichText::Parse(text) : std::vector<TextRun>{{std::string(text), std::nullopt}};
    std::vector<Piece> pieces;
    for (const TextRun& run : runs) {
        const SDL_Color runColor = ToSdl(run.color.value_or(color));
        std::size_t i = 0;
        while (i < run.text.size()) {
            const std::size_t start = i;
            const std::uint32_t point = NextCodePoint(run.text, i);
            if (point == '\n') {
                pieces.push_back({"", runColor, 0, false, false, true, false, 0});
                continue;
            }
            const bool space = point == ' ' || point == '\t';
            // Spaces are measured but not drawn, so they need no search through the fallbacks.
            const std::size_t face = space ? 0 : FaceFor(point, pixelSize, faces);
            const bool rtl = RightToLeft(point);
            const bool alone = BreaksAnywhere(point);
            Piece* last = pieces.empty() ? nullptr : &pieces.back();
            // "hi 日本" becomes four pieces: "hi", the space, and each ideograph by itself. The test
            // of last->breakBefore keeps a following letter from joining an ideograph.
            const bool joins = last && !last->newline && last->space == space &&
                               last->face == face && last->rightToLeft == rtl && !alone &&
                               !last->breakBefore && last->color.r == runColor.r &&
                               last->color.g == runColor.g && last->color.b == runColor.b;
            if (joins) {
                last->text.append(run.text, start, i - start);
            } else {
                pieces.push_back({run.text.substr(start, i - start), runColor, face, rtl, space,
                                  false, alone, 0});
            }
        }
    }
    // Measured only once the pieces are complete, because kerning and Arabic shaping make a word's
    // width differ from the sum of its letters.
    for (Piece& piece : pieces) {
        TTF_Font* font =
            piece.text.empty() ? nullptr : Font(piece.face, pixelSize, piece.rightToLeft);
        if (font)
            TTF_SizeUTF8(font, piece.text.c_str(), &piece.width, nullptr);
    }
    return pieces;
}

// Lines: words move to the next line when they would pass the width.
std::vector<std::vector<TextRenderer::Piece>> TextRenderer::Wrap(std::vector<Piece> pieces,
                                                                 int wrapWidth) {
    // Starting with one line and adding one per newline keeps empty lines, which Draw counts in
    // the height.
    std::vector<std::vector<Piece>> lines(1);
    int lineWidth = 0;
    // Spaces wait here until a word follows on the same line; those before a break or at the end
    // of the text are dropped and do not count in the alignment.
    std::vector<Piece> pendingSpaces;
    int pendingWidth = 0;
    std::size_t p = 0;
    while (p < pieces.size()) {
        if (pieces[p].newline) {
            lines.emplace_back();
            lineWidth = 0;
            pendingSpaces.clear();
            pendingWidth = 0;
            ++p;
            continue;
        }
        if (pieces[p].space) {
            pendingWidth += pieces[p].width;
            pendingSpaces.push_back(std::move(pieces[p++]));
            continue;
        }
        // A word may span several pieces, as when its colour or face changes midway; they are
        // gathered so that they move to the next line together.
        std::size_t end = p + 1;
        int wordWidth = pieces[p].width;
        while (end < pieces.size() && !pieces[end].space && !pieces[end].newline &&
               !pieces[end].breakBefore && !pieces[end - 1].breakBefore)
            wordWidth += pieces[end++].width;
        // With a width of 100, words of 60 and 50 and a space of 5 come to 115, so the second word
        // starts a new line. Requiring lineWidth > 0 leaves a word wider than the limit whole on
        // its line, with no empty line before it.
        if (wrapWidth > 0 && lineWidth > 0 && lineWidth + pendingWidth + wordWidth > wrapWidth) {
            lines.emplace_back();
            lineWidth = 0;
        } else {
            for (Piece& space : pendingSpaces)
                lines.back().push_back(std::move(space));
            lineWidth += pendingWidth;
        }
        pendingSpaces.clear();
        pendingWidth = 0;
        for (; p < end; ++p) {
            lineWidth += pieces[p].width;
            lines.back().push_back(std::move(pieces[p]));
        }
    }
    return lines;
}

TextRenderer::Label TextRenderer::Draw(const std::vector<std::vector<Piece>>& lines, int pixelSize,
                                       TextAlignment alignment) {
    TTF_Font* primary = Font(0, pixelSize, false);
    if (!primary)
        return {};
    // The primary face sets the spacing of all lines, whichever faces they use.
    const int skip = TTF_FontLineSkip(primary);
    const int ascent = TTF_FontAscent(primary);
    std::vector<int> widths;
    // At least one pixel, since SDL makes no texture of zero width; text of spaces alone has no
    // line content.
    int width = 1;
    for (const auto& line : lines) {
        int w = 0;
        for (const Piece& piece : line)
            w += piece.width;
        widths.push_back(w);
        width = std::max(width, w);
    }
    const int height = std::max(1, skip * static_cast<int>(lines.size()));
    SDL_Surface* canvas =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!canvas)
        return {};
    SDL_FillRect(canvas, nullptr, 0);
    for (std::size_t l = 0; l < lines.size(); ++l) {
        // In a picture 100 wide, a line of 60 has a slack of 40 and starts at 0, 20 or 40 for
        // left, centre or right.
        const int slack = width - widths[l];
        int x = alignment == TextAlignment::Left     ? 0
                : alignment == TextAlignment::Center ? slack / 2
                                                     : slack;
        for (const Piece& piece : lines[l]) {
            TTF_Font* font = Font(piece.face, pixelSize, piece.rightToLeft);
            SDL_Surface* glyphs =
                font && !piece.space ? TTF_RenderUTF8_Blended(font, piece.text.c_str(), piece.color)
                                     : nullptr;
            if (glyphs) {
                // Copies colour and alpha as they are. Blending onto the transparent canvas would
                // darken the glyphs' soft edges, as their alpha would count here and again when
                // the texture is drawn.
                SDL_SetSurfaceBlendMode(glyphs, SDL_BLENDMODE_NONE);
                // Puts all faces on one baseline: with a line skip of 30, a primary ascent of 20
                // and a fallback ascent of 16, a piece on the second line sits at 30 + 20 - 16 =
                // 34.
                SDL_Rect at{x, static_cast<int>(l) * skip + ascent - TTF_FontAscent(font),
                            glyphs->w, glyphs->h};
                SDL_BlitSurface(glyphs, nullptr, canvas, &at);
                SDL_FreeSurface(glyphs);
            }
            // Also advances over spaces and pieces that could not be drawn, so the rest stay where
            // the measured widths put them.
            x += piece.width;
        }
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(&_renderer, canvas);
    SDL_FreeSurface(canvas);
    if (!texture)
        return {};
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return {texture, width, height};
}

// The returned pointer leads into the cache and holds until the label is dropped by EndFrame or
// DropUnused, or by a Render that finds new system fallbacks.
const TextRenderer::Label* TextRenderer::Render(std::string_view text, bool rich, Color color,
                                                int pixelSize, int wrapWidth,
                                                TextAlignment alignment,
                                                std::span<const std::string> fallbacks) {
    if (text.empty() || _faces.empty())
        return nullptr;
    if (_systemFallbacksDrawn != SystemFallbacksSet()) {
        for (auto& [key, cached] : _labels)
            SDL_DestroyTexture(cached.label.texture);
        _labels.clear();
        _systemFallbacksDrawn = SystemFallbacksSet();
    }
    // Clamped before the key is built, so sizes 256 and 300 share one label.
    pixelSize = std::clamp(pixelSize, kMinPixels, kMaxPixels);
    const SDL_Color c = ToSdl(color);
    _key.assign(text);
    // Separators keep the parts of the key apart: without the commas below, 1 and 12 would read
    // the same as 11 and 2.
    _key += '\x1f';
    for (const int part :
         {static_cast<int>(rich), static_cast<int>(c.r), static_cast<int>(c.g),
          static_cast<int>(c.b), pixelSize, wrapWidth, static_cast<int>(alignment)}) {
        // Room for the longest 32-bit int, -2147483648, which takes 11 characters.
        std::array<char, 12> digits{};
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), part).ptr;
        _key.append(digits.data(), end).push_back(',');
    }
    for (const std::string& file : fallbacks)
        _key.append(1, '\x1e').append(file);
    auto it = _labels.find(std::string_view(_key));
    if (it == _labels.end()) {
        const std::vector<std::size_t> faces = FacesOf(fallbacks);
        Label label =
            Draw(Wrap(Split(text, rich, color, pixelSize, faces), wrapWidth), pixelSize, alignment);
        // A label that failed to draw is stored too, with a null texture, so it is not attempted
        // anew each frame while it stays in use.
        it = _labels.emplace(_key, CachedLabel{label, _frame}).first;
    }
    it->second.lastUsed = _frame;
    return it->second.label.texture ? &it->second.label : nullptr;
}

// Only swaps the list and raises the count; each renderer drops its old labels at its next Render
// that has text and a font.
void TextRenderer::SetSystemFallbacks(std::vector<std::string> files) {
    SystemFallbacks() = std::move(files);
    ++SystemFallbacksSet();
}

void TextRenderer::EndFrame() {
    ++_frame;
    DropOlderThan(kUnusedFrames);
}

// Meant to follow EndFrame: with the count now at 42, labels used in frame 41 stay (41 + 1 >= 42)
// and those from frame 40 go.
void TextRenderer::DropUnused() {
    DropOlderThan(1);
}

void TextRenderer::DropOlderThan(std::uint64_t frames) {
    std::erase_if(_labels, [this, frames](auto& entry) {
        // Written as a sum because the numbers are unsigned: in frame 5, _frame - 180 would wrap
        // round to a huge value and drop labels still in use.
        if (entry.second.lastUsed + frames >= _frame)
            return false;
        // Label is a plain struct that does not free its texture, so this must happen before the
        // entry is erased.
        SDL_DestroyTexture(entry.second.label.texture);
        return true;
    });
}

}  // namespace vexor::engine::sdl
