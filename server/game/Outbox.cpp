/*
 * Queues messages in call order, dropping those with an empty mask, until Take empties the queue.
 */
#include "server/game/Outbox.h"

#include <utility>

namespace vexor::server::game {

void Outbox::To(PlayerMask to, ServerMessage message) {
    if (to != 0)
        _pending.push_back({to, std::move(message)});
}

std::vector<Outgoing> Outbox::Take() {
    return std::exchange(_pending, {});
}

}  // namespace vexor::server::game
