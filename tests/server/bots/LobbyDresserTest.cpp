/*
 * Drives a dresser through a simulated minute and checks the customization messages that reach a
 * recording sink. The dresser sends through an outbox, so the tests read its choices from the
 * endpoint and payload of each message. Time passes only as the loops advance it and the seeds are
 * fixed, so nothing here waits.
 */
#include <gtest/gtest.h>

#include "BotParts.h"
#include "server/bots/LobbyDresser.h"

namespace vexor::server::bots::testing {
namespace {

// A minute in the lobby: a change every 4 to 12 s, each a colour of the
// palette or a hat of the catalogue, never a pet.
TEST(LobbyDresser, ChangesColourOrHatNowAndThenWithinTheCatalogue) {
    RecordingSink connection;
    BotStats stats;
    Outbox outbox(connection, stats);
    BotRandom random(7);
    LobbyDresser dresser(5, random);
    for (double now = 0; now < 60; now += 1.0 / 60)
        dresser.Step(now, outbox);

    // With gaps of 4 to 12 s, a minute holds between 60 / 12 = 5 and 60 / 4 = 15 changes.
    ASSERT_GE(connection.sent.size(), 60 / LobbyDresser::kMaxSeconds);
    ASSERT_LE(connection.sent.size(), 60 / LobbyDresser::kMinSeconds);
    int colours = 0, hats = 0;
    for (const auto& message : connection.sent) {
        if (message.endpoint == Kind::PlayerCustomize) {
            ++colours;
            ASSERT_NE(message.As<UDPPackets::PlayerCustomize>(), nullptr);
            EXPECT_LT(message.As<UDPPackets::PlayerCustomize>()->Color(), 12);
        } else if (message.endpoint == Kind::PlayerHatPetCustomize) {
            ++hats;
            const auto* hat = message.As<UDPPackets::PlayerHatPetCustomize>();
            ASSERT_NE(hat, nullptr);
            EXPECT_GE(hat->HatIndex(), 1);
            EXPECT_LE(hat->HatIndex(), 5);
            EXPECT_EQ(hat->PetIndex(), 0);
        } else {
            ADD_FAILURE() << "not a customization";
        }
    }
    EXPECT_GT(colours, 0);
    EXPECT_GT(hats, 0);
}

TEST(LobbyDresser, WithoutHatsOnlyTheColourChanges) {
    RecordingSink connection;
    BotStats stats;
    Outbox outbox(connection, stats);
    BotRandom random(3);
    LobbyDresser dresser(0, random);
    for (double now = 0; now < 60; now += 0.5)
        dresser.Step(now, outbox);
    ASSERT_FALSE(connection.sent.empty());
    // Equal counts mean that no other kind of message was sent; the check above keeps 0 == 0 from
    // passing.
    EXPECT_EQ(connection.Of(Kind::PlayerCustomize).size(), connection.sent.size());
}

}  // namespace
}  // namespace vexor::server::bots::testing
