// Frames of a match-sized scene in a 1280 x 720 window: 2,000 sprites on
// screen (avatars, props, floor tiles, and walls inside the light that cast
// shadows), 200 UI elements (images and labels) and one vision light,
// against the same window with the light alone and with nothing at all.
// Each iteration is one engine frame, drawn and presented; the scene's
// frames must not touch the heap once warm.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "TestDisplay.h"
#include "common/Log.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Light2D.h"
#include "engine/scene/Node.h"
#include "engine/scene/ShadowCaster.h"
#include "engine/scene/SpriteRenderer.h"
#include "engine/sdl/Vision.h"
#include "engine/sdl/Window.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "goals/Goal.h"

std::uint64_t AllocationCount();

namespace {

using namespace vexor::engine;
using vexor::Vec2;
using vexor::engine::sdl::Window;

constexpr int kSprites = 2000;
constexpr int kWalls = 200;  // of the sprites, the ones casting shadows
constexpr int kUiElements = 200;
constexpr int kWarmFrames = 5;
// The window at the camera's size 7 shows about 24.9 x 14 units: the
// sprites fill it, the walls sit in a block inside the light's radius.
constexpr int kColumns = 45;
constexpr int kRows = 40;
constexpr Vec2 kCell{24.0f / kColumns, 13.6f / kRows};
constexpr int kWallColumns = 20;
constexpr Vec2 kWallCell{0.45f, 0.8f};

struct Scene {
    bool sprites = true;
    bool ui = true;
    bool light = true;
    // "software", or empty for the driver SDL picks (OpenGL on llvmpipe
    // under Xvfb).
    const char* driver = "software";
};

void Build(Engine& engine, const Scene& scene) {
    Node* camera = engine.CreateNode("Main Camera");
    camera->AddComponent<Camera>()->orthographicSize = 7;
    if (scene.light) {
        Node* light = camera->CreateChild("Light");
        light->AddComponent<Light2D>()->radius = 6;
    }
    if (scene.sprites) {
        static const char* kKinds[] = {"avatar", "square", "task", "vent", "circle"};
        Node* map = engine.CreateNode("Map");
        for (int i = 0; i < kSprites; ++i) {
            Node* node = map->CreateChild("Sprite" + std::to_string(i));
            const bool wall = i < kWalls;
            const int n = wall ? i : i - kWalls;
            const int columns = wall ? kWallColumns : kColumns;
            const Vec2 cell = wall ? kWallCell : kCell;
            const float x = (static_cast<float>(n % columns) - (columns - 1) / 2.0f) * cell.x;
            const float y = (static_cast<float>(n / columns) -
                             (wall ? kWalls / kWallColumns - 1 : kRows - 1) / 2.0f) *
                            cell.y;
            node->SetLocalPosition({x, y, 0});
            auto* sprite = node->AddComponent<SpriteRenderer>();
            sprite->sortingOrder = -static_cast<int>(y * 10);
            sprite->color = {0.3f + 0.7f * static_cast<float>(i % 7) / 7, 0.5f, 0.8f, 1};
            if (wall) {
                node->SetLocalScale({0.3f, 0.15f, 1});
                sprite->sprite = "wall";
                node->AddComponent<ShadowCaster>()->shape = {
                    {-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
            } else {
                node->SetLocalScale({0.45f, 0.32f, 1});
                sprite->sprite = kKinds[i % 5];
            }
        }
    }
    if (scene.ui) {
        Node* hud = engine.CreateNode("Hud");
        hud->AddComponent<Canvas>();
        for (int i = 0; i < kUiElements; ++i) {
            Node* node = hud->CreateChild("Element" + std::to_string(i));
            node->Rect().anchoredPosition = {static_cast<float>(i % 20) * 60 - 570,
                                             static_cast<float>(i / 20) * 60 - 270};
            node->Rect().sizeDelta = {56, 56};
            if (i % 4 == 0) {
                auto* label = node->AddComponent<Text>();
                label->text = "<color=#FF3334>" + std::to_string(i) + "</color> s";
                label->fontSize = 18;
            } else {
                auto* image = node->AddComponent<Image>();
                image->sprite = i % 2 ? "rounded" : "";
                image->color = {1, 0.73f, 0, 0.8f};
                image->fillAmount = static_cast<float>(i % 10) / 10 + 0.1f;
            }
        }
    }
}

void RunFrames(benchmark::State& state, const Scene& scene) {
    if (!vexor::engine::sdl::test::EnsureDisplay()) {
        state.SkipWithError("no display and no Xvfb");
        return;
    }
    vexor::Log::SetMinLevel(vexor::LogLevel::Warning);
    sdl::WindowOptions options;
    options.renderDriver = scene.driver;
    // The window only sets the hint for a named driver: an earlier case's
    // "software" would otherwise stay.
    if (options.renderDriver.empty())
        SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    auto window = Window::Open(options);
    if (!window) {
        state.SkipWithError(window.error().c_str());
        return;
    }
    TestApplication app;
    Build(app.GetEngine(), scene);
    Window& w = *window.value();
    const auto frame = [&] {
        w.PumpEvents(app.GetEngine());
        app.Step();
        w.Render(app.GetEngine());
    };
    for (int n = 0; n < kWarmFrames; ++n)
        frame();
    const std::uint64_t allocations = AllocationCount();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        frame();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    const double perFrame = static_cast<double>(AllocationCount() - allocations) /
                            static_cast<double>(state.iterations());
    state.counters["fps"] = static_cast<double>(state.iterations()) / wall.count();
    const double msPerFrame = wall.count() * 1000 / static_cast<double>(state.iterations());
    // A match-sized scene fits the game's 60 Hz frame.
    if (scene.sprites && scene.ui && scene.light) {
        vexor::bench::AtMost(state, "ms_per_frame", msPerFrame, 1000.0 / 60);
        vexor::bench::AtMost(state, "allocations_per_frame", perFrame, 0);
    } else {
        state.counters["ms_per_frame"] = msPerFrame;
        state.counters["allocations_per_frame"] = perFrame;
    }
    state.counters["vision_vertices"] =
        w.Renderer().VisionPolygons().empty()
            ? 0
            : static_cast<double>(w.Renderer().VisionPolygons().front().size());
    app.GetEngine().DestroyAllNodes();
}

void BM_FrameEmpty(benchmark::State& state) {
    RunFrames(state, {false, false, false});
}
void BM_FrameLightOnly(benchmark::State& state) {
    RunFrames(state, {false, false, true});
}
void BM_FrameSpritesAndUi(benchmark::State& state) {
    RunFrames(state, {true, true, false});
}
void BM_FrameFullScene(benchmark::State& state) {
    RunFrames(state, {true, true, true});
}
void BM_FrameFullSceneDefaultDriver(benchmark::State& state) {
    RunFrames(state, {true, true, true, ""});
}

// The vision polygon alone: one light among a block of 200 wall boxes, all
// in its reach, as the frame's.
void BM_VisionPolygon(benchmark::State& state) {
    std::vector<sdl::Occluder> walls;
    for (int i = 0; i < kWalls; ++i) {
        const float x =
            (static_cast<float>(i % kWallColumns) - (kWallColumns - 1) / 2.0f) * kWallCell.x;
        const float y =
            (static_cast<float>(i / kWallColumns) - (kWalls / kWallColumns - 1) / 2.0f) *
            kWallCell.y;
        walls.push_back({{x - 0.15f, y - 0.075f}, {x + 0.15f, y - 0.075f}});
        walls.push_back({{x + 0.15f, y - 0.075f}, {x + 0.15f, y + 0.075f}});
        walls.push_back({{x + 0.15f, y + 0.075f}, {x - 0.15f, y + 0.075f}});
        walls.push_back({{x - 0.15f, y + 0.075f}, {x - 0.15f, y - 0.075f}});
    }
    std::vector<vexor::Vec2> polygon;
    for (auto _ : state) {
        sdl::Vision::Polygon({0.1f, 0.2f}, 6, walls, polygon);
        benchmark::DoNotOptimize(polygon.data());
    }
    state.counters["vertices"] = static_cast<double>(polygon.size());
}

BENCHMARK(BM_FrameEmpty)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameLightOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameSpritesAndUi)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameFullScene)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameFullSceneDefaultDriver)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VisionPolygon)->Unit(benchmark::kMicrosecond);

}  // namespace
