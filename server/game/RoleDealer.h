#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "server/game/Catalogue.h"
#include "server/game/Rng.h"

namespace vexor::server::game {

// One task handed out at game start: a 1-based catalogue position and the
// index of the step set chosen for it.
struct TaskPick {
    int position = 0;
    int set = 0;
};

struct RoleDeal {
    std::vector<uint8_t> vexors;                     // ascending
    std::map<uint8_t, std::vector<TaskPick>> tasks;  // every player, fake ones for Vexors
};

constexpr int kTasksPerPlayer = 4;  // the client's task list has four rows

// Never more Vexors than keep the Agents a majority at the start (and at
// least one), so a game cannot be decided before anybody moves.
int VexorCountFor(int players, int wanted);
// The fewest players VexorCountFor deals all of `vexors` to.
int PlayersFor(int vexors);

// Chooses the Vexors and every player's tasks from the seeded generator.
RoleDeal DealRoles(Rng& rng, std::span<const uint8_t> players, int wantedVexors,
                   const Catalogue& catalogue);

}  // namespace vexor::server::game
