/*
 * Deals a game from one generator: a shuffle picks the Vexors, then each player draws tasks. The
 * draws share the generator's state, so changing their order or number changes what a seed deals.
 */
#include "server/game/RoleDealer.h"

#include <algorithm>
#include <utility>

namespace vexor::server::game {

// With 5 players and 3 wanted, (5 - 1) / 2 allows 2; the outer max still gives 1 for two players.
int VexorCountFor(int players, int wanted) {
    return std::max(1, std::min(wanted, (players - 1) / 2));
}

int PlayersFor(int vexors) {
    return vexors <= 1 ? 1 : 2 * vexors + 1;
}

namespace {

template <typename T>
void Shuffle(Rng& rng, std::vector<T>& items) {
    // Each slot from the back swaps with one at or before it, possibly itself.
    for (std::size_t i = items.size(); i > 1; --i) {
        std::swap(items[i - 1], items[rng.Below(static_cast<uint32_t>(i))]);
    }
}

std::vector<TaskPick> PickTasks(Rng& rng, const Catalogue& catalogue) {
    std::vector<int> positions;
    for (std::size_t i = 0; i < catalogue.tasks.size(); ++i) {
        if (catalogue.tasks[i].Assignable())
            positions.push_back(static_cast<int>(i) + 1);
    }
    // Shuffling distinct positions before the cut means no player gets a task twice; a short
    // catalogue just yields fewer.
    Shuffle(rng, positions);
    positions.resize(std::min<std::size_t>(positions.size(), kTasksPerPlayer));
    std::vector<TaskPick> picks;
    for (int position : positions) {
        auto sets = catalogue.tasks[static_cast<std::size_t>(position - 1)].stepSets.size();
        picks.push_back({position, static_cast<int>(rng.Below(static_cast<uint32_t>(sets)))});
    }
    return picks;
}

}  // namespace

RoleDeal DealRoles(Rng& rng, std::span<const uint8_t> players, int wantedVexors,
                   const Catalogue& catalogue) {
    RoleDeal deal;
    std::vector<uint8_t> order(players.begin(), players.end());
    Shuffle(rng, order);
    auto count =
        static_cast<std::size_t>(VexorCountFor(static_cast<int>(order.size()), wantedVexors));
    // The count is at least 1 even for an empty list, so the min keeps the range inside it.
    deal.vexors.assign(order.begin(), order.begin() + std::min(count, order.size()));
    std::sort(deal.vexors.begin(), deal.vexors.end());
    for (uint8_t number : players)
        deal.tasks[number] = PickTasks(rng, catalogue);
    return deal;
}

}  // namespace vexor::server::game
