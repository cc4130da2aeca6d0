#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "BotParts.h"
#include "protocol/PacketHelper.h"
#include "server/bots/Outbox.h"

namespace vexor::server::bots::testing {
namespace {

struct CountingLog final : protocol::RequestLog {
    explicit CountingLog(int& requests) : requests(requests) {}
    void Requested(Kind, int) override { ++requests; }
    int& requests;
};

// Bots share a process with the game in local play: their requests go to
// their own connection, never to the game's transport, and are not in the
// player's usage log.
TEST(Outbox, ABotsRequestsReachOnlyItsConnection) {
    RecordingSink game;
    int logged = 0;
    protocol::PacketHelper::SetSink(&game);
    protocol::PacketHelper::SetRequestLog(std::make_unique<CountingLog>(logged));

    RecordingSink connection;
    BotStats stats;
    std::thread bot([&] {
        Outbox outbox(connection, stats);
        outbox.JoinMatch("ROOM01");
        outbox.Kill(3);
        outbox.EnterVent(4);
        outbox.Vote(2, std::nullopt);
    });
    bot.join();
    protocol::PacketHelper::SendKillPlayer(5);  // the player's own, on the game's thread

    protocol::PacketHelper::SetSink(nullptr);
    protocol::PacketHelper::SetRequestLog(nullptr);
    ASSERT_EQ(connection.sent.size(), 4u);
    EXPECT_EQ(stats.messagesOut, 4u);
    EXPECT_EQ(stats.votes, 1);
    EXPECT_EQ(connection.sent[0].As<UDPPackets::JoinMatch>()->RoomID()->str(), "ROOM01");
    EXPECT_EQ(connection.sent[3].As<UDPPackets::RegisterVote>()->Vote(), -1) << "a skip";
    ASSERT_EQ(game.sent.size(), 1u);
    EXPECT_EQ(game.sent[0].As<UDPPackets::KillPlayer>()->PlayerNumber(), 5);
    EXPECT_EQ(logged, 1) << "only the player's kill";
}

}  // namespace
}  // namespace vexor::server::bots::testing
