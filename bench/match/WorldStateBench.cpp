// Heap allocations of a world state on its way in, once warm: from the
// match state machine ("g-wsr") through the snapshot store (verification,
// history) to the world, which hands each entry to its avatar (the local
// one reconciles, the others glide). The goal is none.

#include <benchmark/benchmark.h>
#include <flatbuffers/flatbuffers.h>

#include <cstdint>
#include <vector>

#include "content/StationContent.h"
#include "core/EventManager.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Application.h"
#include "engine/scene/Node.h"
#include "engine/scene/Resources.h"
#include "goals/Goal.h"
#include "match/AvatarPrefab.h"
#include "match/GameplayManager.h"
#include "match/PlayerController.h"
#include "match/World.h"
#include "net/game/SnapshotManager.h"
#include "schema/game_generated.h"

std::uint64_t AllocationCount();

namespace vexor {
namespace {

constexpr int kPlayers = 10;

// A world with ten avatar slots, all occupied; player 1 is local.
class Arrival {
  public:
    Arrival() {
        engine::Settings::SetCurrent(std::make_unique<engine::Settings>());
        core::EventManager::Make();
        const auto root = content::FindDataRoot();
        auto clips = root ? match::AvatarPrefab::LoadClips(*root)
                          : Result<match::AvatarPrefab::Clips>::Fail("no data folder");
        if (!clips) {
            ok = false;
            return;
        }
        match::AvatarPrefab::Register(_app.App(), {{0.7f, 0.35f}, {0, -0.35f}, 0.5f},
                                      std::move(clips.value()));
        engine::Node* node = _app.GetEngine().CreateNode("World");
        node->CreateChild("Screens");
        for (int n = 1; n <= kPlayers; ++n) {
            auto* avatar =
                _app.GetResources().Instantiate(match::AvatarPrefab::kPath, node).value();
            avatar->SetName("Player" + std::to_string(n));
            avatar->SetActive(false);
        }
        node->AddComponent<match::World>();
        _gm = match::GameplayManager::Make();
        _gm->GameSettings.MaxPlayers = kPlayers;
        for (int n = 1; n <= kPlayers; ++n)
            _gm->AddPlayer(static_cast<std::uint8_t>(n), 0, 0, 0, false, "P");
        // States that move everyone a little, back and forth.
        for (int variant = 0; variant < 2; ++variant) {
            flatbuffers::FlatBufferBuilder fbb(512);
            std::vector<flatbuffers::Offset<UDPPackets::PlayerState>> states;
            for (int n = 1; n <= kPlayers; ++n)
                states.push_back(UDPPackets::CreatePlayerState(
                    fbb, static_cast<std::uint8_t>(n), n + variant * 0.25, variant * 0.5, 0));
            fbb.Finish(UDPPackets::CreateWorldState(fbb, fbb.CreateVector(states)));
            _states[variant].assign(fbb.GetBufferPointer(), fbb.GetBufferPointer() + fbb.GetSize());
        }
    }

    void Receive() {
        const auto& state = _states[_sequence % 2];
        _gm->OnMessage(protocol::GameUDPEndpoints::WorldState, state, ++_sequence);
    }

    std::uint64_t Accepted() const { return net::game::SnapshotManager::i()->PacketsReceived(); }

    bool ok = true;

  private:
    engine::TestApplication _app;
    match::GameplayManager* _gm = nullptr;
    std::vector<std::uint8_t> _states[2];
    std::uint16_t _sequence = 0;
};

void BM_WorldStateArrival(benchmark::State& state) {
    Arrival arrival;
    if (!arrival.ok) {
        state.SkipWithError("no data folder");
        return;
    }
    // Warm: the history ring has lapped, every buffer is at its size.
    for (int n = 0; n < 1000; ++n)
        arrival.Receive();
    const std::uint64_t before = AllocationCount();
    for (auto _ : state)
        arrival.Receive();
    const auto allocations = static_cast<double>(AllocationCount() - before);
    bench::AtMost(state, "allocs_per_state", allocations / static_cast<double>(state.iterations()),
                  0);
    state.counters["accepted"] = static_cast<double>(arrival.Accepted());
}
BENCHMARK(BM_WorldStateArrival);

}  // namespace
}  // namespace vexor
