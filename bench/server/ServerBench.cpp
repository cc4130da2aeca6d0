#include <benchmark/benchmark.h>

#include <algorithm>
#include <thread>

#include "RoomHarness.h"
#include "common/Log.h"
#include "content/StationContent.h"
#include "goals/Goal.h"
#include "schema/game_generated.h"
#include "server/game/MessageCodec.h"
#include "server/game/RoomRegistry.h"
#include "server/game/ServerContent.h"
#include "server/game/WorkerPool.h"

std::uint64_t AllocationCount();

namespace vexor::server::game::testing {
namespace {

// One simulated second of a ten-player room: every player sends one input
// per tick and the world state goes out at 30 Hz. The peer is the same room
// with nobody moving, so the ratio is the price of movement and inputs.
void RoomSecond(benchmark::State& state, bool moving) {
    Log::SetMinLevel(LogLevel::Warning);
    auto profile = TestProfile();
    profile.settings.MinPlayers = 11;  // stay in the lobby
    RoomHarness h(profile);
    for (int i = 0; i < 10; ++i)
        h.Join();
    for (auto _ : state) {
        for (int tick = 0; tick < 60; ++tick) {
            if (moving) {
                for (uint8_t n = 1; n <= 10; ++n) {
                    auto id = h.room.Players().Find(n)->inputs.Applied();
                    h.room.Receive(n, in::InputState{id, {{tick % 2 ? 1.f : -1.f, 0.5f}}});
                }
            }
            h.now += 1.0 / 60;
            h.room.Update(h.now);
            benchmark::DoNotOptimize(h.room.TakeOutbox());
        }
    }
}
BENCHMARK_CAPTURE(RoomSecond, moving, true);
BENCHMARK_CAPTURE(RoomSecond, idle, false);

// An input on its way into the room once warm: the codec reads the table
// the client sent (three steps of stick) and the room takes it, as the
// game server does for each one. The goal is no allocation.
void InputArrivalInRoom(benchmark::State& state) {
    Log::SetMinLevel(LogLevel::Warning);
    auto profile = TestProfile();
    profile.settings.MinPlayers = 11;  // stay in the lobby
    RoomHarness h(profile);
    const uint8_t player = h.Join();
    flatbuffers::FlatBufferBuilder b(256);
    auto send = [&](uint32_t id) {
        b.Clear();
        std::vector<flatbuffers::Offset<UDPPackets::Vector2>> steps;
        for (int n = 0; n < 3; ++n)
            steps.push_back(UDPPackets::CreateVector2(b, n % 2 ? 1.f : -1.f, 0.5f));
        b.Finish(UDPPackets::CreateInputState(b, id, b.CreateVector(steps)));
        return std::span<const uint8_t>(b.GetBufferPointer(), b.GetSize());
    };
    uint32_t id = 0;
    auto arrive = [&] {
        // Built outside the count: the client's side.
        const auto payload = send(id += 3);
        const uint64_t before = AllocationCount();
        if (auto decoded = DecodeClientMessage(Endpoint::InputState, payload))
            h.room.Receive(player, *decoded);
        const uint64_t spent = AllocationCount() - before;
        h.now += 1.0 / 20;
        h.room.Update(h.now);
        h.room.TakeOutbox();
        return spent;
    };
    for (int n = 0; n < 200; ++n)
        arrive();
    uint64_t allocations = 0;
    for (auto _ : state)
        allocations += arrive();
    bench::AtMost(state, "allocs_per_input",
                  static_cast<double>(allocations) / static_cast<double>(state.iterations()), 0);
}
BENCHMARK(InputArrivalInRoom);

out::WorldState TenPlayers() {
    out::WorldState world;
    for (uint8_t n = 1; n <= 10; ++n)
        world.PlayerStates.push_back({n, n * 1.5, -n * 0.5, 1000u + n});
    return world;
}

// The codec against building the same table by hand with a reused builder.
void EncodeWorldState(benchmark::State& state) {
    flatbuffers::FlatBufferBuilder b(1024);
    ServerMessage message = TenPlayers();
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeServerMessage(message, b).size());
}
BENCHMARK(EncodeWorldState);

void EncodeWorldStateByHand(benchmark::State& state) {
    flatbuffers::FlatBufferBuilder b(1024);
    auto world = TenPlayers();
    std::vector<flatbuffers::Offset<UDPPackets::PlayerState>> offsets(world.PlayerStates.size());
    for (auto _ : state) {
        b.Clear();
        for (std::size_t i = 0; i < world.PlayerStates.size(); ++i) {
            const auto& s = world.PlayerStates[i];
            offsets[i] = UDPPackets::CreatePlayerState(b, s.PlayerIndex, s.X, s.Y, s.PredictionID);
        }
        b.Finish(UDPPackets::CreateWorldState(b, b.CreateVector(offsets)));
        benchmark::DoNotOptimize(b.GetSize());
    }
}
BENCHMARK(EncodeWorldStateByHand);

// One simulation tick of R rooms of ten players in their game on the
// shipped station, every player walking, spread over T game threads (the
// game server's rooms step; network in and out are not in it). The
// time is the tick's; the counter, the players one thread keeps at 60 Hz.
void RoomsTick(benchmark::State& state) {
    Log::SetMinLevel(LogLevel::Warning);
    const auto rooms = static_cast<int>(state.range(0));
    const auto threads = static_cast<int>(state.range(1));
    std::string error;
    const auto root = content::FindDataRoot();
    auto content = root ? ServerContent::Load(*root, error) : std::nullopt;
    if (!content) {
        state.SkipWithError(("no content: " + error).c_str());
        return;
    }
    RoomRegistry registry(content->catalogue, content->layout, content->movement);
    WorkerPool pool(threads);
    std::vector<Room*> all;
    for (int r = 0; r < rooms; ++r) {
        const auto id = "R" + std::to_string(r);
        registry.Create({id, RoomProfile::Fast(), false, static_cast<uint64_t>(r + 1)}, 0);
        for (int p = 0; p < 10; ++p)
            registry.Join(id, id, "u" + std::to_string(p), "p");
        all.push_back(registry.Find(id));
    }
    double now = 0;
    uint64_t tick = 0;
    auto step = [&] {
        ++tick;
        for (auto* room : all) {
            for (uint8_t n = 1; n <= 10; ++n) {
                const float x = (tick / 40 + n) % 2 ? 1.f : -1.f;
                room->Receive(n, in::InputState{room->Players().Find(n)->inputs.Applied(),
                                                {{x, 0.5f - static_cast<float>(n % 2)}}});
            }
        }
        now += 1.0 / 60;
        registry.Update(now, pool, [](Room&) {});
        for (auto* room : all)
            benchmark::DoNotOptimize(room->TakeOutbox());
    };
    for (int t = 0; t < 120; ++t)  // through the countdown into the game
        step();
    for (auto _ : state)
        step();
    const double players = rooms * 10.0;
    state.counters["players_per_core_60hz"] =
        benchmark::Counter(players / 60 * static_cast<double>(state.iterations()) / threads,
                           benchmark::Counter::kIsRate);
}
BENCHMARK(RoomsTick)
    ->ArgsProduct({{1, 10, 50, 100, 200},
                   {1,
                    std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 1, 16)}})
    ->ArgNames({"rooms", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vexor::server::game::testing
