#include "engine/sdl/TextRenderer.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "common/Log.h"
#include "engine/ui/RichText.h"

namespace vexor::engine::sdl {
namespace {

constexpr int kMinPixels = 4;
constexpr int kMaxPixels = 256;
constexpr std::uint64_t kUnusedFrames = 180;

struct Fallback {
    const char* lang;
    FcChar32 probe;
    bool rightToLeft;
    const char* script;
};

// Scripts the primary face rarely covers, each found by a character it must
// have.
constexpr Fallback kFallbacks[] = {
    {"zh-cn", 0x4E2D, false, "Hani"},
    {"ja", 0x3042, false, "Hira"},
    {"ko", 0xAC00, false, "Hang"},
    {"ar", 0x0627, true, "Arab"},
};

std::optional<FontFace> Match(const char* lang, FcChar32 probe) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    if (lang)
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, probe);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcCharSetDestroy(wanted);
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
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        FcPatternGetCharSet(match, FC_CHARSET, 0, &covered) == FcResultMatch &&
        FcCharSetHasChar(covered, probe)) {
        face = FontFace{reinterpret_cast<const char*>(file), false, ""};
    }
    FcPatternDestroy(match);
    return face;
}

// Decodes one UTF-8 sequence at `i`, advancing it; malformed bytes read as
// U+FFFD one byte at a time.
std::uint32_t NextCodePoint(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int length = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xE  ? 3
                 : (lead >> 3) == 0x1E ? 4
                                       : 0;
    if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) {
        ++i;
        return 0xFFFD;
    }
    std::uint32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
        if ((next & 0xC0) != 0x80) {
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

SDL_Color ToSdl(Color color) {
    const auto byte = [](float v) {
        return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    return {byte(color.r), byte(color.g), byte(color.b), 255};
}

}  // namespace

struct TextRenderer::Piece {
    std::string text;
    SDL_Color color;
    std::size_t face = 0;
    bool space = false;
    bool newline = false;
    bool breakBefore = false;
    int width = 0;
};

std::vector<FontFace> TextRenderer::FindFaces() {
    std::vector<FontFace> faces;
    if (!FcInit()) {
        Log::Warning("render", "fontconfig did not start: no text");
        return faces;
    }
    std::optional<FontFace> primary = Match("en", 'A');
    if (!primary) {
        Log::Warning("render", "no Latin font found by fontconfig: no text");
        return faces;
    }
    faces.push_back(*primary);
    for (const Fallback& fallback : kFallbacks) {
        std::optional<FontFace> face = Match(fallback.lang, fallback.probe);
        if (!face)
            continue;
        const bool known = std::any_of(faces.begin(), faces.end(),
                                       [&](const FontFace& f) { return f.file == face->file; });
        if (known)
            continue;
        face->rightToLeft = fallback.rightToLeft;
        face->script = fallback.script;
        faces.push_back(*face);
    }
    return faces;
}

TextRenderer::TextRenderer(SDL_Renderer& renderer, std::vector<FontFace> faces)
    : _renderer(renderer), _faces(std::move(faces)) {
    if (!TTF_WasInit() && TTF_Init() != 0) {
        Log::Error("render", "SDL_ttf did not start: ", TTF_GetError());
        _faces.clear();
    }
    for (const FontFace& face : _faces)
        Log::Info("render", "font ", face.file.string(), face.script.empty() ? "" : " for ",
                  face.script);
}

TextRenderer::~TextRenderer() {
    for (auto& [key, cached] : _labels)
        SDL_DestroyTexture(cached.label.texture);
    for (auto& [key, font] : _fonts)
        TTF_CloseFont(font);
}

TTF_Font* TextRenderer::Font(std::size_t face, int pixelSize) {
    const auto key = std::make_pair(face, pixelSize);
    auto it = _fonts.find(key);
    if (it != _fonts.end())
        return it->second;
    TTF_Font* font = TTF_OpenFont(_faces[face].file.c_str(), pixelSize);
    if (!font) {
        Log::Warning("render", "font ", _faces[face].file.string(),
                     " unreadable: ", TTF_GetError());
    } else if (!_faces[face].script.empty()) {
        TTF_SetFontScriptName(font, _faces[face].script.c_str());
        if (_faces[face].rightToLeft)
            TTF_SetFontDirection(font, TTF_DIRECTION_RTL);
    }
    _fonts.emplace(key, font);
    return font;
}

std::size_t TextRenderer::FaceFor(std::uint32_t codePoint, int pixelSize) {
    for (std::size_t face = 0; face < _faces.size(); ++face) {
        TTF_Font* font = Font(face, pixelSize);
        if (font && TTF_GlyphIsProvided32(font, codePoint))
            return face;
    }
    return 0;
}

// Pieces: stretches of one colour, one face and one kind (word or space),
// measured.
std::vector<TextRenderer::Piece> TextRenderer::Split(std::string_view text, bool rich, Color color,
                                                     int pixelSize) {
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
                pieces.push_back({"", runColor, 0, false, true, false, 0});
                continue;
            }
            const bool space = point == ' ' || point == '\t';
            const std::size_t face = space ? 0 : FaceFor(point, pixelSize);
            const bool alone = BreaksAnywhere(point);
            Piece* last = pieces.empty() ? nullptr : &pieces.back();
            const bool joins = last && !last->newline && last->space == space &&
                               last->face == face && !alone && !last->breakBefore &&
                               last->color.r == runColor.r && last->color.g == runColor.g &&
                               last->color.b == runColor.b;
            if (joins) {
                last->text.append(run.text, start, i - start);
            } else {
                pieces.push_back(
                    {run.text.substr(start, i - start), runColor, face, space, false, alone, 0});
            }
        }
    }
    for (Piece& piece : pieces) {
        TTF_Font* font = piece.text.empty() ? nullptr : Font(piece.face, pixelSize);
        if (font)
            TTF_SizeUTF8(font, piece.text.c_str(), &piece.width, nullptr);
    }
    return pieces;
}

// Lines: words move to the next line when they would pass the width.
std::vector<std::vector<TextRenderer::Piece>> TextRenderer::Wrap(std::vector<Piece> pieces,
                                                                 int wrapWidth) {
    std::vector<std::vector<Piece>> lines(1);
    int lineWidth = 0;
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
        std::size_t end = p + 1;
        int wordWidth = pieces[p].width;
        while (end < pieces.size() && !pieces[end].space && !pieces[end].newline &&
               !pieces[end].breakBefore && !pieces[end - 1].breakBefore)
            wordWidth += pieces[end++].width;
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
    TTF_Font* primary = Font(0, pixelSize);
    if (!primary)
        return {};
    const int skip = TTF_FontLineSkip(primary);
    const int ascent = TTF_FontAscent(primary);
    std::vector<int> widths;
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
        const int slack = width - widths[l];
        int x = alignment == TextAlignment::Left     ? 0
                : alignment == TextAlignment::Center ? slack / 2
                                                     : slack;
        for (const Piece& piece : lines[l]) {
            TTF_Font* font = Font(piece.face, pixelSize);
            SDL_Surface* glyphs =
                font && !piece.space ? TTF_RenderUTF8_Blended(font, piece.text.c_str(), piece.color)
                                     : nullptr;
            if (glyphs) {
                SDL_SetSurfaceBlendMode(glyphs, SDL_BLENDMODE_NONE);
                SDL_Rect at{x, static_cast<int>(l) * skip + ascent - TTF_FontAscent(font),
                            glyphs->w, glyphs->h};
                SDL_BlitSurface(glyphs, nullptr, canvas, &at);
                SDL_FreeSurface(glyphs);
            }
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

const TextRenderer::Label* TextRenderer::Render(std::string_view text, bool rich, Color color,
                                                int pixelSize, int wrapWidth,
                                                TextAlignment alignment) {
    if (text.empty() || _faces.empty())
        return nullptr;
    pixelSize = std::clamp(pixelSize, kMinPixels, kMaxPixels);
    const SDL_Color c = ToSdl(color);
    std::string key(text);
    key += '\x1f';
    key += std::to_string(rich) + ',' + std::to_string(c.r) + ',' + std::to_string(c.g) + ',' +
           std::to_string(c.b) + ',' + std::to_string(pixelSize) + ',' + std::to_string(wrapWidth) +
           ',' + std::to_string(static_cast<int>(alignment));
    auto it = _labels.find(key);
    if (it == _labels.end()) {
        Label label =
            Draw(Wrap(Split(text, rich, color, pixelSize), wrapWidth), pixelSize, alignment);
        it = _labels.emplace(std::move(key), CachedLabel{label, _frame}).first;
    }
    it->second.lastUsed = _frame;
    return it->second.label.texture ? &it->second.label : nullptr;
}

void TextRenderer::EndFrame() {
    ++_frame;
    std::erase_if(_labels, [this](auto& entry) {
        if (entry.second.lastUsed + kUnusedFrames >= _frame)
            return false;
        SDL_DestroyTexture(entry.second.label.texture);
        return true;
    });
}

}  // namespace vexor::engine::sdl
