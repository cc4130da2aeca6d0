/*
 * Expands the kind list into a name table and checks at compile time that its numbers have no
 * gaps, so both lookups can use a kind's number as an index.
 */
#include "protocol/GameUDPEndpoints.h"

#include <array>

namespace vexor::protocol {
namespace {

constexpr std::array<std::string_view, GameUDPEndpointCount> kNames{
#define VEXOR_NAME(kind, number, toServer, toClient) #kind,
    VEXOR_GAME_MESSAGES(VEXOR_NAME)
#undef VEXOR_NAME
};

// A byte is a kind exactly when it is below the count.
constexpr bool NumberedInListOrder() {
    int position = 0;
    bool inOrder = true;
#define VEXOR_POSITION(kind, number, toServer, toClient) inOrder = inOrder && number == position++;
    VEXOR_GAME_MESSAGES(VEXOR_POSITION)
#undef VEXOR_POSITION
    return inOrder;
}
// A row added out of order stops the build here instead of shifting names in kNames.
static_assert(NumberedInListOrder(), "kinds are numbered 0, 1, 2, ... in list order");

}  // namespace

std::optional<GameUDPEndpoints> ToGameUDPEndpoint(std::uint8_t value) {
    // With 46 kinds, 45 is the last accepted byte and 46 gives nullopt.
    if (value >= GameUDPEndpointCount)
        return std::nullopt;
    return static_cast<GameUDPEndpoints>(value);
}

std::string_view EndpointName(GameUDPEndpoints endpoint) {
    const auto index = static_cast<std::size_t>(endpoint);
    return index < kNames.size() ? kNames[index] : "unknown";
}

}  // namespace vexor::protocol
