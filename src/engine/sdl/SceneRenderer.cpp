#include "engine/sdl/SceneRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "common/Log.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Light2D.h"
#include "engine/scene/Node.h"
#include "engine/scene/SpriteRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/VirtualJoystick.h"

namespace vexor::engine::sdl {
namespace {

constexpr Color kDefaultBackground{0.04f, 0.05f, 0.09f, 1};
constexpr float kDefaultCameraSize = 7;
// How a widget's picture changes when it cannot be used or is held down.
constexpr float kDisabledShade = 0.6f;
constexpr float kDisabledAlpha = 0.6f;
constexpr float kPressedShade = 0.78f;
constexpr Color kWidgetInk{0.11f, 0.13f, 0.27f, 1};
constexpr Color kWidgetFace{1, 1, 1, 0.95f};
constexpr Color kTrack{0, 0, 0, 0.35f};
constexpr Color kPlaceholder{0.5f, 0.5f, 0.55f, 1};

Uint8 Byte(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

SDL_FRect ToSdl(const ScreenRect& r) {
    return {r.x, r.y, r.w, r.h};
}

constexpr std::string_view kFeedPrefix = "camera:";
constexpr float kMaxFeedSide = 4096;

// Whether the widget on `node` refuses the player.
bool Disabled(const Node& node) {
    if (const auto* button = node.GetComponent<Button>())
        return !button->interactable;
    if (const auto* toggle = node.GetComponent<Toggle>())
        return !toggle->interactable;
    if (const auto* slider = node.GetComponent<Slider>())
        return !slider->interactable;
    if (const auto* field = node.GetComponent<InputField>())
        return !field->interactable;
    return false;
}

Color Shaded(Color color, float shade) {
    return {color.r * shade, color.g * shade, color.b * shade, color.a};
}

constexpr float kRadians = 3.14159265358979f / 180;

// `r` moved as a turn by `angle` degrees (clockwise) about `about` moves its
// centre; drawn turned by `angle` about its own centre, it then lies where
// the turned whole puts it.
ScreenRect TurnedAbout(const ScreenRect& r, float angle, Vec2 about) {
    if (angle == 0)
        return r;
    const float c = std::cos(angle * kRadians);
    const float s = std::sin(angle * kRadians);
    const Vec2 d = r.Center() - about;
    const Vec2 center = about + Vec2{c * d.x - s * d.y, s * d.x + c * d.y};
    return {center.x - r.w / 2, center.y - r.h / 2, r.w, r.h};
}

// The outline's width in pixels at a "_Thickness" of 1: the material
// draws thinner outlines for larger values (5, the look of a task out of
// reach, is a hairline; 10, the wardrobe at rest, draws none).
constexpr float kOutlinePixels = 4;
// Narrower than this an outline does not show.
constexpr float kThinnestOutline = 0.5f;
// "_Tilt" fades the outline: solid up to 0.6 (the look in reach), 0.6 of
// its colour's alpha at 1 (out of reach).
constexpr float kSolidTilt = 0.6f;
constexpr float kTiltedInk = 0.6f;

// The outline's colour, greyed by the effect amount (0 in colour, 1 grey)
// and faded by the tilt.
Color OutlineInk(const SpriteRenderer& sprite) {
    const Color c = sprite.outlineColor;
    const float grey = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
    const float k = std::clamp(sprite.outlineEffectAmount, 0.0f, 1.0f);
    const float tilt = std::isfinite(sprite.outlineTilt) ? sprite.outlineTilt : 1;
    const float ink = std::clamp(1 - (tilt - kSolidTilt), kTiltedInk, 1.0f);
    return {Lerp(c.r, grey, k), Lerp(c.g, grey, k), Lerp(c.b, grey, k), c.a * ink * sprite.color.a};
}

// The darkness layer is drawn at this share of the window's size and
// stretched over it smoothly: its edges are soft fades anyway.
constexpr float kDarknessScale = 0.5f;

}  // namespace

struct SceneRenderer::WorldItem {
    int order;
    std::size_t sequence;
    SpriteRenderer* sprite;
    Canvas* canvas;
};

// Per-frame lists and vertex buffers, cleared and refilled each frame.
struct SceneRenderer::Storage {
    struct Light {
        float radius;
        std::size_t sequence;
        const Light2D* light;
    };
    std::vector<const Camera*> cameras;
    std::vector<SpriteRenderer*> sprites;
    std::vector<Canvas*> canvases;
    std::vector<const Light2D*> found;
    std::vector<Light> lights;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
};

SceneRenderer::SceneRenderer(SDL_Renderer& renderer, std::filesystem::path images, UiScale scale)
    : _renderer(renderer),
      _sprites(renderer, std::move(images)),
      _text(renderer, TextRenderer::FindFaces()),
      _scale(scale),
      _storage(std::make_unique<Storage>()) {}

SceneRenderer::~SceneRenderer() {
    if (_darkness)
        SDL_DestroyTexture(_darkness);
    for (auto& [name, feed] : _feeds)
        SDL_DestroyTexture(feed);
}

// The viewport, not the output size: after a resize the renderer keeps the
// old viewport until it has seen the window's size event, and the layout
// must match what is drawn.
Vec2 SceneRenderer::WindowSize() const {
    SDL_Rect viewport{};
    SDL_RenderGetViewport(&_renderer, &viewport);
    if (viewport.w > 0 && viewport.h > 0)
        return {static_cast<float>(viewport.w), static_cast<float>(viewport.h)};
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(&_renderer, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

void SceneRenderer::Render(Engine& engine, const InteractionState& interaction) {
    const Vec2 window = WindowSize();
    if (window.x < 1 || window.y < 1)
        return;  // minimized: nothing to draw into
    CollectCameras(engine);
    DrawFeeds(engine, interaction);
    const std::vector<const Camera*>& cameras = _storage->cameras;
    const auto main = std::find_if(cameras.begin(), cameras.end(),
                                   [](const Camera* c) { return c->targetTexture.empty(); });
    const Camera* camera = main == cameras.end() ? nullptr : *main;
    const Color background = camera ? camera->backgroundColor : kDefaultBackground;
    Clear(background);
    const float size =
        camera && camera->orthographicSize > 0 ? camera->orthographicSize : kDefaultCameraSize;
    const Vec3 at = camera ? camera->GetNode().WorldPosition() : Vec3{};
    _view = {{at.x, at.y}, window.y / (2 * size), window};

    DrawWorld(engine, interaction);
    DrawVision(engine);
    _layout.Build(engine, window, _scale);
    DrawUi(_layout.Elements(), interaction);
    _layout.Underlay(_worldUi);
    SDL_RenderSetClipRect(&_renderer, nullptr);
    _text.EndFrame();
}

void SceneRenderer::Clear(Color background) {
    SDL_SetRenderDrawBlendMode(&_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(&_renderer, Byte(background.r), Byte(background.g), Byte(background.b),
                           255);
    SDL_RenderClear(&_renderer);
    SDL_SetRenderDrawBlendMode(&_renderer, SDL_BLENDMODE_BLEND);
}

// The enabled cameras of the world, in tree order.
void SceneRenderer::CollectCameras(Engine& engine) {
    std::vector<const Camera*>& cameras = _storage->cameras;
    cameras.clear();
    for (std::size_t i = 0; i < engine.RootCount(); ++i) {
        const Node& root = *engine.Root(i);
        if (!root.GetComponent<Canvas>())
            root.GetComponentsInChildren(cameras);
    }
    std::erase_if(cameras, [](const Camera* camera) { return !camera->Enabled(); });
}

// Cameras with a target texture draw the world (no vision darkness: a
// camera sees the station as it is) into their feed first.
void SceneRenderer::DrawFeeds(Engine& engine, const InteractionState& interaction) {
    _drawingFeeds = true;
    for (const Camera* camera : _storage->cameras) {
        if (camera->targetTexture.empty() || !(camera->orthographicSize > 0))
            continue;
        const Vec2 size{std::clamp(std::floor(camera->targetSize.x), 1.0f, kMaxFeedSide),
                        std::clamp(std::floor(camera->targetSize.y), 1.0f, kMaxFeedSide)};
        SDL_Texture*& feed = _feeds[camera->targetTexture];
        int w = 0;
        int h = 0;
        if (feed)
            SDL_QueryTexture(feed, nullptr, nullptr, &w, &h);
        if (!feed || Vec2{static_cast<float>(w), static_cast<float>(h)} != size) {
            if (feed)
                SDL_DestroyTexture(feed);
            feed = SDL_CreateTexture(&_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                     static_cast<int>(size.x), static_cast<int>(size.y));
            if (!feed) {
                Log::Error("render", "no feed for camera ", camera->targetTexture, ": ",
                           SDL_GetError());
                continue;
            }
            SDL_SetTextureBlendMode(feed, SDL_BLENDMODE_BLEND);
        }
        SDL_SetRenderTarget(&_renderer, feed);
        Clear(camera->backgroundColor);
        const Vec3 at = camera->GetNode().WorldPosition();
        _view = {{at.x, at.y}, size.y / (2 * camera->orthographicSize), size};
        DrawWorld(engine, interaction);
    }
    SDL_SetRenderTarget(&_renderer, nullptr);
    _drawingFeeds = false;
}

SpriteAtlas::Sprite SceneRenderer::Lookup(std::string_view id) {
    if (!id.starts_with(kFeedPrefix))
        return _sprites.Get(id);
    // A feed never shows inside a feed (it would draw into itself).
    auto it = _feeds.find(id.substr(kFeedPrefix.size()));
    if (_drawingFeeds || it == _feeds.end())
        return {};
    return {it->second, nullptr};
}

void SceneRenderer::DrawWorld(Engine& engine, const InteractionState& interaction) {
    _items.clear();
    if (!_drawingFeeds)
        _worldUi.clear();
    std::size_t sequence = 0;
    std::vector<SpriteRenderer*>& sprites = _storage->sprites;
    for (std::size_t i = 0; i < engine.RootCount(); ++i) {
        Node& root = *engine.Root(i);
        if (root.GetComponent<Canvas>())
            continue;
        sprites.clear();
        root.GetComponentsInChildren(sprites);
        for (SpriteRenderer* sprite : sprites) {
            if (sprite->Enabled() && !sprite->sprite.empty())
                _items.push_back({sprite->sortingOrder, sequence++, sprite, nullptr});
        }
    }
    WorldCanvases(engine, _storage->canvases);
    for (Canvas* canvas : _storage->canvases)
        _items.push_back({canvas->sortingOrder, sequence++, nullptr, canvas});
    std::sort(_items.begin(), _items.end(), [](const WorldItem& a, const WorldItem& b) {
        return a.order != b.order ? a.order < b.order : a.sequence < b.sequence;
    });

    const ScreenRect window{0, 0, _view.window.x, _view.window.y};
    for (const WorldItem& item : _items) {
        if (!item.canvas) {
            DrawSprite(*item.sprite, window);
            continue;
        }
        Node& node = item.canvas->GetNode();
        const Vec3 position = node.WorldPosition();
        const Vec3 scale = node.LossyScale();
        const Vec2 unit{std::fabs(scale.x) * _view.pixelsPerUnit,
                        std::fabs(scale.y) * _view.pixelsPerUnit};
        const Vec2 center = _view.ToScreen({position.x, position.y});
        const Vec2 size{node.Rect().sizeDelta.x * unit.x, node.Rect().sizeDelta.y * unit.y};
        const ScreenRect rect{center.x - size.x / 2, center.y - size.y / 2, size.x, size.y};
        _subtree.BuildSubtree(node, rect, unit, window, -node.WorldRotationZ());
        DrawUi(_subtree.Elements(), interaction);
        if (!_drawingFeeds)
            _worldUi.insert(_worldUi.end(), _subtree.Elements().begin(), _subtree.Elements().end());
        SDL_RenderSetClipRect(&_renderer, nullptr);
    }
}

void SceneRenderer::DrawSprite(const SpriteRenderer& sprite, const ScreenRect& window) {
    const Node& node = sprite.GetNode();
    const Vec3 position = node.WorldPosition();
    const Vec3 scale = node.LossyScale();
    const float w = std::fabs(scale.x) * _view.pixelsPerUnit;
    const float h = std::fabs(scale.y) * _view.pixelsPerUnit;
    const Vec2 center = _view.ToScreen({position.x, position.y});
    const float reach = std::max(w, h) + kOutlinePixels;
    if (center.x + reach < 0 || center.y + reach < 0 || center.x - reach > window.w ||
        center.y - reach > window.h || sprite.color.a <= 0)
        return;
    const ScreenRect rect{center.x - w / 2, center.y - h / 2, w, h};
    const bool flipX = (scale.x < 0) != sprite.flipX;
    const bool flipY = (scale.y < 0) != sprite.flipY;
    const double angle = -node.WorldRotationZ();
    DrawOutline(sprite, rect, angle, flipX, flipY);
    const SpriteAtlas::Sprite textures = Lookup(sprite.sprite);
    DrawTexture(textures.base, rect, sprite.color, 1, angle, flipX, flipY);
    if (textures.overlay)
        DrawTexture(textures.overlay, rect, {1, 1, 1, sprite.color.a}, 1, angle, flipX, flipY);
}

// The sprite's silhouette in the outline's ink, grown by the outline's
// width on every side, beneath the sprite.
void SceneRenderer::DrawOutline(const SpriteRenderer& sprite, const ScreenRect& rect, double angle,
                                bool flipX, bool flipY) {
    if (!(sprite.outlineThickness > 0) || !std::isfinite(sprite.outlineThickness) ||
        sprite.sprite.starts_with(kFeedPrefix))
        return;
    const float width = kOutlinePixels / sprite.outlineThickness;
    const Color ink = OutlineInk(sprite);
    if (width < kThinnestOutline || ink.a <= 0)
        return;
    const float grown = std::max(1.0f, std::round(width));
    DrawTexture(_sprites.Silhouette(sprite.sprite),
                {rect.x - grown, rect.y - grown, rect.w + 2 * grown, rect.h + 2 * grown}, ink, 1,
                angle, flipX, flipY);
}

void SceneRenderer::DrawVision(Engine& engine) {
    std::vector<Storage::Light>& lights = _storage->lights;
    std::vector<const Light2D*>& found = _storage->found;
    lights.clear();
    found.clear();
    for (std::size_t i = 0; i < engine.RootCount(); ++i) {
        const Node& root = *engine.Root(i);
        if (!root.GetComponent<Canvas>())
            root.GetComponentsInChildren(found);
    }
    for (const Light2D* light : found) {
        if (light->Enabled())
            lights.push_back({light->radius, lights.size(), light});
    }
    _lightCount = lights.size();
    if (lights.empty())
        return;
    // Each light overwrites the darkness under its polygon: the widest goes
    // last, so the lights of one avatar (one place, several radii) add up to
    // the widest of them.
    std::sort(lights.begin(), lights.end(), [](const Storage::Light& a, const Storage::Light& b) {
        return a.radius != b.radius ? a.radius < b.radius : a.sequence < b.sequence;
    });
    if (!MakeDarkness(_view.window))
        return;
    Vision::CollectOccluders(engine, _occluders);
    if (LightsMoved())
        ShadeDarkness();
    SDL_SetRenderDrawBlendMode(&_renderer, SDL_BLENDMODE_BLEND);
    SDL_RenderCopy(&_renderer, _darkness, nullptr, nullptr);
}

bool SceneRenderer::MakeDarkness(Vec2 window) {
    if (_darkness && _darknessSize == window)
        return true;
    if (_darkness)
        SDL_DestroyTexture(_darkness);
    _darknessDrawn = false;
    _darknessSize = window;
    _darkness =
        SDL_CreateTexture(&_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                          std::max(1, static_cast<int>(std::ceil(window.x * kDarknessScale))),
                          std::max(1, static_cast<int>(std::ceil(window.y * kDarknessScale))));
    if (!_darkness) {
        Log::Error("render", "no darkness layer: ", SDL_GetError());
        return false;
    }
    SDL_SetTextureBlendMode(_darkness, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(_darkness, SDL_ScaleModeLinear);
    return true;
}

// A light's polygon is cast again only when it or the casters moved, the
// layer drawn again only when a polygon or the view changed.
bool SceneRenderer::LightsMoved() {
    const bool castersMoved = _occluders != _litOccluders;
    if (castersMoved)
        _litOccluders.assign(_occluders.begin(), _occluders.end());
    if (_polygons.size() < _lightCount) {
        _polygons.resize(_lightCount);
        _eyes.resize(_lightCount);
    }
    bool moved = castersMoved || !_darknessDrawn || _litLights.size() != _lightCount;
    _litLights.resize(_lightCount);
    for (std::size_t i = 0; i < _lightCount; ++i) {
        const Light2D& light = *_storage->lights[i].light;
        const Vec3 at = light.GetNode().WorldPosition();
        const LitLight now{{at.x, at.y}, light.radius};
        if (!castersMoved && _darknessDrawn && now == _litLights[i])
            continue;
        _litLights[i] = now;
        _eyes[i] = Vision::Polygon(now.origin, now.radius, _occluders, _polygons[i]);
        moved = true;
    }
    const LitView view{_view.center, _view.pixelsPerUnit, _view.window};
    moved = moved || view != _litView;
    _litView = view;
    return moved;
}

// The darkness over the whole view, lifted inside each light's polygon: fully
// lit near the light, fading out towards its radius.
void SceneRenderer::ShadeDarkness() {
    SDL_SetRenderTarget(&_renderer, _darkness);
    SDL_SetRenderDrawBlendMode(&_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(&_renderer, 0, 0, 0, Byte(kDarkness));
    SDL_RenderClear(&_renderer);
    std::vector<SDL_Vertex>& vertices = _storage->vertices;
    std::vector<int>& indices = _storage->indices;
    for (std::size_t l = 0; l < _lightCount; ++l) {
        const std::vector<Vec2>& polygon = _polygons[l];
        if (polygon.size() < 3)
            continue;
        // The polygon fans out from where the light sees from.
        const Vec2 origin = _eyes[l];
        const float radius = _litLights[l].radius;
        vertices.clear();
        indices.clear();
        const auto vertex = [&](Vec2 world, float darkness) {
            const Vec2 s = _view.ToScreen(world) * kDarknessScale;
            vertices.push_back({{s.x, s.y}, {0, 0, 0, Byte(darkness)}, {0, 0}});
        };
        // The centre, then an inner (fully lit) and an outer point per vertex.
        vertex(origin, 0);
        const float lit = radius * kFullyLit;
        for (Vec2 point : polygon) {
            const Vec2 d = point - origin;
            const float distance = std::hypot(d.x, d.y);
            const float k = distance > lit ? lit / distance : 1;
            const float fade = std::clamp((distance - lit) / (radius - lit), 0.0f, 1.0f);
            vertex(origin + d * k, 0);
            vertex(point, kDarkness * fade);
        }
        const int n = static_cast<int>(polygon.size());
        for (int i = 0; i < n; ++i) {
            const int j = (i + 1) % n;
            const int inner = 1 + 2 * i;
            const int outer = inner + 1;
            const int nextInner = 1 + 2 * j;
            const int nextOuter = nextInner + 1;
            indices.insert(indices.end(), {0, inner, nextInner, inner, outer, nextOuter, inner,
                                           nextOuter, nextInner});
        }
        SDL_RenderGeometry(&_renderer, nullptr, vertices.data(), static_cast<int>(vertices.size()),
                           indices.data(), static_cast<int>(indices.size()));
    }
    SDL_SetRenderTarget(&_renderer, nullptr);
    _darknessDrawn = true;
}

void SceneRenderer::DrawUi(const std::vector<UiElement>& elements,
                           const InteractionState& interaction) {
    for (const UiElement& element : elements) {
        if (element.clip.w <= 0 || element.clip.h <= 0)
            continue;
        const SDL_Rect clip{static_cast<int>(std::floor(element.clip.x)),
                            static_cast<int>(std::floor(element.clip.y)),
                            static_cast<int>(std::ceil(element.clip.w)),
                            static_cast<int>(std::ceil(element.clip.h))};
        SDL_RenderSetClipRect(&_renderer, &clip);
        DrawElement(element, interaction);
    }
}

void SceneRenderer::DrawElement(const UiElement& element, const InteractionState& interaction) {
    if (const auto* stick = element.node->GetComponent<VirtualJoystick>();
        stick && stick->touchOnly && !interaction.touched)
        return;
    DrawImage(element, interaction);
    DrawWidgets(element, interaction);
    DrawText(element);
}

void SceneRenderer::DrawImage(const UiElement& element, const InteractionState& interaction) {
    const auto* image = element.node->GetComponent<Image>();
    if (!image || !image->Enabled() || image->color.a <= 0)
        return;
    Color color = image->color;
    if (Disabled(*element.node)) {
        color = Shaded(color, kDisabledShade);
        color.a *= kDisabledAlpha;
    } else if (interaction.Pressed(element.node)) {
        color = Shaded(color, kPressedShade);
    }
    const float fill =
        std::clamp(std::isfinite(image->fillAmount) ? image->fillAmount : 1, 0.0f, 1.0f);
    const ScreenRect& r = element.rect;
    if (image->sprite.empty()) {
        const ScreenRect filled{r.x, r.y, r.w * fill, r.h};
        FillRect(TurnedAbout(filled, element.angle, r.Center()), color, element.angle);
        return;
    }
    const SpriteAtlas::Sprite sprite = Lookup(image->sprite);
    DrawTexture(sprite.base, r, color, fill, element.angle);
    if (sprite.overlay)
        DrawTexture(sprite.overlay, r, {1, 1, 1, color.a}, fill, element.angle);
}

void SceneRenderer::DrawWidgets(const UiElement& element, const InteractionState& interaction) {
    const Node& node = *element.node;
    if (const auto* toggle = node.GetComponent<Toggle>(); toggle && toggle->Enabled())
        DrawToggle(*toggle, element.rect);
    if (const auto* slider = node.GetComponent<Slider>(); slider && slider->Enabled())
        DrawSlider(*slider, element.rect);
    if (const auto* stick = node.GetComponent<VirtualJoystick>(); stick && stick->Enabled())
        DrawJoystick(*stick, element);
    if (const auto* field = node.GetComponent<InputField>(); field && field->Enabled())
        DrawInputField(*field, element, interaction);
}

// A check box at the toggle's left edge, filled while it is on.
void SceneRenderer::DrawToggle(const Toggle& toggle, const ScreenRect& r) {
    const float box = std::min(r.h * 0.6f, r.w);
    const ScreenRect frame{r.x + r.h * 0.2f, r.y + (r.h - box) / 2, box, box};
    SDL_Texture* rounded = _sprites.Get("rounded").base;
    DrawTexture(rounded, frame, kWidgetFace);
    if (toggle.IsOn()) {
        const float inset = box * 0.22f;
        DrawTexture(rounded, {frame.x + inset, frame.y + inset, box - 2 * inset, box - 2 * inset},
                    kWidgetInk);
    }
}

// A track filled up to the value and a round knob on it.
void SceneRenderer::DrawSlider(const Slider& slider, const ScreenRect& r) {
    const Color knobColour =
        slider.interactable ? kWidgetFace : Shaded(kWidgetFace, kDisabledShade);
    if (slider.direction == Slider::Direction::BottomToTop) {
        const float knob = r.w * 0.8f;
        const float bottom = r.y + r.h - knob / 2;
        const float span = std::max(0.0f, r.h - knob);
        const float at = bottom - span * slider.NormalizedValue();
        const float trackW = r.w * 0.25f;
        const float trackX = r.x + (r.w - trackW) / 2;
        FillRect({trackX, bottom - span, trackW, span}, kTrack);
        FillRect({trackX, at, trackW, bottom - at}, kWidgetFace);
        DrawTexture(_sprites.Get("circle").base,
                    {r.x + (r.w - knob) / 2, at - knob / 2, knob, knob}, knobColour);
        return;
    }
    const float knob = r.h * 0.8f;
    const float left = r.x + knob / 2;
    const float span = std::max(0.0f, r.w - knob);
    const float at = left + span * slider.NormalizedValue();
    const float trackH = r.h * 0.25f;
    FillRect({left, r.y + (r.h - trackH) / 2, span, trackH}, kTrack);
    FillRect({left, r.y + (r.h - trackH) / 2, at - left, trackH}, kWidgetFace);
    DrawTexture(_sprites.Get("circle").base, {at - knob / 2, r.y + (r.h - knob) / 2, knob, knob},
                knobColour);
}

// The base ring and the handle where the axes put it.
void SceneRenderer::DrawJoystick(const VirtualJoystick& stick, const UiElement& element) {
    const ScreenRect& r = element.rect;
    DrawTexture(_sprites.Get("ring").base, r, {1, 1, 1, 0.5f});
    const float knob = std::min(r.w, r.h) * 0.42f;
    const Vec2 c = r.Center();
    const float travel = stick.radius * element.unit;
    const Vec2 at{c.x + stick.Horizontal() * travel, c.y - stick.Vertical() * travel};
    DrawTexture(_sprites.Get("circle").base, {at.x - knob / 2, at.y - knob / 2, knob, knob},
                {1, 1, 1, 0.8f});
}

// The entry (or its placeholder) in the style of a Text on the same node,
// its end kept in view, and the caret while focused.
void SceneRenderer::DrawInputField(const InputField& field, const UiElement& element,
                                   const InteractionState& interaction) {
    const ScreenRect& r = element.rect;
    const auto* style = element.node->GetComponent<engine::Text>();
    const float pixels = style ? style->fontSize * element.unit : r.h * 0.5f;
    const Color ink = style ? style->color : kWidgetInk;
    const bool empty = field.Text().empty();
    const ScreenRect inner{r.x + r.h * 0.2f, r.y, r.w - r.h * 0.4f, r.h};
    const ScreenRect visible = element.clip.Intersect(inner);
    const SDL_Rect clip{static_cast<int>(visible.x), static_cast<int>(visible.y),
                        static_cast<int>(visible.w), static_cast<int>(visible.h)};
    SDL_RenderSetClipRect(&_renderer, &clip);
    const std::string_view shown = empty ? field.placeholder : field.Text();
    const TextRenderer::Label* label = _text.Render(
        shown, false, empty ? kPlaceholder : ink, static_cast<int>(pixels), 0, TextAlignment::Left,
        style ? std::span<const std::string>(style->fallbackFonts)
              : std::span<const std::string>{});
    float end = inner.x;
    if (label) {
        const float w = static_cast<float>(label->w);
        const float h = static_cast<float>(label->h);
        const ScreenRect at{std::min(inner.x, inner.x + inner.w - w), inner.y + (inner.h - h) / 2,
                            w, h};
        DrawTexture(label->texture, at, {1, 1, 1, empty ? 0.7f : ink.a});
        if (!empty)
            end = at.x + at.w;
    }
    if (interaction.focused == &field && interaction.caretVisible)
        FillRect({end + 1, inner.y + inner.h * 0.2f, std::max(2.0f, pixels / 12), inner.h * 0.6f},
                 ink);
}

void SceneRenderer::DrawText(const UiElement& element) {
    const auto* text = element.node->GetComponent<engine::Text>();
    if (!text || !text->Enabled() || text->color.a <= 0 || element.node->GetComponent<InputField>())
        return;
    DrawLabel(text->text, text->richText, text->color, text->fontSize * element.unit, element.rect,
              static_cast<int>(text->alignment), true, text->fallbackFonts, element.angle);
}

void SceneRenderer::DrawLabel(std::string_view text, bool rich, Color color, float pixelSize,
                              const ScreenRect& rect, int alignment, bool wrap,
                              std::span<const std::string> fallbacks, float angle) {
    const auto align = static_cast<TextAlignment>(alignment);
    const int wrapWidth = wrap ? std::max(1, static_cast<int>(rect.w)) : 0;
    const TextRenderer::Label* label = _text.Render(
        text, rich, color, static_cast<int>(std::lround(pixelSize)), wrapWidth, align, fallbacks);
    if (!label)
        return;
    const float w = static_cast<float>(label->w);
    const float h = static_cast<float>(label->h);
    const float x = align == TextAlignment::Left     ? rect.x
                    : align == TextAlignment::Center ? rect.x + (rect.w - w) / 2
                                                     : rect.x + rect.w - w;
    const ScreenRect at{x, rect.y + (rect.h - h) / 2, w, h};
    DrawTexture(label->texture, TurnedAbout(at, angle, rect.Center()), {1, 1, 1, color.a}, 1,
                angle);
}

void SceneRenderer::DrawTexture(SDL_Texture* texture, const ScreenRect& rect, Color color,
                                float fill, double angle, bool flipX, bool flipY) {
    if (!texture || fill <= 0)
        return;
    SDL_SetTextureColorMod(texture, Byte(color.r), Byte(color.g), Byte(color.b));
    SDL_SetTextureAlphaMod(texture, Byte(color.a));
    int tw = 0;
    int th = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
    const SDL_Rect source{0, 0, std::max(1, static_cast<int>(std::lround(tw * fill))), th};
    const SDL_FRect target{rect.x, rect.y, rect.w * fill, rect.h};
    const int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
    // A partly filled picture turns about the whole picture's centre.
    const SDL_FPoint center{rect.w / 2, rect.h / 2};
    SDL_RenderCopyExF(&_renderer, texture, &source, &target, angle, &center,
                      static_cast<SDL_RendererFlip>(flip));
}

void SceneRenderer::FillRect(const ScreenRect& rect, Color color, float angle) {
    if (rect.w <= 0 || rect.h <= 0 || color.a <= 0)
        return;
    SDL_SetRenderDrawBlendMode(&_renderer, SDL_BLENDMODE_BLEND);
    if (angle == 0) {
        SDL_SetRenderDrawColor(&_renderer, Byte(color.r), Byte(color.g), Byte(color.b),
                               Byte(color.a));
        const SDL_FRect r = ToSdl(rect);
        SDL_RenderFillRectF(&_renderer, &r);
        return;
    }
    // Turned: two triangles through the turned corners.
    const float c = std::cos(angle * kRadians);
    const float s = std::sin(angle * kRadians);
    const Vec2 center = rect.Center();
    const SDL_Color ink{Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a)};
    std::array<SDL_Vertex, 4> corners{};
    const std::array<Vec2, 4> offsets = {Vec2{-1, -1}, Vec2{1, -1}, Vec2{1, 1}, Vec2{-1, 1}};
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const Vec2 d{offsets[i].x * rect.w / 2, offsets[i].y * rect.h / 2};
        corners[i] = {{center.x + c * d.x - s * d.y, center.y + s * d.x + c * d.y}, ink, {0, 0}};
    }
    constexpr std::array<int, 6> kTriangles = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(&_renderer, nullptr, corners.data(), static_cast<int>(corners.size()),
                       kTriangles.data(), static_cast<int>(kTriangles.size()));
}

}  // namespace vexor::engine::sdl
