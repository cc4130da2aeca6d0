#pragma once

#include <optional>

#include "server/game/Messages.h"
#include "server/game/Roster.h"

namespace vexor::server::game {

// The answer a refused request gets when its answer can say no, sent to the
// sender alone: a false Success, or the sender's unchanged colour, hat and
// pet, or the vent it still hides in. The client holds a control locked until
// such an answer arrives. Requests whose answers cannot say no get nothing;
// where each is refused, a comment names what gives the client its controls
// back.
std::optional<ServerMessage> RefusalAnswer(const ClientMessage& request, const Player& sender,
                                           int cameraWatchers);

}  // namespace vexor::server::game
