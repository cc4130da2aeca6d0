#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "common/Math.h"
#include "core/EventData.h"
#include "net/channel/SequenceBuffer.h"
#include "schema/game_generated.h"

namespace vexor::net::game {

// The gate every world state passes. World states come unreliably, so they
// may be late, repeated or out of order: older ones than the newest accepted
// are dropped, accepted ones go on to the world and into a bounded history,
// and the time between them and the gaps in their numbering are measured.
// Numbers compare wrap-safely, so a match longer than 65,536 states keeps
// accepting them. Main thread only.
class SnapshotManager {
  public:
    struct PlayerSnapshot {
        std::int32_t Number = 0;
        Vec2 Position;
    };
    struct Snapshot {
        std::uint64_t SequenceID = 0;
        std::vector<PlayerSnapshot> PlayerData;  // in message order
    };
    // Accepted states go on to the world as (number, WorldState bytes).
    using WorldStateHandler = std::function<void(std::uint16_t, std::span<const std::uint8_t>)>;

    static constexpr std::size_t MaxSnapshots = 200;
    static constexpr std::size_t SnapshotsKeptOnTrim = 4;

    // Replaces any instance with a new one, listening to "g-wsr" when the
    // event bus exists.
    static SnapshotManager* Make();
    static SnapshotManager* i();
    // Stops listening, resets and forgets the instance.
    static void Destroy();

    ~SnapshotManager();
    SnapshotManager(const SnapshotManager&) = delete;
    SnapshotManager& operator=(const SnapshotManager&) = delete;

    void Reset();
    // "g-wsr": the payload must be an EventWorldStateData.
    void OnReceiveWorldState(const core::EventDataPtr& data);
    // `data` is a WorldState buffer, aligned as the builder left it. States
    // that fail verification are dropped and counted.
    void SaveSnapshot(std::uint16_t sequenceID, std::span<const std::uint8_t> data);
    // Empties the history; counters and the newest number stay, so older
    // states stay rejected.
    void ClearSnapshots();

    // The world registers itself here while it exists.
    void SetWorldStateHandler(WorldStateHandler handler) { _world = std::move(handler); }

    std::uint64_t PacketsLost() const { return m_PacketsLost; }
    std::uint64_t PacketsReceived() const { return m_PacketsReceived; }
    std::uint64_t SequenceID() const { return m_SequenceID; }
    std::uint64_t BadStates() const { return _badStates; }

    // History, oldest first.
    std::size_t SnapshotCount() const { return static_cast<std::size_t>(Distance(_next, _oldest)); }
    const Snapshot& SnapshotAt(std::size_t index) const {
        return _history.At(History::IndexOf(_oldest + static_cast<int>(index)));
    }

    float Latency = 0;         // seconds between the two most recent accepted states
    float LastPacketTime = 0;  // engine time of the newest accepted state

  private:
    // Room for MaxSnapshots + 1 entries before a trim.
    using History = SequenceBuffer<Snapshot, 256>;

    SnapshotManager();
    void Append(std::uint16_t sequenceID, const UDPPackets::WorldState& state);

    std::uint64_t m_PacketsLost = 0;
    std::uint64_t m_PacketsReceived = 0;
    std::uint64_t m_SequenceID = 0;
    bool _acceptedAny = false;  // the first state after a reset is always newer
    std::uint64_t _badStates = 0;
    History _history;
    Sequence _oldest;  // append counters, not state numbers
    Sequence _next;
    WorldStateHandler _world;

    static std::unique_ptr<SnapshotManager> s_Instance;
};

}  // namespace vexor::net::game
