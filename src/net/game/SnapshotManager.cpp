/*
 * Filters incoming world states by sequence number and records where the players stood in the
 * accepted ones. SaveSnapshot verifies the bytes, drops older states, updates the timing, calls
 * the world handler and appends to the history last. The history is addressed by its own running
 * counters, so gaps in the state numbers leave no holes in it.
 */
#include "net/game/SnapshotManager.h"

#include "common/Log.h"
#include "core/EventManager.h"
#include "core/EventNames.h"
#include "engine/scene/Application.h"
#include "protocol/ReadVerified.h"

namespace vexor::net::game {

std::unique_ptr<SnapshotManager> SnapshotManager::s_Instance;

SnapshotManager* SnapshotManager::Make() {
    Destroy();
    s_Instance.reset(new SnapshotManager());
    if (auto* bus = core::EventManager::i()) {
        bus->Listen<&SnapshotManager::OnReceiveWorldState>(core::EventNames::WorldStateReceived,
                                                           s_Instance.get());
    }
    return s_Instance.get();
}

SnapshotManager* SnapshotManager::i() {
    return s_Instance.get();
}

void SnapshotManager::Destroy() {
    if (!s_Instance)
        return;
    // The bus was given the raw instance pointer, so it must be taken off the bus before the
    // instance is freed.
    if (auto* bus = core::EventManager::i()) {
        bus->RemoveListener<&SnapshotManager::OnReceiveWorldState>(
            core::EventNames::WorldStateReceived, s_Instance.get());
    }
    s_Instance->Reset();
    s_Instance.reset();
}

SnapshotManager::SnapshotManager() {
    Reset();
}

SnapshotManager::~SnapshotManager() = default;

// The world handler and the count of bad states survive a reset.
void SnapshotManager::Reset() {
    _history.Reset();
    _oldest = _next = Sequence();
    m_PacketsLost = m_PacketsReceived = m_SequenceID = 0;
    _acceptedAny = false;
    Latency = LastPacketTime = 0;
}

void SnapshotManager::OnReceiveWorldState(const core::EventDataPtr& data) {
    const auto state = core::EventCast<core::EventWorldStateData>(data);
    if (!state) {
        Log::Error("snapshots", "\"g-wsr\" without world-state data");
        return;
    }
    SaveSnapshot(state->SequenceID, state->Payload);
}

void SnapshotManager::SaveSnapshot(std::uint16_t sequenceID, std::span<const std::uint8_t> data) {
    const auto* state = protocol::ReadVerifiedSilent<UDPPackets::WorldState>(data);
    if (state == nullptr) {
        ++_badStates;
        Log::Warning("snapshots", "dropped world state ", sequenceID, " that failed verification");
        return;
    }
    // Before the first accepted state this is a meaningless 0. A first number of 40000 would
    // compare as older than 0 and be dropped, which _acceptedAny prevents.
    const Sequence newest(static_cast<std::uint16_t>(m_SequenceID));
    if (_acceptedAny && Sequence(sequenceID) < newest)
        return;  // late or repeated

    engine::Application* app = engine::Application::Current();
    const auto now = static_cast<float>(app ? app->GetEngine().Time() : 0.0);
    Latency = now - LastPacketTime;
    LastPacketTime = now;

    // The handler runs before the counters, the newest number and the history take in this state,
    // so reading them from inside it gives the previous one.
    if (_world)
        _world(sequenceID, data);

    ++m_PacketsReceived;
    // A gap counts once whatever its width: 13 after 10 adds one, not two. The sum wraps, so 0
    // after 65535 is no gap.
    if (Sequence(sequenceID) != newest + 1)
        ++m_PacketsLost;
    m_SequenceID = sequenceID;
    _acceptedAny = true;
    Append(sequenceID, *state);
}

// The 201st live entry triggers the trim: with _oldest 0 and _next 201, _oldest becomes 197 and
// entries 197 to 200 remain. The live range thus stays below the ring's 256 slots, and Insert does
// not overwrite a live entry.
void SnapshotManager::Append(std::uint16_t sequenceID, const UDPPackets::WorldState& state) {
    Snapshot& snapshot = _history.Insert(_next);
    ++_next;
    snapshot.SequenceID = sequenceID;
    snapshot.PlayerData.clear();  // keeps its storage for the next lap
    if (const auto* players = state.PlayerStates()) {
        for (const UDPPackets::PlayerState* player : *players) {
            if (player->PlayerIndex() == 0)
                continue;
            snapshot.PlayerData.push_back(
                {player->PlayerIndex(),
                 {static_cast<float>(player->X()), static_cast<float>(player->Y())}});
        }
    }
    // One bulk trim every 197 states rather than a removal per state.
    if (SnapshotCount() > MaxSnapshots)
        _oldest = _next - static_cast<int>(SnapshotsKeptOnTrim);
}

void SnapshotManager::ClearSnapshots() {
    _oldest = _next;
}

}  // namespace vexor::net::game
