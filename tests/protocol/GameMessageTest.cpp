/*
 * Walks the numeric range of message kinds to check that names are present and unique, and that a
 * raw byte is dispatched to the matching compile-time kind.
 */
#include "protocol/GameMessage.h"

#include <gtest/gtest.h>

#include <set>

namespace vexor::protocol {
namespace {

TEST(GameMessage, EveryKindHasADistinctName) {
    std::set<std::string_view> names;
    for (int value = 0; value < GameUDPEndpointCount; ++value) {
        const auto name = EndpointName(static_cast<GameUDPEndpoints>(value));
        EXPECT_FALSE(name.empty()) << value;
        EXPECT_NE(name, "unknown") << value;
        names.insert(name);
    }
    // The set drops duplicates, so two kinds sharing a name would make it smaller than the count.
    EXPECT_EQ(names.size(), static_cast<std::size_t>(GameUDPEndpointCount));
    EXPECT_EQ(EndpointName(static_cast<GameUDPEndpoints>(GameUDPEndpointCount)), "unknown");
}

// Covers every byte value: a known one runs the callback once with its own kind, an unknown one
// returns false without calling it.
TEST(GameMessage, WithKindCallsForTheKindOfTheByteOnly) {
    for (int value = 0; value < 256; ++value) {
        int calls = 0;
        int seen = -1;
        const bool known = WithKind(static_cast<std::uint8_t>(value), [&]<GameUDPEndpoints Kind>() {
            ++calls;
            seen = static_cast<int>(Kind);
        });
        EXPECT_EQ(known, value < GameUDPEndpointCount) << value;
        EXPECT_EQ(calls, known ? 1 : 0) << value;
        EXPECT_EQ(seen, known ? value : -1);
    }
}

}  // namespace
}  // namespace vexor::protocol
