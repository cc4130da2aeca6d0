#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>
#include <vector>

#include "common/Log.h"
#include "content/StationContent.h"
#include "content/StationPhysics.h"
#include "engine/physics/PhysicsWorld.h"
#include "goals/Goal.h"
#include "server/game/StationLayout.h"
#include "server/game/StationMovement.h"

namespace vexor::server::game {
namespace {

constexpr int kPlayers = 10;
constexpr float kSpeed = 5;
constexpr float kStep = 1.f / 60.f;

const content::StationContent* Station() {
    static const auto station = []() -> std::unique_ptr<content::StationContent> {
        auto root = content::FindDataRoot();
        if (!root)
            return nullptr;
        auto loaded = content::StationContent::Load(*root);
        return loaded ? std::make_unique<content::StationContent>(std::move(loaded.value()))
                      : nullptr;
    }();
    return station.get();
}

// Ten players walking from the spawn points, each turning every second, so
// they spend much of the walk pressed against walls and sliding along them.
Vec2 Velocity(int player, int tick) {
    static constexpr std::array<Vec2, 8> kTurns{{{1, 0},
                                                 {0.7f, 0.7f},
                                                 {0, 1},
                                                 {-0.7f, 0.7f},
                                                 {-1, 0},
                                                 {-0.7f, -0.7f},
                                                 {0, -1},
                                                 {0.7f, -0.7f}}};
    return kTurns[static_cast<std::size_t>(player * 3 + tick / 60) % kTurns.size()] * kSpeed;
}

// Microseconds per call of `tick`: one room tick of ten players with one
// input each.
template <typename Tick>
double TimeTicks(benchmark::State& state, Tick tick) {
    int n = 0;
    for (; n < 600; ++n)
        tick(n);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        tick(n++);
    const std::chrono::duration<double, std::micro> spent =
        std::chrono::steady_clock::now() - start;
    return spent.count() / static_cast<double>(state.iterations());
}

std::unique_ptr<StationMovement> PlacedMovement(const content::StationContent& station) {
    std::string error;
    auto movement = StationMovement::Create(station.map, error);
    if (!movement)
        return nullptr;
    auto spawns = StationLayout::FromMap(station.map).spawnPoints;
    for (uint8_t n = 1; n <= kPlayers && n <= spawns.size(); ++n)
        movement->Place(n, spawns[n - 1]);
    movement->SetLobbyBlockers(false);
    return movement;
}

// The rooms' way: everyone with an input in one world step.
void MovementTick_Batched(benchmark::State& state) {
    Log::SetMinLevel(LogLevel::Warning);
    const auto* station = Station();
    auto movement = station ? PlacedMovement(*station) : nullptr;
    if (!movement) {
        state.SkipWithError("no shipped content");
        return;
    }
    std::array<Move, kPlayers> moves;
    const double us = TimeTicks(state, [&](int tick) {
        for (int i = 0; i < kPlayers; ++i)
            moves[i] = {static_cast<uint8_t>(i + 1), Velocity(i, tick), {}};
        movement->StepAll(moves);
        benchmark::DoNotOptimize(moves);
    });
    // A game thread runs many rooms, so a room's movement must cost little.
    bench::AtMost(state, "us_per_room_tick", us, 20);
}
BENCHMARK(MovementTick_Batched);

// For comparison, the rooms' old way: a whole world step per input, every
// other avatar stepped with it at rest.
void MovementTick_WorldStepPerInput(benchmark::State& state) {
    Log::SetMinLevel(LogLevel::Warning);
    const auto* station = Station();
    if (!station) {
        state.SkipWithError("no shipped content");
        return;
    }
    engine::PhysicsWorld world;
    auto physics = content::StationPhysics::Build(world, station->map);
    if (!physics) {
        state.SkipWithError("the station was refused");
        return;
    }
    physics->SetLobbyBlockersActive(false);
    std::vector<content::AvatarBody> avatars;
    auto spawns = StationLayout::FromMap(station->map).spawnPoints;
    for (int i = 0; i < kPlayers && i < static_cast<int>(spawns.size()); ++i)
        avatars.push_back(physics->CreateAvatar(spawns[i]));
    state.counters["us_per_room_tick"] = TimeTicks(state, [&](int tick) {
        for (int i = 0; i < static_cast<int>(avatars.size()); ++i) {
            world.SetVelocity(avatars[i].body, Velocity(i, tick));
            world.Step(kStep);
            world.SetVelocity(avatars[i].body, {});
            benchmark::DoNotOptimize(world.Position(avatars[i].body));
        }
    });
}
BENCHMARK(MovementTick_WorldStepPerInput);

}  // namespace
}  // namespace vexor::server::game
