#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/Math.h"
#include "engine/sdl/Vision.h"
#include "engine/sdl/WindowSurface.h"

struct SDL_Rect;
struct SDL_Renderer;
struct SDL_Texture;

namespace vexor::engine::sdl {

struct WorldView;

// The darkness over the world outside the vision lights, at half the
// window's size and stretched over it. The layer is shaded on the CPU
// (SDL's software triangles cost their whole bounding box, which for the
// thin slices of a light is many times their area) and kept while the
// lights, the casters and the view stay; it is laid over the view in tiles:
// fully lit ones skipped, fully dark ones filled, only the fades and shadow
// edges stretched from the layer.
// Main thread only; owns its texture.
class DarknessLayer {
  public:
    // How dark the world is outside every light (0..1).
    static constexpr float kDarkness = 0.93f;
    // The share of a light's radius that is fully lit; beyond it the light
    // fades out towards the edge.
    static constexpr float kFullyLit = 0.8f;

    struct Light {
        Vec2 origin;
        float radius = 0;
        friend bool operator==(const Light&, const Light&) = default;
    };

    explicit DarknessLayer(SDL_Renderer& renderer);
    ~DarknessLayer();
    DarknessLayer(const DarknessLayer&) = delete;
    DarknessLayer& operator=(const DarknessLayer&) = delete;

    // Each light overwrites the darkness under its polygon, so the widest of
    // one place's lights goes last.
    void Draw(const WorldView& view, std::span<const Light> lights,
              std::span<const Occluder> occluders);
    // The visibility polygons of the last Draw, one per light.
    std::span<const std::vector<Vec2>> Polygons() const { return {_polygons.data(), _lightCount}; }

  private:
    // What the layer was last shaded from: while it stays the same, the
    // layer is kept.
    struct LitView {
        Vec2 center;
        float pixelsPerUnit = 0;
        Vec2 window;
        friend bool operator==(const LitView&, const LitView&) = default;
    };
    enum class Tile : std::uint8_t { Clear, Dark, Mixed };

    bool Make(Vec2 window);
    // Whether the lights, the casters or the view moved since the layer
    // was shaded; remembers them when they did.
    bool Moved(const WorldView& view, std::span<const Light> lights,
               std::span<const Occluder> occluders);
    void Shade(const WorldView& view);
    void ShadeLight(const WorldView& view, const std::vector<Vec2>& polygon, Vec2 eye,
                    float radius);
    void SortTiles();
    void Composite(const WorldView& view);

    SDL_Renderer& _renderer;
    WindowSurface _surface;
    SDL_Texture* _texture = nullptr;
    Vec2 _window;
    // The layer's size in texels, their darkness, and what each tile of it
    // holds, row by row.
    int _width = 0;
    int _height = 0;
    std::vector<std::uint8_t> _alpha;
    std::vector<Tile> _tiles;
    int _tileColumns = 0;
    bool _shaded = false;
    std::vector<Occluder> _litOccluders;
    LitView _litView;
    std::vector<Light> _litLights;
    // Kept from frame to frame so a frame allocates nothing: the first
    // `_lightCount` polygons are this frame's.
    std::vector<std::vector<Vec2>> _polygons;
    // Each polygon's eye: its light's position, or outside the caster the
    // light stands in.
    std::vector<Vec2> _eyes;
    std::size_t _lightCount = 0;
    // A polygon in the layer's texels, and where a row of texels crosses it.
    std::vector<Vec2> _points;
    std::vector<float> _crossings;
    // This frame's runs of fully dark tiles, in window pixels.
    std::vector<SDL_Rect> _darkRuns;
};

}  // namespace vexor::engine::sdl
