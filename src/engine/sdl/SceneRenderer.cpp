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
#include "engine/sdl/TargetScope.h"
#include "engine/sdl/Texels.h"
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

// Pictures this many pixels or more are worth filling their middle; their
// textures are searched for one up to this many texels.
constexpr float kMinCoredPixels = 64 * 64;
// Translucent fills from this size are blended on the window's surface.
constexpr float kDirectBlendPixels = 64 * 64;
constexpr int kMaxCoreTexels = 512 * 512;

}  // namespace

struct SceneRenderer::WorldItem {
    int order;
    std::size_t sequence;
    SpriteRenderer* sprite;
    Canvas* canvas;
};

// A texture copy: the texels, where they go, and the turn's centre
// (relative to the target).
struct SceneRenderer::Copy {
    SDL_Rect source;
    SDL_FRect target;
    SDL_FPoint center;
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
    std::vector<DarknessLayer::Light> lit;
};

SceneRenderer::SceneRenderer(SDL_Renderer& renderer, std::filesystem::path images, UiScale scale)
    : _renderer(renderer),
      _sprites(renderer, std::move(images)),
      _pictures(renderer),
      _surface(renderer),
      _solid(_sprites.Get("square").base),
      _text(renderer, TextRenderer::FindFaces()),
      _scale(scale),
      _darkness(renderer),
      _storage(std::make_unique<Storage>()) {}

SceneRenderer::~SceneRenderer() {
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
    _pictures.NextFrame();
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
    if (flipX || flipY || !DrawCored(sprite.sprite, textures.base, rect, sprite.color, angle))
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
    // Each light overwrites the darkness under its polygon: the widest goes
    // last, so the lights of one avatar (one place, several radii) add up to
    // the widest of them.
    std::sort(lights.begin(), lights.end(), [](const Storage::Light& a, const Storage::Light& b) {
        return a.radius != b.radius ? a.radius < b.radius : a.sequence < b.sequence;
    });
    std::vector<DarknessLayer::Light>& lit = _storage->lit;
    lit.clear();
    for (const Storage::Light& light : lights) {
        const Vec3 at = light.light->GetNode().WorldPosition();
        lit.push_back({{at.x, at.y}, light.radius});
    }
    if (!lit.empty())
        Vision::CollectOccluders(engine, _occluders);
    _darkness.Draw(_view, lit, _occluders);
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
    if (fill < 1 || !DrawCored(image->sprite, sprite.base, r, color, element.angle))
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
    if (!texture || fill <= 0 || Byte(color.a) == 0)
        return;
    if (texture == _solid && FillSolid(rect, color, fill, angle))
        return;
    // A half turn of the whole picture mirrors it both ways, which SDL's
    // software renderer draws without turning it through scratch surfaces.
    if (fill >= 1 && std::fabs(std::remainder(angle, 360.0)) == 180) {
        angle = 0;
        flipX = !flipX;
        flipY = !flipY;
    }
    int tw = 0;
    int th = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
    const float part = std::min(fill, 1.0f);
    const int sourceWidth = std::max(1, static_cast<int>(std::lround(tw * part)));
    // Any NaN fails the size test too.
    if (angle == 0 && rect.w * rect.h <= PictureCache::kMaxTexels && rect.w >= 1 && rect.h >= 1) {
        // The software renderer places a copy at whole texels, cut towards 0.
        const int w = static_cast<int>(rect.w * part);
        if (SDL_Texture* baked = _pictures.Get(texture, sourceWidth, w, static_cast<int>(rect.h),
                                               color, flipX, flipY)) {
            SDL_SetTextureAlphaMod(baked, Byte(color.a));
            const SDL_FRect at{rect.x, rect.y, static_cast<float>(w), std::trunc(rect.h)};
            SDL_RenderCopyF(&_renderer, baked, nullptr, &at);
            return;
        }
    }
    SDL_SetTextureColorMod(texture, Byte(color.r), Byte(color.g), Byte(color.b));
    SDL_SetTextureAlphaMod(texture, Byte(color.a));
    Copy copy{{0, 0, sourceWidth, th},
              {rect.x, rect.y, rect.w * fill, rect.h},
              // A partly filled picture turns about the whole picture's centre.
              {rect.w / 2, rect.h / 2}};
    if (!ClipToView(copy, angle, flipX, flipY))
        return;
    const int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
    SDL_RenderCopyExF(&_renderer, texture, &copy.source, &copy.target, angle, &copy.center,
                      static_cast<SDL_RendererFlip>(flip));
}

// The largest block of one opaque colour around the texture's middle, in
// texels; empty when it covers less than a quarter of the texture.
SceneRenderer::Core SceneRenderer::FindCore(SDL_Texture* texture) {
    int w = 0;
    int h = 0;
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    if (!texture || SDL_QueryTexture(texture, nullptr, nullptr, &w, &h) != 0 || w < 4 || h < 4 ||
        w * h > kMaxCoreTexels || SDL_GetTextureBlendMode(texture, &blend) != 0)
        return {};
    // Copied as it is into a scratch target, where it can be read back.
    SDL_Texture* scratch =
        SDL_CreateTexture(&_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!scratch)
        return {};
    std::vector<std::uint32_t> texels(static_cast<std::size_t>(w * h));
    bool read = false;
    {
        const TargetScope scope(_renderer, scratch);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
        read = scope.Switched() && SDL_RenderCopy(&_renderer, texture, nullptr, nullptr) == 0 &&
               SDL_RenderReadPixels(&_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, texels.data(),
                                    w * 4) == 0;
        SDL_SetTextureBlendMode(texture, blend);
    }
    SDL_DestroyTexture(scratch);
    const std::uint32_t middle = texels[static_cast<std::size_t>(h / 2 * w + w / 2)];
    if (!read || middle >> 24 != 0xFF)
        return {};
    // Each row's run of the middle's colour through the middle column,
    // grown row by row up and down while the block gains.
    const auto run = [&](int y) {
        const std::uint32_t* row = &texels[static_cast<std::size_t>(y * w)];
        int left = w / 2;
        int right = w / 2;
        while (left > 0 && row[left - 1] == middle)
            --left;
        while (right < w && row[right] == middle)
            ++right;
        return std::pair{left, right};
    };
    Core best;
    auto [left, right] = run(h / 2);
    for (int top = h / 2, bottom = h / 2 + 1;;) {
        if ((right - left) * (bottom - top) > best.w * best.h)
            best = {left,
                    top,
                    right - left,
                    bottom - top,
                    static_cast<std::uint8_t>(middle >> 16),
                    static_cast<std::uint8_t>(middle >> 8),
                    static_cast<std::uint8_t>(middle)};
        // The side whose next row keeps more of the block.
        const auto up = top > 0 ? run(top - 1) : std::pair{0, 0};
        const auto down = bottom < h ? run(bottom) : std::pair{0, 0};
        const int upWidth = std::min(right, up.second) - std::max(left, up.first);
        const int downWidth = std::min(right, down.second) - std::max(left, down.first);
        if (upWidth <= 0 && downWidth <= 0)
            break;
        const bool upwards = upWidth >= downWidth;
        const auto next = upwards ? up : down;
        if (upwards)
            --top;
        else
            ++bottom;
        left = std::max(left, next.first);
        right = std::min(right, next.second);
    }
    return best.w * best.h * 4 < w * h ? Core{} : best;
}

// A large unturned picture whose middle is one opaque colour: the middle is
// filled and only the rim around it stretched, the stretched blend being
// the software renderer's dearest copy. False when it does not apply.
bool SceneRenderer::DrawCored(std::string_view id, SDL_Texture* texture, const ScreenRect& rect,
                              Color color, double angle) {
    if (!texture || texture == _solid || std::remainder(angle, 360.0) != 0 ||
        !(rect.w * rect.h >= kMinCoredPixels) || rect.x < 0 || rect.y < 0 ||
        rect.x + rect.w > _view.window.x || rect.y + rect.h > _view.window.y || Byte(color.a) == 0)
        return false;
    auto it = _cores.find(id);
    if (it == _cores.end())
        it = _cores.emplace(std::string(id), FindCore(texture)).first;
    const Core& c = it->second;
    if (c.w <= 0)
        return false;
    int tw = 0;
    int th = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
    // Whole pixels where texel columns and rows begin, shared by the parts.
    const auto x = [&](int texel) {
        return std::round(rect.x + rect.w * static_cast<float>(texel) / static_cast<float>(tw));
    };
    const auto y = [&](int texel) {
        return std::round(rect.y + rect.h * static_cast<float>(texel) / static_cast<float>(th));
    };
    const float xs[] = {x(0), x(c.x), x(c.x + c.w), x(tw)};
    const float ys[] = {y(0), y(c.y), y(c.y + c.h), y(th)};
    SDL_SetTextureColorMod(texture, Byte(color.r), Byte(color.g), Byte(color.b));
    SDL_SetTextureAlphaMod(texture, Byte(color.a));
    const auto part = [&](SDL_Rect source, int column, int row, int columns) {
        const SDL_FRect target{xs[column], ys[row], xs[column + columns] - xs[column],
                               ys[row + 1] - ys[row]};
        if (source.w > 0 && source.h > 0 && target.w > 0 && target.h > 0)
            SDL_RenderCopyF(&_renderer, texture, &source, &target);
    };
    part({0, 0, tw, c.y}, 0, 0, 3);
    part({0, c.y, c.x, c.h}, 0, 1, 1);
    part({c.x + c.w, c.y, tw - c.x - c.w, c.h}, 2, 1, 1);
    part({0, c.y + c.h, tw, th - c.y - c.h}, 0, 2, 3);
    const auto tint = [](Uint8 texel, float k) { return static_cast<float>(texel) / 255 * k; };
    FillRect({xs[1], ys[1], xs[2] - xs[1], ys[2] - ys[1]},
             {tint(c.r, color.r), tint(c.g, color.g), tint(c.b, color.b), color.a});
    return true;
}

// SDL's software renderer stretches (and turns) the whole picture through
// scratch surfaces before it clips: a long wall mostly outside the view
// costs its full length. Cut to the texels that can show, a picture keeps
// where each texel lands. False when none can.
bool SceneRenderer::ClipToView(Copy& copy, double angle, bool flipX, bool flipY) const {
    const SDL_FRect& t = copy.target;
    const double radians = angle * kRadians;
    const float c = static_cast<float>(std::cos(radians));
    const float s = static_cast<float>(std::sin(radians));
    // The view's corners in the picture's own frame, unturned about its centre.
    const Vec2 pivot{t.x + copy.center.x, t.y + copy.center.y};
    Vec2 low{INFINITY, INFINITY};
    Vec2 high{-INFINITY, -INFINITY};
    for (const Vec2 corner :
         {Vec2{0, 0}, Vec2{_view.window.x, 0}, Vec2{0, _view.window.y}, _view.window}) {
        const Vec2 d = corner - pivot;
        const Vec2 local{copy.center.x + c * d.x + s * d.y, copy.center.y - s * d.x + c * d.y};
        low = {std::min(low.x, local.x), std::min(low.y, local.y)};
        high = {std::max(high.x, local.x), std::max(high.y, local.y)};
    }
    if (low.x <= 0 && low.y <= 0 && high.x >= t.w && high.y >= t.h)
        return true;  // all of it can show
    if (high.x <= 0 || high.y <= 0 || low.x >= t.w || low.y >= t.h || t.w <= 0 || t.h <= 0)
        return false;
    const float texelW = t.w / static_cast<float>(copy.source.w);
    const float texelH = t.h / static_cast<float>(copy.source.h);
    const int first = Texel(std::floor(low.x / texelW), copy.source.w);
    const int last = Texel(std::ceil(high.x / texelW), copy.source.w);
    const int top = Texel(std::floor(low.y / texelH), copy.source.h);
    const int bottom = Texel(std::ceil(high.y / texelH), copy.source.h);
    if (last <= first || bottom <= top)
        return false;
    // Mirrored, the texels on the left of the frame come from the right.
    const int x = flipX ? copy.source.x + copy.source.w - last : copy.source.x + first;
    const int y = flipY ? copy.source.y + copy.source.h - bottom : copy.source.y + top;
    copy.source = {x, y, last - first, bottom - top};
    const Vec2 offset{static_cast<float>(first) * texelW, static_cast<float>(top) * texelH};
    copy.target = {t.x + offset.x, t.y + offset.y, static_cast<float>(last - first) * texelW,
                   static_cast<float>(bottom - top) * texelH};
    copy.center = {copy.center.x - offset.x, copy.center.y - offset.y};
    return true;
}

// The plain square in quarter turns: a fill of the rect it covers.
bool SceneRenderer::FillSolid(const ScreenRect& rect, Color color, float fill, double angle) {
    const double turns = angle / 90;
    if (turns != std::round(turns) || (fill < 1 && angle != 0))
        return false;
    if (std::fmod(std::fabs(turns), 2.0) == 0) {
        FillRect({rect.x, rect.y, rect.w * fill, rect.h}, color);
        return true;
    }
    const Vec2 c = rect.Center();
    FillRect({c.x - rect.h / 2, c.y - rect.w / 2, rect.h, rect.w}, color);
    return true;
}

void SceneRenderer::FillRect(const ScreenRect& rect, Color color, float angle) {
    const Uint8 alpha = Byte(color.a);
    if (rect.w <= 0 || rect.h <= 0 || alpha == 0)
        return;
    // Opaque, blending would only copy the colour, at a cost per pixel.
    SDL_SetRenderDrawBlendMode(&_renderer, alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    if (angle == 0) {
        const WindowSurface::Ink ink{Byte(color.r), Byte(color.g), Byte(color.b), alpha};
        if (alpha != 255 && rect.w * rect.h >= kDirectBlendPixels) {
            // Whole pixels, cut towards 0, as the software renderer takes them.
            const SDL_Rect whole{static_cast<int>(rect.x), static_cast<int>(rect.y),
                                 std::max(1, static_cast<int>(rect.w)),
                                 std::max(1, static_cast<int>(rect.h))};
            if (_surface.BlendFill({&whole, 1}, ink))
                return;
        }
        SDL_SetRenderDrawColor(&_renderer, ink.r, ink.g, ink.b, ink.a);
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
