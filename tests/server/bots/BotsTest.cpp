/*
 * Tests the bots from their parts up to whole runs. Routes from BotKnowledge are walked step by
 * step against the server's StationMovement, the latency histogram and the command line parser are
 * checked on their own, and the last test runs bots against an embedded server on this machine.
 * That test depends on its order: the server must be up for the refusals and stopped before the
 * run that expects a dead router.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "content/StationContent.h"
#include "server/app/EmbeddedServer.h"
#include "server/bots/Bot.h"
#include "server/bots/BotRun.h"
#include "server/game/StationMovement.h"

namespace vexor::server::bots {
namespace {

// Loads the bots' knowledge and the map from the same data root, so that routes and walls describe
// one station. Every test that creates one reads the files again.
struct Station {
    Station() {
        root = *content::FindDataRoot();
        std::string error;
        auto k = BotKnowledge::Load(root, error);
        EXPECT_TRUE(k) << error;
        knowledge = std::move(*k);
        map = content::StationMap::Load(root / "Configs" / "station.json").value();
    }
    std::filesystem::path root;
    BotKnowledge knowledge;
    content::StationMap map;
};

// Following its route against the server's own walls, a bot reaches every
// task object of the station from the spawn points: no task leaves a bot
// stuck and its room stalled.
TEST(BotRoutes, EveryTaskObjectIsReachableAgainstTheRealWalls) {
    Station s;
    std::string error;
    auto walls = game::StationMovement::Create(s.map, error);
    ASSERT_TRUE(walls) << error;
    walls->SetLobbyBlockers(false);
    const auto& layout = s.knowledge.Layout();
    // With no task objects the loop below would pass without checking anything.
    ASSERT_FALSE(layout.taskObjects.empty());
    for (const auto& [object, spot] : layout.taskObjects) {
        // The slot chooses the spawn point and also identifies the walker in the walls, so it is
        // placed before the first Step and removed after the walk.
        for (uint8_t slot : {uint8_t{1}, uint8_t{6}}) {
            Vec2 at = layout.SpawnPoint(slot);
            walls->Place(slot, at);
            auto route = s.knowledge.Route(at, spot.position);
            ASSERT_FALSE(route.empty());
            // The walk ends by heading for the last waypoint, so that point has to be the task's
            // position itself.
            EXPECT_EQ(game::Distance(route.back(), spot.position), 0.0f);
            std::size_t next = 0;
            // Arrival means within half the task's reach, which leaves a margin. The cap of 3600
            // steps ends the walk of a stuck bot, and the check after the loop then reports where
            // it stands.
            for (int step = 0;
                 step < 60 * 60 && game::Distance(at, spot.position) > spot.reach * 0.5f; ++step) {
                // Passes over waypoints closer than 0.35, several in one step if they lie close
                // together, but keeps the last one as the target.
                while (next + 1 < route.size() && game::Distance(at, route[next]) < 0.35f)
                    ++next;
                const Vec2 to{route[next].x - at.x, route[next].y - at.y};
                const float length = std::sqrt(to.x * to.x + to.y * to.y);
                // Scales the direction to a speed of 5: an offset of (0.6, 0.8) becomes (3, 4).
                // Standing exactly on the waypoint gives length 0, and the zero vector avoids the
                // division. The position is taken from what the walls return, not from the move
                // asked for.
                at = walls->Step(slot,
                                 length > 0 ? Vec2{5 * to.x / length, 5 * to.y / length} : Vec2{});
            }
            EXPECT_LE(game::Distance(at, spot.position), spot.reach * 0.5f)
                << "Tasks_" << object << " from slot " << int(slot) << " ends at (" << at.x << ", "
                << at.y << ")";
            walls->Remove(slot);
        }
    }
}

// The route holds the goal alone; the starting point is not part of it.
TEST(BotRoutes, NearGoalsAreWalkedStraightAt) {
    Station s;
    const Vec2 from{0, 0};
    const Vec2 to{1, 0.5f};
    EXPECT_EQ(s.knowledge.Route(from, to), std::vector<Vec2>{to});
}

TEST(LatencyHistogram, PercentilesAndMean) {
    LatencyHistogram h;
    // One sample for each millisecond from 1 to 100, added in seconds, so the 95th percentile is
    // exactly 95 ms.
    for (int ms = 1; ms <= 100; ++ms)
        h.Add(ms / 1000.0);
    struct Case {
        double fraction;
        int ms;
    };
    for (auto c : {Case{0.5, 50}, Case{0.95, 95}, Case{0.99, 99}, Case{1.0, 100}})
        EXPECT_EQ(h.PercentileMs(c.fraction), c.ms) << c.fraction;
    h.Add(5.0);  // beyond a second lands in the last bucket
    // The percentile is capped at the last bucket, 1000 ms, but the mean below still counts the
    // full 5000 ms: 10050 / 101, about 99.5.
    EXPECT_EQ(h.PercentileMs(1.0), 1000);
    EXPECT_EQ(h.Count(), 101u);
    EXPECT_NEAR(h.MeanMs(), (5050.0 + 5000) / 101, 1e-6);
    LatencyHistogram other;
    other.Merge(h);
    // Half of 101 samples is 50.5, so the median is the 51st sample, 51 ms. Merging into an empty
    // histogram must keep this.
    EXPECT_EQ(other.PercentileMs(0.5), 51);
    EXPECT_EQ(LatencyHistogram().PercentileMs(0.5), 0);
}

TEST(BotArgs, CommandLine) {
    auto parse = [](std::vector<std::string_view> args) { return ParseBotArgs(args); };
    auto ok = parse({"--router", "10.1.2.3:9000", "--rooms", "100", "--per-room", "10", "--seed",
                     "42", "--public"});
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_EQ(ok->routerHost, "10.1.2.3");
    EXPECT_EQ(ok->routerPort, 9000);
    EXPECT_EQ(ok->rooms, 100);
    EXPECT_EQ(ok->perRoom, 10);
    EXPECT_EQ(ok->seed, 42u);
    EXPECT_TRUE(ok->publicRooms);
    // Loss is given in percent and latency in milliseconds, but they are stored as a fraction and
    // in seconds: 10 becomes 0.1 and 50 becomes 0.05.
    auto lossy = parse({"--loss", "10", "--latency", "50"});
    ASSERT_TRUE(lossy);
    EXPECT_DOUBLE_EQ(lossy->link.dropRate, 0.1);
    EXPECT_DOUBLE_EQ(lossy->link.latency, 0.05);
    // Covers malformed addresses, numbers out of range, an option without its value and an unknown
    // option. Ten per room is accepted above, so 11 is the first value over the limit.
    const std::vector<std::vector<std::string_view>> bad = {
        {"--router", "nohost"}, {"--router", "h:0"},  {"--router", ":80"},
        {"--rooms", "0"},       {"--per-room", "11"}, {"--vexors", "3"},
        {"--seed", "-1"},       {"--rooms"},          {"--frobnicate", "1"},
    };
    for (const auto& args : bad)
        EXPECT_FALSE(parse(args)) << args[0] << (args.size() > 1 ? args[1] : "");
}

// A bot that cannot play says why, and a run with such rooms does not count
// as ended.
TEST(BotFailures, RefusalsAndDeadRoutersFailTheRoom) {
    Station s;
    // The process id keeps test runs going on at the same time out of each other's state.
    const auto state =
        std::filesystem::temp_directory_path() / ("vexor-bots-test-" + std::to_string(::getpid()));
    auto server = app::EmbeddedServer::Start(app::ServerConfig::Embedded(state));
    ASSERT_TRUE(server) << server.error();

    engine::NetworkLoop loop;
    Bot lost(s.knowledge, loop, server.value()->RouterUrl(), "Lost", 1);
    lost.Start();
    // At most 400 rounds of 5 ms, about two seconds of network time. The room is requested only
    // once the bot reports it is ready.
    for (int i = 0; i < 400 && !lost.Done(); ++i) {
        loop.RunFor(0.005);
        if (lost.ReadyToAsk())
            lost.AskRoom("NOSUCH");
        lost.Step(game::GameServer::UnixNow());
    }
    EXPECT_EQ(lost.GetPhase(), Bot::Phase::Failed);
    EXPECT_EQ(lost.Failure(), "find room refused with code 2");

    // Three players are too few to start a game, and the room's failure must pass that reason on.
    BotRunOptions tooFew;
    tooFew.routerPort = server.value()->RouterPort();
    tooFew.perRoom = 3;
    const auto small = RunBots(s.knowledge, tooFew);
    ASSERT_EQ(small.rooms.size(), 1u);
    EXPECT_FALSE(small.AllEnded());
    EXPECT_NE(small.rooms[0].failure.find("at least 4 players"), std::string::npos)
        << small.rooms[0].failure;

    std::stop_source stop;
    // Stop is requested before the run begins, so the same options now yield "stopped" instead of
    // the complaint about players.
    stop.request_stop();
    const auto stopped = RunBots(s.knowledge, tooFew, {}, stop.get_token());
    ASSERT_EQ(stopped.rooms.size(), 1u);
    EXPECT_EQ(stopped.rooms[0].failure, "stopped");

    // The port is read while the server is up; once it stops, the address is one where no router
    // answers.
    const uint16_t closedPort = server.value()->RouterPort();
    server.value()->Stop();

    BotRunOptions options;
    options.routerPort = closedPort;
    options.rooms = 2;
    options.perRoom = 3;
    options.timeoutSeconds = 5;
    const auto run = RunBots(s.knowledge, options);
    ASSERT_EQ(run.rooms.size(), 2u);
    EXPECT_FALSE(run.AllEnded());
    // Each room must carry its own failure, both in the result and in its printed line.
    for (const auto& room : run.rooms) {
        EXPECT_FALSE(room.ok);
        EXPECT_NE(room.failure.find("router"), std::string::npos) << room.failure;
        EXPECT_NE(RoomLine(room).find("FAILED"), std::string::npos);
    }
    std::filesystem::remove_all(state);
}

}  // namespace
}  // namespace vexor::server::bots
