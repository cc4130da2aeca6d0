// The avatars' fixed step on the shipped station: heap allocations of the
// local avatar's input step once warm (the goal is none), and the cost of
// one fixed step of a full room of ten avatars (one predicted, nine
// interpolated, a world state every other step) as a share of a 60 Hz frame
// (the goal is under 1%).

#include <benchmark/benchmark.h>
#include <flatbuffers/flatbuffers.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "content/StationContent.h"
#include "content/StationPhysics.h"
#include "engine/bodies/Physics2D.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Application.h"
#include "engine/scene/Node.h"
#include "engine/scene/Resources.h"
#include "engine/ui/VirtualJoystick.h"
#include "goals/Goal.h"
#include "match/AvatarPrefab.h"
#include "match/GameplayManager.h"
#include "match/PlayerController.h"
#include "protocol/GameMessageSink.h"
#include "protocol/PacketHelper.h"
#include "schema/game_generated.h"

std::uint64_t AllocationCount();

namespace vexor {
namespace {

constexpr float kStep = 1.0f / 60.0f;

// The transport's seat: takes the message, keeps nothing.
struct CountingSink final : protocol::GameMessageSink {
    std::uint64_t bytes = 0;
    void Send(protocol::GameUDPEndpoints, std::span<const std::uint8_t> payload, bool) override {
        bytes += payload.size();
    }
};

// One avatar's entry of a world state, rebuilt in place each time.
class StateWriter {
  public:
    const UDPPackets::PlayerState& Write(std::uint8_t player, Vec2 at, std::uint32_t id) {
        _builder.Clear();
        _builder.Finish(UDPPackets::CreatePlayerState(_builder, player, at.x, at.y, id));
        return *flatbuffers::GetRoot<UDPPackets::PlayerState>(_builder.GetBufferPointer());
    }

  private:
    flatbuffers::FlatBufferBuilder _builder{64};
};

class Room {
  public:
    explicit Room(int avatars) : _count(avatars) {
        engine::Settings::SetCurrent(std::make_unique<engine::Settings>());
        const auto root = content::FindDataRoot();
        auto map =
            content::StationMap::Load(*root / content::kConfigsFolder / content::kStationMapFile);
        auto clips = match::AvatarPrefab::LoadClips(*root);
        if (!map || !clips) {
            _ok = false;
            return;
        }
        _station.emplace(std::move(
            content::StationPhysics::Build(engine::Physics2D::Current().World(), map.value())
                .value()));
        match::AvatarPrefab::Register(_app.App(), map->avatar, std::move(clips.value()));
        match::GameplayManager::Make()->GameSettings.MovementSpeed = 5;
        _joystick =
            _app.GetEngine().CreateNode("Joystick")->AddComponent<engine::VirtualJoystick>();
        for (int n = 1; n <= _count; ++n) {
            auto* node = _app.GetResources().Instantiate(match::AvatarPrefab::kPath).value();
            auto* avatar = node->GetComponent<match::PlayerController>();
            avatar->Number = n;
            avatar->SetSpawnPosition(map->spawnPoints[static_cast<std::size_t>(n - 1)]);
            _avatars.push_back(avatar);
        }
        Local().SetIsCurrentPlayer(true, _joystick);
        protocol::PacketHelper::SetSink(&_sink);
    }
    ~Room() { protocol::PacketHelper::SetSink(nullptr); }

    bool Ok() const { return _ok; }
    match::PlayerController& Local() { return *_avatars[0]; }

    // The world's fixed step: remote glides, the local input, the physics
    // step when no input moved it, and every other step a world state
    // confirming the local inputs where the prediction put them and moving
    // the others on.
    void FixedStep() {
        ++_tick;
        for (int n = 1; n < _count; ++n)
            _avatars[static_cast<std::size_t>(n)]->PerformUpdate();
        // Back and forth across the lobby, resting now and then.
        const int phase = (_tick / 90) % 3;
        _joystick->SetAxes(phase == 0 ? Vec2{1, 0.3f} : phase == 1 ? Vec2{-1, -0.3f} : Vec2{});
        if (!Local().ReadAndSendInputState(static_cast<std::uint16_t>(_tick)))
            engine::Physics2D::Current().Simulate(kStep);
        if (_tick % 2 != 0)
            return;
        const Vec3 at = Local().GetNode().WorldPosition();
        Local().OnReceiveState(_state.Write(1, {at.x, at.y}, Local().ClientPredictionID()));
        const float time = static_cast<float>(_tick) * kStep;
        for (int n = 1; n < _count; ++n) {
            auto& other = *_avatars[static_cast<std::size_t>(n)];
            const Vec3 from = other.GetNode().WorldPosition();
            const float dx = (_tick / 60) % 2 == 0 ? 0.15f : -0.15f;
            other.SetSnapshotA({n + 1, {from.x + dx, from.y}}, static_cast<std::uint16_t>(_tick));
            other.StartLerping(time);
        }
    }

    std::uint64_t Corrections() { return Local().Corrections(); }

  private:
    int _count;
    engine::TestApplication _app;
    bool _ok = true;
    std::optional<content::StationPhysics> _station;
    engine::VirtualJoystick* _joystick = nullptr;
    std::vector<match::PlayerController*> _avatars;
    CountingSink _sink;
    StateWriter _state;
    int _tick = 0;
};

// The local avatar alone: its input step, the physics step and its
// confirmations.
void BM_InputStepAllocations(benchmark::State& state) {
    Room room(1);
    if (!room.Ok()) {
        state.SkipWithError("no shipped content");
        return;
    }
    for (int n = 0; n < 2000; ++n)
        room.FixedStep();  // warm: every buffer at its working size
    const std::uint64_t before = AllocationCount();
    for (auto _ : state)
        room.FixedStep();
    const auto allocations = static_cast<double>(AllocationCount() - before);
    bench::AtMost(state, "allocs_per_step", allocations / static_cast<double>(state.iterations()),
                  0);
    state.counters["corrections"] = static_cast<double>(room.Corrections());
}
BENCHMARK(BM_InputStepAllocations);

void BM_FixedStepOfTenAvatars(benchmark::State& state) {
    Room room(10);
    if (!room.Ok()) {
        state.SkipWithError("no shipped content");
        return;
    }
    for (int n = 0; n < 600; ++n)
        room.FixedStep();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        room.FixedStep();
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    const double perStep = spent.count() / static_cast<double>(state.iterations());
    bench::AtMost(state, "frame_share_pct", 100.0 * perStep / (1.0 / 60.0), 1.0);
}
BENCHMARK(BM_FixedStepOfTenAvatars);

}  // namespace
}  // namespace vexor
