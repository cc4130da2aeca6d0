#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/Math.h"
#include "engine/sdl/DarknessLayer.h"
#include "engine/sdl/PictureCache.h"
#include "engine/sdl/SpriteAtlas.h"
#include "engine/sdl/TextRenderer.h"
#include "engine/sdl/Vision.h"
#include "engine/sdl/WindowSurface.h"
#include "engine/ui/InteractionState.h"
#include "engine/ui/UiLayout.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace vexor::engine {
class Camera;
class Canvas;
class Engine;
class Light2D;
class SpriteRenderer;
class InputField;
class Node;
class Slider;
class Toggle;
class VirtualJoystick;
}  // namespace vexor::engine

namespace vexor::engine::sdl {

// How the world is seen this frame: the camera's centre and scale.
struct WorldView {
    Vec2 center;
    float pixelsPerUnit = 1;
    Vec2 window;

    Vec2 ToScreen(Vec2 world) const {
        return {window.x / 2 + (world.x - center.x) * pixelsPerUnit,
                window.y / 2 - (world.y - center.y) * pixelsPerUnit};
    }
    Vec2 ToWorld(Vec2 screen) const {
        return {center.x + (screen.x - window.x / 2) / pixelsPerUnit,
                center.y - (screen.y - window.y / 2) / pixelsPerUnit};
    }
};

// Draws the node tree: the feeds of cameras with a target texture, the
// world through the first active camera without one (sprites and world
// canvases by sorting order, ties in tree order), the darkness outside the
// vision lights, then the screen canvases in canvas order; UI pictures,
// fills and labels turn with their nodes' z rotations.
// Main thread only; owns its textures.
class SceneRenderer {
  public:
    SceneRenderer(SDL_Renderer& renderer, std::filesystem::path images, UiScale scale = {});
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    void Render(Engine& engine, const InteractionState& interaction = {});

    // The last frame's UI layout (for pointer hit tests) and world view.
    const UiLayout& Layout() const { return _layout; }
    const WorldView& View() const { return _view; }
    // The visibility polygons drawn in the last frame, one per light.
    std::span<const std::vector<Vec2>> VisionPolygons() const { return _darkness.Polygons(); }
    TextRenderer& Text() { return _text; }
    UiScale& Scale() { return _scale; }

  private:
    struct WorldItem;
    struct Storage;
    Vec2 WindowSize() const;
    void Clear(Color background);
    void CollectCameras(Engine& engine);
    void DrawFeeds(Engine& engine, const InteractionState& interaction);
    SpriteAtlas::Sprite Lookup(std::string_view id);
    void DrawWorld(Engine& engine, const InteractionState& interaction);
    void DrawSprite(const SpriteRenderer& sprite, const ScreenRect& window);
    void DrawOutline(const SpriteRenderer& sprite, const ScreenRect& rect, double angle, bool flipX,
                     bool flipY);
    void DrawVision(Engine& engine);
    bool FillSolid(const ScreenRect& rect, Color color, float fill, double angle);
    struct Copy;
    bool ClipToView(Copy& copy, double angle, bool flipX, bool flipY) const;
    bool DrawCored(std::string_view id, SDL_Texture* texture, const ScreenRect& rect, Color color,
                   double angle);
    // A texture's block of one opaque colour around its middle, in texels.
    struct Core {
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
        std::uint8_t r = 0;
        std::uint8_t g = 0;
        std::uint8_t b = 0;
    };
    Core FindCore(SDL_Texture* texture);
    void DrawUi(const std::vector<UiElement>& elements, const InteractionState& interaction);
    void DrawElement(const UiElement& element, const InteractionState& interaction);
    void DrawImage(const UiElement& element, const InteractionState& interaction);
    void DrawText(const UiElement& element);
    void DrawWidgets(const UiElement& element, const InteractionState& interaction);
    void DrawToggle(const Toggle& toggle, const ScreenRect& rect);
    void DrawSlider(const Slider& slider, const ScreenRect& rect);
    void DrawJoystick(const VirtualJoystick& stick, const UiElement& element);
    void DrawInputField(const InputField& field, const UiElement& element,
                        const InteractionState& interaction);
    void DrawTexture(SDL_Texture* texture, const ScreenRect& rect, Color color, float fill = 1,
                     double angle = 0, bool flipX = false, bool flipY = false);
    // `angle`: clockwise degrees about the rect's centre.
    void FillRect(const ScreenRect& rect, Color color, float angle = 0);
    void DrawLabel(std::string_view text, bool rich, Color color, float pixelSize,
                   const ScreenRect& rect, int alignment, bool wrap,
                   std::span<const std::string> fallbacks = {}, float angle = 0);

    SDL_Renderer& _renderer;
    SpriteAtlas _sprites;
    PictureCache _pictures;
    WindowSurface _surface;
    // The plain square's texture: one colour, so it is drawn as a fill.
    SDL_Texture* _solid;
    TextRenderer _text;
    UiScale _scale;
    UiLayout _layout;
    WorldView _view;
    DarknessLayer _darkness;
    std::vector<Occluder> _occluders;
    std::vector<WorldItem> _items;
    std::unique_ptr<Storage> _storage;
    UiLayout _subtree;
    // The world canvases' elements of the last frame's view (the vent
    // arrows), beneath the screen UI for the pointer's hit tests.
    std::vector<UiElement> _worldUi;
    std::map<std::string, SDL_Texture*, std::less<>> _feeds;
    // By sprite id, the opaque middle of its texture (empty for none).
    std::map<std::string, Core, std::less<>> _cores;
    bool _drawingFeeds = false;
};

}  // namespace vexor::engine::sdl
