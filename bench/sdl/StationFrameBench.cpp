// Frames of the game scene in a 1280 x 720 window: the station built from
// the shipped map with the window's HUD, ten avatars around the local one
// with their lights and a task panel open, against a plain SDL loop drawing as many textured quads
// (the sprites, images and labels the scene's frame has on screen, at their very rectangles) with
// nothing else. Both run in one loop, a frame of each per iteration, so load on the machine hits
// both alike; the ratio of their frame times is the renderer's overhead (node walk, sorting,
// vision, layout, text). Once warm, the scene's frames must not touch the heap. A third case
// has the local player walk, as in play: its light and the camera move, so the darkness is
// drawn again every frame.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestDisplay.h"
#include "app/MatchScreens.h"
#include "app/StationScene.h"
#include "common/Log.h"
#include "content/StationContent.h"
#include "core/EventManager.h"
#include "core/UpdateManager.h"
#include "engine/platform/PlatformHeadless.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Node.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SpriteRenderer.h"
#include "engine/sdl/Window.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiLayout.h"
#include "goals/Goal.h"
#include "hud/PopupManager.h"
#include "hud/PopupPrefabs.h"
#include "match/AvatarPrefab.h"
#include "match/GameplayManager.h"
#include "match/MatchSession.h"
#include "match/PlayerController.h"
#include "match/World.h"
#include "protocol/GameMessageSink.h"
#include "protocol/PacketHelper.h"
#include "support/OfflineSession.h"
#include "tasks/FixThePipesTask.h"

std::uint64_t AllocationCount();

namespace vexor {
namespace {

using engine::sdl::Window;
using Clock = std::chrono::steady_clock;

constexpr int kAvatars = 10;
constexpr float kVision = 8;
// A second of frames first: the panel has opened and each picture on screen
// has been drawn once (the first draw of a picture finds its plain middle).
constexpr int kWarmFrames = 60;

struct Session final : vexor::testing::OfflineSession {
    Session() { room = "BENCH1"; }
};

struct Quiet final : protocol::GameMessageSink {
    void Send(protocol::GameUDPEndpoints, std::span<const std::uint8_t>, bool) override {}
};

// The screen rectangles of what the last frame drew: world sprites inside
// the window (as the renderer culls them), the images and labels of the
// world canvases (names over the avatars), the darkness layer and the
// screen's UI.
std::vector<SDL_FRect> DrawnQuads(engine::Engine& engine, const engine::sdl::SceneRenderer& r) {
    std::vector<SDL_FRect> quads;
    const engine::sdl::WorldView& view = r.View();
    for (std::size_t i = 0; i < engine.RootCount(); ++i) {
        engine::Node& root = *engine.Root(i);
        if (root.GetComponent<engine::Canvas>())
            continue;
        for (auto* sprite : root.GetComponentsInChildren<engine::SpriteRenderer>()) {
            if (!sprite->Enabled() || sprite->sprite.empty() || sprite->color.a <= 0)
                continue;
            const engine::Node& node = sprite->GetNode();
            const Vec3 at = node.WorldPosition();
            const Vec3 scale = node.LossyScale();
            const float w = std::fabs(scale.x) * view.pixelsPerUnit;
            const float h = std::fabs(scale.y) * view.pixelsPerUnit;
            const Vec2 c = view.ToScreen({at.x, at.y});
            const float reach = std::max(w, h);
            if (c.x + reach < 0 || c.y + reach < 0 || c.x - reach > view.window.x ||
                c.y - reach > view.window.y)
                continue;
            quads.push_back({c.x - w / 2, c.y - h / 2, w, h});
        }
    }
    const auto drawn = [&quads](const std::vector<engine::UiElement>& elements) {
        for (const engine::UiElement& element : elements) {
            if (element.node->GetComponent<engine::Image>() ||
                element.node->GetComponent<engine::Text>())
                quads.push_back({element.rect.x, element.rect.y, element.rect.w, element.rect.h});
        }
    };
    // The names and numbers over the avatars, laid out as the renderer does.
    const engine::ScreenRect window{0, 0, view.window.x, view.window.y};
    for (engine::Canvas* canvas : engine::WorldCanvases(engine)) {
        engine::Node& node = canvas->GetNode();
        const Vec3 at = node.WorldPosition();
        const Vec3 scale = node.LossyScale();
        const Vec2 unit{std::fabs(scale.x) * view.pixelsPerUnit,
                        std::fabs(scale.y) * view.pixelsPerUnit};
        const Vec2 c = view.ToScreen({at.x, at.y});
        const Vec2 size{node.Rect().sizeDelta.x * unit.x, node.Rect().sizeDelta.y * unit.y};
        drawn(engine::UiLayout::Subtree(node, {c.x - size.x / 2, c.y - size.y / 2, size.x, size.y},
                                        unit, window));
    }
    // The darkness outside the lights: one window-sized quad over the world.
    if (!r.VisionPolygons().empty())
        quads.push_back({0, 0, view.window.x, view.window.y});
    drawn(r.Layout().Elements());
    return quads;
}

// One frame of the plain loop: clear, the quads with one blended texture
// tinted per quad, present.
void PlainFrame(SDL_Renderer& renderer, SDL_Texture& texture, const std::vector<SDL_FRect>& quads) {
    SDL_SetRenderDrawColor(&renderer, 0, 0, 0, 255);
    SDL_RenderClear(&renderer);
    std::uint8_t tint = 0;
    for (const SDL_FRect& quad : quads) {
        SDL_SetTextureColorMod(&texture, 255, tint, 128);
        tint = static_cast<std::uint8_t>(tint + 37);
        SDL_RenderCopyExF(&renderer, &texture, nullptr, &quad, 0, nullptr, SDL_FLIP_NONE);
    }
    SDL_RenderPresent(&renderer);
}

SDL_Texture* QuadTexture(SDL_Renderer& renderer) {
    constexpr int kSide = 64;
    SDL_Texture* texture = SDL_CreateTexture(&renderer, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STATIC, kSide, kSide);
    if (!texture)
        return nullptr;
    std::vector<std::uint32_t> pixels(kSide * kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const int dx = x - kSide / 2;
            const int dy = y - kSide / 2;
            const bool inside = dx * dx + dy * dy < kSide * kSide / 4;
            pixels[static_cast<std::size_t>(y * kSide + x)] = inside ? 0xFFFFFFFFu : 0x00FFFFFFu;
        }
    }
    SDL_UpdateTexture(texture, nullptr, pixels.data(), kSide * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}

// The scene as the client builds it, ten players joined, the local one lit.
class StationBench {
  public:
    bool Build(engine::TestApplication& app, std::string& why) {
        engine::Settings::SetCurrent(std::make_unique<engine::Settings>());
        engine::PlatformServices::SetCurrent(std::make_unique<engine::PlatformHeadless>());
        core::EventManager::Make();
        core::UpdateManager::Make();
        protocol::PacketHelper::SetSink(&_quiet);
        match::MatchSession::SetCurrent(std::make_unique<Session>());
        const auto root = content::FindDataRoot();
        if (!root) {
            why = "no data folder";
            return false;
        }
        auto loaded =
            content::StationMap::Load(*root / content::kConfigsFolder / content::kStationMapFile);
        auto clips = match::AvatarPrefab::LoadClips(*root);
        if (!loaded || !clips) {
            why = "no station map or avatar clips";
            return false;
        }
        _map = std::move(loaded.value());
        match::AvatarPrefab::Register(app.App(), _map.avatar, std::move(clips.value()));
        hud::RegisterPopupPrefabs(app.GetResources());
        app::MatchScreens::RegisterPrefabs(app.App());
        hud::CreatePopupLayer(app.GetEngine());
        hud::PopupManager::Make();
        match::World& world =
            app::StationScene::Build(app.App(), _map, app::MatchScreens::Kind::Window);
        auto* gm = match::GameplayManager::Make();
        gm->GameSettings.MaxPlayers = kAvatars;
        gm->GameSettings.CrewVisionRadius = kVision;
        app.Step();
        for (int n = 1; n <= kAvatars; ++n) {
            gm->AddPlayer(static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n - 1), 0, 0,
                          false, n == 1 ? "Me" : "Player" + std::to_string(n));
        }
        // All in sight of the local player: a ring around it in the armory.
        for (int n = 1; n <= kAvatars; ++n) {
            const float a = static_cast<float>(n) * 0.628f;
            const Vec2 at =
                n == 1 ? kCentre : Vec2{kCentre.x + 3 * std::cos(a), kCentre.y + 2 * std::sin(a)};
            if (auto* avatar = world.GetPlayerController(n))
                avatar->GetNode().SetWorldPosition({at.x, at.y, 0});
        }
        if (auto* local = world.GetPlayerController(1))
            _local = &local->GetNode();
        return OpenPanel(app, why);
    }
    // The walk goes round a figure of eight, one lap in this many frames.
    static constexpr float kStride = 0.05f;
    static constexpr int kLapFrames = static_cast<int>(2 * 3.14159265f / kStride) + 1;
    // The local player a step further along the walk around where it
    // stood: its light and the camera move, so the darkness is cast again.
    void Walk(int frame) {
        if (!_local)
            return;
        const float a = static_cast<float>(frame) * kStride;
        _local->SetWorldPosition({kCentre.x + std::sin(a), kCentre.y + 0.5f * std::sin(2 * a), 0});
    }
    ~StationBench() {
        protocol::PacketHelper::SetSink(nullptr);
        match::MatchSession::SetCurrent(nullptr);
        engine::PlatformServices::SetCurrent(nullptr);
    }

  private:
    // The pipes panel over the station, as a player doing a task sees it.
    static bool OpenPanel(engine::TestApplication& app, std::string& why) {
        engine::Node* overlay = app.GetEngine().CreateNode("BenchTaskOverlay");
        overlay->AddComponent<engine::Canvas>()->sortingOrder = 10;
        auto panel = app.GetResources().Instantiate(tasks::FixThePipesTask::kPanelFile, overlay);
        auto* pipes = panel.ok() ? panel.value()->GetComponent<tasks::FixThePipesTask>() : nullptr;
        if (!pipes) {
            why = "no task panel";
            return false;
        }
        pipes->Show();
        return true;
    }

    static constexpr Vec2 kCentre{-27, 2};
    Quiet _quiet;
    content::StationMap _map;
    engine::Node* _local = nullptr;
};

void SceneVsPlainQuads(benchmark::State& state, const char* driver, bool walking = false) {
    if (!engine::sdl::test::EnsureDisplay()) {
        state.SkipWithError("no display and no Xvfb");
        return;
    }
    Log::SetMinLevel(LogLevel::Warning);
    engine::sdl::WindowOptions options;
    options.renderDriver = driver;
    // The window only sets the hint for a named driver: the software case
    // before would otherwise stay.
    if (options.renderDriver.empty())
        SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    auto opened = Window::Open(options);
    if (!opened) {
        state.SkipWithError(opened.error().c_str());
        return;
    }
    Window& window = *opened.value();
    {
        engine::TestApplication app;
        StationBench scene;
        std::string why;
        if (!scene.Build(app, why)) {
            state.SkipWithError(why.c_str());
            return;
        }
        const auto frame = [&] {
            window.PumpEvents(app.GetEngine());
            app.Step();
            window.Render(app.GetEngine());
        };
        for (int n = 0; n < kWarmFrames; ++n)
            frame();
        // A lap of the walk first: the lists a frame keeps have then grown
        // to what any place on it needs, as in a match after its first
        // moments.
        int step = 0;
        while (walking && step < StationBench::kLapFrames) {
            scene.Walk(++step);
            frame();
        }
        const std::vector<SDL_FRect> quads = DrawnQuads(app.GetEngine(), window.Renderer());
        SDL_Renderer* renderer = SDL_GetRenderer(window.Handle());
        SDL_Texture* texture = renderer ? QuadTexture(*renderer) : nullptr;
        if (!texture) {
            state.SkipWithError("no renderer or texture for the plain loop");
            return;
        }
        const std::uint64_t allocations = AllocationCount();
        std::uint64_t plainAllocations = 0;
        Clock::duration sceneTime{};
        Clock::duration plainTime{};
        Clock::duration drawTime{};
        for (auto _ : state) {
            const auto t0 = Clock::now();
            if (walking)
                scene.Walk(++step);
            window.PumpEvents(app.GetEngine());
            app.Step();
            const auto drawn = Clock::now();
            window.Render(app.GetEngine());
            const auto t1 = Clock::now();
            drawTime += t1 - drawn;
            const std::uint64_t beforePlain = AllocationCount();
            PlainFrame(*renderer, *texture, quads);
            plainAllocations += AllocationCount() - beforePlain;
            plainTime += Clock::now() - t1;
            sceneTime += t1 - t0;
        }
        const std::uint64_t sceneAllocations = AllocationCount() - allocations - plainAllocations;
        SDL_DestroyTexture(texture);
        const auto frames = static_cast<double>(state.iterations());
        const double sceneMs =
            std::chrono::duration<double, std::milli>(sceneTime).count() / frames;
        const double plainMs =
            std::chrono::duration<double, std::milli>(plainTime).count() / frames;
        state.counters["quads"] = static_cast<double>(quads.size());
        state.counters["vision_polygons"] =
            static_cast<double>(window.Renderer().VisionPolygons().size());
        bench::AtMost(state, "scene_ms", sceneMs, 1000.0 / 60);  // the game's 60 Hz frame
        // Of the scene's frame, the drawing and presenting alone.
        state.counters["scene_draw_ms"] =
            std::chrono::duration<double, std::milli>(drawTime).count() / frames;
        state.counters["plain_ms"] = plainMs;
        // The renderer's own work beside SDL's stays small.
        bench::AtMost(state, "overhead_ratio", plainMs > 0 ? sceneMs / plainMs : 0, 1.2);
        bench::AtMost(state, "allocations_per_frame",
                      static_cast<double>(sceneAllocations) / frames, 0);
        app.GetEngine().DestroyAllNodes();
    }
}

// "software", as the other frame benches; and the driver SDL picks (OpenGL
// on llvmpipe under Xvfb).
void BM_StationSceneVsPlainQuads(benchmark::State& state) {
    SceneVsPlainQuads(state, "software");
}
void BM_StationSceneVsPlainQuadsDefaultDriver(benchmark::State& state) {
    SceneVsPlainQuads(state, "");
}
// As in play: the local player walks, its light cast again every frame.
void BM_StationSceneWalkingVsPlainQuads(benchmark::State& state) {
    SceneVsPlainQuads(state, "software", true);
}

BENCHMARK(BM_StationSceneVsPlainQuads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StationSceneVsPlainQuadsDefaultDriver)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StationSceneWalkingVsPlainQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vexor
