#include "engine/sdl/SpriteAtlas.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <functional>
#include <vector>

#include "common/Log.h"

namespace vexor::engine::sdl {
namespace {

struct Rgba {
    float r = 1;
    float g = 1;
    float b = 1;
    float a = 0;
};

// A colour for a point of the unit square (y down); `px` is one texel.
using Shade = std::function<Rgba(float x, float y, float px)>;

constexpr int kSize = 128;
constexpr std::array<std::string_view, 13> kProcedural = {
    "square", "circle", "rounded", "wall", "avatar", "body", "vent",
    "task",   "button", "hat",     "pet",  "arrow",  "ring"};

float Coverage(float distance, float px) {
    return std::clamp(0.5f - distance / px, 0.0f, 1.0f);
}

float Circle(float x, float y, float cx, float cy, float r) {
    return std::hypot(x - cx, y - cy) - r;
}

float RoundBox(float x, float y, float cx, float cy, float hw, float hh, float r) {
    const float qx = std::fabs(x - cx) - hw + r;
    const float qy = std::fabs(y - cy) - hh + r;
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - r;
}

Rgba Grey(float level, float coverage) {
    return {level, level, level, coverage};
}

// A filled shape of distance `d` with a dark outline of `outline` texels.
Rgba Outlined(float d, float px, float level, float outline = 2.5f) {
    const float rim = d > -outline * px ? 0.2f : level;
    return Grey(rim, Coverage(d, px));
}

float AvatarShape(float x, float y) {
    const float body = RoundBox(x, y, 0.52f, 0.45f, 0.27f, 0.34f, 0.24f);
    const float pack = RoundBox(x, y, 0.2f, 0.5f, 0.1f, 0.2f, 0.06f);
    const float legs = std::min(RoundBox(x, y, 0.4f, 0.82f, 0.1f, 0.12f, 0.06f),
                                RoundBox(x, y, 0.66f, 0.82f, 0.1f, 0.12f, 0.06f));
    return std::min({body, pack, legs});
}

Rgba AvatarBase(float x, float y, float px) {
    const float pack = RoundBox(x, y, 0.2f, 0.5f, 0.1f, 0.2f, 0.06f);
    return Outlined(AvatarShape(x, y), px, pack < 0 ? 0.78f : 1.0f);
}

Rgba AvatarVisor(float x, float y, float px) {
    const float visor = RoundBox(x, y, 0.64f, 0.33f, 0.18f, 0.1f, 0.09f);
    const float shine = RoundBox(x, y, 0.7f, 0.29f, 0.07f, 0.025f, 0.025f);
    if (shine < 0)
        return {0.95f, 0.98f, 1, Coverage(shine, px)};
    const float rim = visor > -2.0f * px ? 0.2f : 1.0f;
    return {0.55f * rim, 0.82f * rim, 0.93f * rim, Coverage(visor, px)};
}

Rgba FallenBase(float x, float y, float px) {
    const float half = RoundBox(x, y, 0.5f, 0.66f, 0.3f, 0.16f, 0.12f);
    const float legs = std::min(RoundBox(x, y, 0.36f, 0.84f, 0.1f, 0.1f, 0.05f),
                                RoundBox(x, y, 0.64f, 0.84f, 0.1f, 0.1f, 0.05f));
    return Outlined(std::min(half, legs), px, 1);
}

Rgba FallenBone(float x, float y, float px) {
    const float bone = std::min(RoundBox(x, y, 0.5f, 0.45f, 0.04f, 0.08f, 0.02f),
                                Circle(x, y, 0.5f, 0.36f, 0.06f));
    return {0.95f, 0.93f, 0.86f, Coverage(bone, px)};
}

Rgba Triangle(float x, float y, float px) {
    // Edges (0.1,0.1)-(0.9,0.5)-(0.1,0.9): the largest signed distance.
    const float top = ((y - 0.1f) * 0.8f - (x - 0.1f) * 0.4f) / -0.894f;
    const float bottom = ((x - 0.1f) * 0.4f + (y - 0.9f) * 0.8f) / 0.894f;
    const float back = 0.1f - x;
    return Grey(1, Coverage(std::max({top, bottom, back}), px));
}

Shade BaseShade(std::string_view id) {
    if (id == "square")
        return [](float, float, float) { return Grey(1, 1); };
    if (id == "circle")
        return [](float x, float y, float px) {
            return Grey(1, Coverage(Circle(x, y, 0.5f, 0.5f, 0.48f), px));
        };
    if (id == "ring")
        return [](float x, float y, float px) {
            return Grey(1, Coverage(std::fabs(Circle(x, y, 0.5f, 0.5f, 0.43f)) - 0.045f, px));
        };
    if (id == "wall")
        return [](float x, float y, float) {
            const float edge = std::min({x, y, 1 - x, 1 - y});
            return Grey(edge < 0.1f ? 0.62f : 1.0f, 1);
        };
    if (id == "avatar")
        return AvatarBase;
    if (id == "body")
        return FallenBase;
    if (id == "vent")
        return [](float x, float y, float px) {
            const float d = RoundBox(x, y, 0.5f, 0.5f, 0.46f, 0.4f, 0.06f);
            const bool slat = std::fmod(y * 6, 1.0f) < 0.45f && d < -0.06f;
            return Outlined(d, px, slat ? 0.3f : 0.75f);
        };
    if (id == "task")
        return [](float x, float y, float px) {
            return Outlined(RoundBox(x, y, 0.5f, 0.5f, 0.44f, 0.4f, 0.08f), px, 0.85f);
        };
    if (id == "button")
        return [](float x, float y, float px) {
            const float d = Circle(x, y, 0.5f, 0.5f, 0.47f);
            return Outlined(d, px, Circle(x, y, 0.5f, 0.5f, 0.36f) > 0 ? 0.55f : 1.0f);
        };
    if (id == "hat")
        return [](float x, float y, float px) {
            const float crown = std::max(Circle(x, y, 0.5f, 0.62f, 0.34f), y - 0.62f);
            const float brim = RoundBox(x, y, 0.5f, 0.66f, 0.46f, 0.06f, 0.05f);
            return Outlined(std::min(crown, brim), px, 1);
        };
    if (id == "pet")
        return [](float x, float y, float px) {
            return Outlined(Circle(x, y, 0.5f, 0.56f, 0.4f), px, 1);
        };
    if (id == "arrow")
        return Triangle;
    return [](float x, float y, float px) {
        return Grey(1, Coverage(RoundBox(x, y, 0.5f, 0.5f, 0.48f, 0.48f, 0.14f), px));
    };
}

Shade OverlayShade(std::string_view id) {
    if (id == "avatar")
        return AvatarVisor;
    if (id == "body")
        return FallenBone;
    if (id == "task")
        return [](float x, float y, float px) {
            return Rgba{0.2f, 0.75f, 0.72f,
                        Coverage(RoundBox(x, y, 0.5f, 0.42f, 0.3f, 0.2f, 0.04f), px)};
        };
    if (id == "pet")
        return [](float x, float y, float px) {
            const float eyes =
                std::min(Circle(x, y, 0.38f, 0.46f, 0.07f), Circle(x, y, 0.62f, 0.46f, 0.07f));
            return Rgba{0.05f, 0.05f, 0.08f, Coverage(eyes, px)};
        };
    return {};
}

SDL_Texture* Bake(SDL_Renderer& renderer, int size, const Shade& shade) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface)
        return nullptr;
    const float px = 1.0f / static_cast<float>(size);
    auto* pixels = static_cast<Uint8*>(surface->pixels);
    for (int row = 0; row < size; ++row) {
        Uint8* line = pixels + row * surface->pitch;
        for (int column = 0; column < size; ++column) {
            const Rgba c = shade((static_cast<float>(column) + 0.5f) * px,
                                 (static_cast<float>(row) + 0.5f) * px, px);
            const auto byte = [](float v) {
                return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
            };
            line[column * 4 + 0] = byte(c.r);
            line[column * 4 + 1] = byte(c.g);
            line[column * 4 + 2] = byte(c.b);
            line[column * 4 + 3] = byte(c.a);
        }
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(&renderer, surface);
    SDL_FreeSurface(surface);
    if (texture)
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}

}  // namespace

SpriteAtlas::SpriteAtlas(SDL_Renderer& renderer, std::filesystem::path images)
    : _renderer(renderer), _images(std::move(images)) {}

SpriteAtlas::~SpriteAtlas() {
    for (auto& [id, sprite] : _sprites) {
        if (sprite.base)
            SDL_DestroyTexture(sprite.base);
        if (sprite.overlay)
            SDL_DestroyTexture(sprite.overlay);
    }
}

bool SpriteAtlas::IsProcedural(std::string_view id) {
    return std::find(kProcedural.begin(), kProcedural.end(), id) != kProcedural.end();
}

bool SpriteAtlas::IsSafeImageId(std::string_view id) {
    if (id.empty() || id.front() == '/' || id.find("..") != std::string_view::npos)
        return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '/';
    });
}

const SpriteAtlas::Sprite& SpriteAtlas::Get(std::string_view id) {
    auto it = _sprites.find(id);
    if (it == _sprites.end())
        it = _sprites.emplace(std::string(id), Make(id)).first;
    return it->second;
}

SpriteAtlas::Sprite SpriteAtlas::Make(std::string_view id) {
    if (IsProcedural(id)) {
        const int size = id == "square" ? 4 : kSize;
        Sprite sprite{Bake(_renderer, size, BaseShade(id)), nullptr};
        if (Shade overlay = OverlayShade(id))
            sprite.overlay = Bake(_renderer, size, overlay);
        return sprite;
    }
    if (IsSafeImageId(id) && !_images.empty()) {
        const std::filesystem::path file = _images / (std::string(id) + ".png");
        std::error_code error;
        if (std::filesystem::is_regular_file(file, error)) {
            if (SDL_Texture* texture = IMG_LoadTexture(&_renderer, file.c_str())) {
                SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
                return {texture, nullptr};
            }
            Log::Warning("render", "image ", file.string(), " unreadable: ", IMG_GetError());
        }
    }
    Log::Warning("render", "no sprite \"", id, "\": drawn as a rounded rectangle");
    return {Bake(_renderer, kSize, BaseShade("rounded")), nullptr};
}

}  // namespace vexor::engine::sdl
