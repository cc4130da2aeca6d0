#include <benchmark/benchmark.h>

#include "RoomHarness.h"
#include "common/Log.h"
#include "schema/game_generated.h"
#include "server/game/MessageCodec.h"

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

}  // namespace
}  // namespace vexor::server::game::testing
