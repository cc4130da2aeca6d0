/*
 * Finds a message's endpoint from the type its variant holds.
 */
#include "server/game/Messages.h"

namespace vexor::server::game {

Endpoint EndpointOf(const ServerMessage& message) {
    return std::visit([]<Endpoint Kind>(const out::Message<Kind>&) { return Kind; }, message);
}

}  // namespace vexor::server::game
