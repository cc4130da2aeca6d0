#include "engine/sdl/DarknessLayer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "common/Log.h"
#include "engine/sdl/SceneRenderer.h"
#include "engine/sdl/Texels.h"

namespace vexor::engine::sdl {
namespace {

// The layer is drawn at this share of the window's size and stretched over
// it smoothly: its edges are soft fades anyway.
constexpr float kDarknessScale = 0.5f;
// Its tiles are this many texels a side.
constexpr int kTileTexels = 16;
// Mixed tiles are stretched this many at most at a time: SDL's software
// renderer blends a smooth stretch through scratch surfaces, and smaller
// than glibc's threshold for pages of their own they reuse the heap.
constexpr int kMaxStretchTiles = 30;

}  // namespace

DarknessLayer::DarknessLayer(SDL_Renderer& renderer) : _renderer(renderer), _surface(renderer) {}

DarknessLayer::~DarknessLayer() {
    if (_texture)
        SDL_DestroyTexture(_texture);
}

void DarknessLayer::Draw(const WorldView& view, std::span<const Light> lights,
                         std::span<const Occluder> occluders) {
    _lightCount = 0;
    if (lights.empty() || !Make(view.window))
        return;
    if (Moved(view, lights, occluders))
        Shade(view);
    Composite(view);
}

bool DarknessLayer::Make(Vec2 window) {
    if (_texture && _window == window)
        return true;
    if (_texture)
        SDL_DestroyTexture(_texture);
    _shaded = false;
    _window = window;
    _width = std::max(1, static_cast<int>(std::ceil(window.x * kDarknessScale)));
    _height = std::max(1, static_cast<int>(std::ceil(window.y * kDarknessScale)));
    _texture = SDL_CreateTexture(&_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 _width, _height);
    if (!_texture) {
        Log::Error("render", "no darkness layer: ", SDL_GetError());
        return false;
    }
    SDL_SetTextureBlendMode(_texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(_texture, SDL_ScaleModeLinear);
    _tileColumns = (_width + kTileTexels - 1) / kTileTexels;
    _tiles.assign(
        static_cast<std::size_t>(_tileColumns * ((_height + kTileTexels - 1) / kTileTexels)),
        Tile::Mixed);
    _alpha.assign(static_cast<std::size_t>(_width * _height), 0);
    return true;
}

// A light's polygon is cast again only when it or the casters moved, the
// layer drawn again only when a polygon or the view changed.
bool DarknessLayer::Moved(const WorldView& view, std::span<const Light> lights,
                          std::span<const Occluder> occluders) {
    const bool castersMoved =
        !std::equal(occluders.begin(), occluders.end(), _litOccluders.begin(), _litOccluders.end());
    if (castersMoved)
        _litOccluders.assign(occluders.begin(), occluders.end());
    _lightCount = lights.size();
    if (_polygons.size() < _lightCount) {
        _polygons.resize(_lightCount);
        _eyes.resize(_lightCount);
    }
    bool moved = castersMoved || !_shaded || _litLights.size() != _lightCount;
    _litLights.resize(_lightCount);
    for (std::size_t i = 0; i < _lightCount; ++i) {
        if (!castersMoved && _shaded && lights[i] == _litLights[i])
            continue;
        _litLights[i] = lights[i];
        _eyes[i] = Vision::Polygon(lights[i].origin, lights[i].radius, occluders, _polygons[i]);
        moved = true;
    }
    const LitView now{view.center, view.pixelsPerUnit, view.window};
    moved = moved || now != _litView;
    _litView = now;
    return moved;
}

// The darkness over the whole view, lifted inside each light's polygon: fully
// lit near the light, fading out towards its radius. Each light overwrites
// the darkness under its polygon.
void DarknessLayer::Shade(const WorldView& view) {
    std::fill(_alpha.begin(), _alpha.end(), Byte(kDarkness));
    for (std::size_t l = 0; l < _lightCount; ++l)
        ShadeLight(view, _polygons[l], _eyes[l], _litLights[l].radius);
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(_texture, nullptr, &pixels, &pitch) != 0) {
        Log::Error("render", "darkness layer not writable: ", SDL_GetError());
        return;
    }
    for (int y = 0; y < _height; ++y) {
        auto* row =
            reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) + y * pitch);
        const std::uint8_t* alpha = &_alpha[static_cast<std::size_t>(y * _width)];
        std::transform(alpha, alpha + _width, row,
                       [](std::uint8_t a) { return std::uint32_t{a} << 24; });
    }
    SDL_UnlockTexture(_texture);
    SortTiles();
    _shaded = true;
}

// The polygon filled row by row in the layer's texels, each texel as far
// into the fade as it lies from the eye (the polygon is star-shaped around
// it, so the fade follows every ray out to where a wall cuts it).
void DarknessLayer::ShadeLight(const WorldView& view, const std::vector<Vec2>& polygon, Vec2 eye,
                               float radius) {
    if (polygon.size() < 3)
        return;
    std::vector<Vec2>& points = _points;
    std::vector<float>& crossings = _crossings;
    points.clear();
    float top = INFINITY;
    float bottom = -INFINITY;
    for (Vec2 point : polygon) {
        points.push_back(view.ToScreen(point) * kDarknessScale);
        top = std::min(top, points.back().y);
        bottom = std::max(bottom, points.back().y);
    }
    const Vec2 centre = view.ToScreen(eye) * kDarknessScale;
    const float scale = view.pixelsPerUnit * kDarknessScale;
    const float outer = radius * scale;
    const float lit = outer * kFullyLit;
    const int first = Texel(std::floor(top), _height);
    const int last = Texel(std::ceil(bottom), _height - 1);
    for (int y = first; y <= last; ++y) {
        const float middle = static_cast<float>(y) + 0.5f;
        crossings.clear();
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Vec2 a = points[i];
            const Vec2 b = points[(i + 1) % points.size()];
            if ((a.y <= middle) != (b.y <= middle))
                crossings.push_back(a.x + (middle - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(crossings.begin(), crossings.end());
        std::uint8_t* row = &_alpha[static_cast<std::size_t>(y * _width)];
        const float dy = middle - centre.y;
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
            const int from = Texel(std::ceil(crossings[i] - 0.5f), _width);
            const int to = Texel(std::ceil(crossings[i + 1] - 0.5f), _width);
            for (int x = from; x < to; ++x) {
                const float dx = static_cast<float>(x) + 0.5f - centre.x;
                const float squared = dx * dx + dy * dy;
                row[x] = squared <= lit * lit
                             ? 0
                             : Byte(kDarkness *
                                    std::min(1.0f, (std::sqrt(squared) - lit) / (outer - lit)));
            }
        }
    }
}

// A tile is clear or dark only when its texels and the ring of texels
// around it all are: the smooth stretch mixes each pixel with its
// neighbours, so a uniform tile beside a mixed one looks the same filled.
void DarknessLayer::SortTiles() {
    const std::uint8_t dark = Byte(kDarkness);
    const int rows = static_cast<int>(_tiles.size()) / std::max(1, _tileColumns);
    for (int row = 0; row < rows; ++row) {
        const int top = std::max(0, row * kTileTexels - 1);
        const int bottom = std::min(_height, (row + 1) * kTileTexels + 1);
        for (int column = 0; column < _tileColumns; ++column) {
            const int left = std::max(0, column * kTileTexels - 1);
            const int right = std::min(_width, (column + 1) * kTileTexels + 1);
            const std::uint8_t first = _alpha[static_cast<std::size_t>(top * _width + left)];
            bool uniform = first == 0 || first == dark;
            for (int y = top; uniform && y < bottom; ++y) {
                const std::uint8_t* line = &_alpha[static_cast<std::size_t>(y * _width)];
                uniform = std::all_of(line + left, line + right,
                                      [first](std::uint8_t texel) { return texel == first; });
            }
            _tiles[static_cast<std::size_t>(row * _tileColumns + column)] = !uniform ? Tile::Mixed
                                                                            : first == 0
                                                                                ? Tile::Clear
                                                                                : Tile::Dark;
        }
    }
}

void DarknessLayer::Composite(const WorldView& view) {
    const int w = _width;
    const int h = _height;
    // The window pixel where a texel column or row begins: neighbouring
    // tiles share their edges.
    const auto edge = [](int texel, int texels, float pixels) {
        return static_cast<int>(
            std::lround(static_cast<float>(texel) * pixels / static_cast<float>(texels)));
    };
    _darkRuns.clear();
    const int rows = static_cast<int>(_tiles.size()) / std::max(1, _tileColumns);
    for (int row = 0; row < rows; ++row) {
        const Tile* tiles = &_tiles[static_cast<std::size_t>(row * _tileColumns)];
        const int top = row * kTileTexels;
        const int bottom = std::min(h, top + kTileTexels);
        const int y0 = edge(top, h, view.window.y);
        const int y1 = edge(bottom, h, view.window.y);
        for (int column = 0; column < _tileColumns;) {
            const Tile kind = tiles[column];
            int end = column + 1;
            while (end < _tileColumns && tiles[end] == kind &&
                   (kind != Tile::Mixed || end - column < kMaxStretchTiles))
                ++end;
            const int left = column * kTileTexels;
            const int right = std::min(w, end * kTileTexels);
            const int x0 = edge(left, w, view.window.x);
            const SDL_Rect target{x0, y0, edge(right, w, view.window.x) - x0, y1 - y0};
            if (kind == Tile::Dark) {
                _darkRuns.push_back(target);
            } else if (kind == Tile::Mixed) {
                const SDL_Rect source{left, top, right - left, bottom - top};
                SDL_RenderCopy(&_renderer, _texture, &source, &target);
            }
            column = end;
        }
    }
    if (!_surface.BlendFill(_darkRuns, {0, 0, 0, Byte(kDarkness)})) {
        SDL_SetRenderDrawBlendMode(&_renderer, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(&_renderer, 0, 0, 0, Byte(kDarkness));
        SDL_RenderFillRects(&_renderer, _darkRuns.data(), static_cast<int>(_darkRuns.size()));
    }
}

}  // namespace vexor::engine::sdl
