// Arbitrary bytes as world states: the snapshot store verifies, orders and
// decodes them. The first two bytes are the state's number.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/Log.h"
#include "net/game/SnapshotManager.h"

using vexor::net::game::SnapshotManager;

static volatile std::size_t g_sink = 0;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vexor::Log::SetMinLevel(vexor::LogLevel::Error);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    SnapshotManager* snapshots =
        SnapshotManager::i() ? SnapshotManager::i() : SnapshotManager::Make();
    const std::vector<std::uint8_t> state(data + 2, data + size);
    snapshots->SaveSnapshot(static_cast<std::uint16_t>(data[0] | (data[1] << 8)), state);
    std::size_t players = 0;
    for (std::size_t n = 0; n < snapshots->SnapshotCount(); ++n) {
        players += snapshots->SnapshotAt(n).PlayerData.size();
    }
    g_sink = players;  // keeps the work observable
    return 0;
}
