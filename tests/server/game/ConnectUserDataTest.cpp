/*
 * The user data sent with a connection must survive encoding and decoding unchanged, and input
 * that breaks its format must be refused on either side.
 */
#include <gtest/gtest.h>

#include "server/game/ConnectUserData.h"

namespace vexor::server::game {
namespace {

TEST(ConnectUserData, RoundTripsAndRefusesWhatItDidNotWrite) {
    ConnectUserData data{"0f8e-user", "Ann", "K7PQ2M"};
    auto bytes = data.Encode();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(ConnectUserData::Decode(*bytes), data);

    EXPECT_FALSE((ConnectUserData{std::string(65, 'u'), "a", "r"}.Encode()));
    EXPECT_FALSE((ConnectUserData{"u", "a", std::string(17, 'r')}.Encode()));

    // Each copy spoils one byte of a good block: the version at 0, the first field's length at 1,
    // and the unused last byte, which must stay zero.
    auto wrongVersion = *bytes;
    wrongVersion[0] = 2;
    auto longField = *bytes;
    longField[1] = 200;
    auto trailing = *bytes;
    trailing[255] = 1;
    for (const auto& bad : {wrongVersion, longField, trailing}) {
        EXPECT_FALSE(ConnectUserData::Decode(bad));
    }
    // A block cut short is refused even though its start is good.
    EXPECT_FALSE(ConnectUserData::Decode(std::span(bytes->data(), 100)));
    std::array<uint8_t, 256> zeros{};
    EXPECT_FALSE(ConnectUserData::Decode(zeros));
}

}  // namespace
}  // namespace vexor::server::game
