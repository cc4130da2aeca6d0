/*
 * Plays whole matches with bots over real sockets and checks how they ended. Two tests run the
 * server inside this process, and the third starts the server and bot programs as children. In
 * each, the bots connect to the router port the server reports, and the results are read once the
 * bots have finished. Each test works in its own state directory and removes it at the end.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include "content/StationContent.h"
#include "server/app/EmbeddedServer.h"
#include "server/bots/Bot.h"
#include "server/bots/BotRun.h"

namespace vexor::e2e {
namespace {

std::filesystem::path FreshDir(const std::string& name) {
    // The process id keeps test runs at the same time apart. Ids are reused, so a directory left
    // by an earlier run is deleted first.
    auto dir = std::filesystem::temp_directory_path() /
               ("vexor-e2e-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

server::bots::BotKnowledge Knowledge() {
    std::string error;
    auto k = server::bots::BotKnowledge::Load(*content::FindDataRoot(), error);
    EXPECT_TRUE(k) << error;
    return std::move(*k);
}

// The embedded server with bots in this process: private rooms made by one
// bot and joined by code, and a public room filled by the matchmaker, all
// played to their end on the fast profile.
TEST(EndToEnd, BotsPlayWholeMatchesOnTheEmbeddedServer) {
    const auto state = FreshDir("embedded");
    auto started =
        server::app::EmbeddedServer::Start(server::app::ServerConfig::Embedded(state, "fast"));
    ASSERT_TRUE(started) << started.error();
    auto& server = *started.value();
    // The bot threads below use this by reference, so it is const and must outlive them.
    const auto knowledge = Knowledge();

    server::bots::BotRunOptions privateRooms;
    privateRooms.routerPort = server.RouterPort();
    privateRooms.rooms = 2;
    privateRooms.perRoom = 4;  // two kills or one ejection end it
    privateRooms.seed = 11;
    privateRooms.timeoutSeconds = 120;
    privateRooms.patienceSeconds = 1;
    // The copy takes over the router port and time limits, so those must be set before this line.
    auto publicRoom = privateRooms;
    publicRoom.rooms = 1;
    publicRoom.perRoom = 3;  // a fourth player from another run reaches MinPlayers
    publicRoom.publicRooms = true;
    publicRoom.seed = 12;
    // The public room plays over a bad link: a tenth of the game payloads
    // lost each way, 30 ms of delay.
    publicRoom.link.dropRate = 0.1;
    publicRoom.link.latency = 0.03;

    auto latecomer = publicRoom;
    latecomer.perRoom = 1;
    latecomer.seed = 13;
    // The copy above also took the bad link, so it is reset: only the first three public bots
    // suffer losses.
    latecomer.link = {};

    // Each thread writes its own report, and the reports are read only after both joins, so no
    // lock is needed.
    server::bots::RunReport publicRun, latecomerRun;
    std::thread other([&] { publicRun = server::bots::RunBots(knowledge, publicRoom); });
    std::thread late([&] {
        // The head start lets the first public run open its room. The room id comparison and the
        // count of one public room below depend on the latecomer finding it there.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        latecomerRun = server::bots::RunBots(knowledge, latecomer);
    });
    // The private rooms run on this thread while the other two runs are in progress, so one server
    // hosts three rooms at once.
    auto privateRun = server::bots::RunBots(knowledge, privateRooms);
    other.join();
    late.join();

    for (const auto* run : {&privateRun, &publicRun, &latecomerRun}) {
        for (const auto& room : run->rooms) {
            SCOPED_TRACE(server::bots::RoomLine(room));
            EXPECT_TRUE(room.ok);
            EXPECT_TRUE(room.winner == 1 || room.winner == 2);
            EXPECT_GE(room.reason, 1);
            EXPECT_LE(room.reason, 6);
            EXPECT_GT(room.stats.worldStates, 0u);
        }
        EXPECT_TRUE(run->AllEnded());
    }
    EXPECT_EQ(privateRun.rooms.size(), 2u);
    // ASSERT, because the next lines index the first room.
    ASSERT_EQ(publicRun.rooms.size(), 1u);
    EXPECT_EQ(publicRun.rooms[0].bots, 3);
    ASSERT_EQ(latecomerRun.rooms.size(), 1u);
    EXPECT_EQ(latecomerRun.rooms[0].roomId, publicRun.rooms[0].roomId) << "the matchmaker fills it";
    // The measured loss varies around the drop rate of 0.1, so it is checked against a band
    // instead of an exact value.
    EXPECT_GT(publicRun.total.LostUnreliable(), 0.04);
    EXPECT_LT(publicRun.total.LostUnreliable(), 0.2);
    EXPECT_LT(privateRun.total.LostUnreliable(), 0.01) << "loopback loses next to nothing";

    // Let the router thread publish its last counters.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto stats = server.Stats();
    // Two private rooms of four, three public bots and one latecomer: 8 + 3 + 1 = 12, with each
    // player joining once.
    EXPECT_EQ(stats.router.joins, 12u);
    EXPECT_EQ(stats.router.usersCreated, 12u);
    EXPECT_EQ(stats.router.badFrames, 0u);
    EXPECT_EQ(stats.matchmaker.privateRoomsCreated, 2u);
    EXPECT_EQ(stats.matchmaker.publicRoomsCreated, 1u);
    EXPECT_EQ(stats.matchmaker.assignments, 12u);
    ASSERT_EQ(stats.gameServers.size(), 1u);
    EXPECT_EQ(stats.gameServers[0].joins, 12u);
    EXPECT_EQ(stats.gameServers[0].clientsDropped, 0u) << "bots play by the rules";
    server.Stop();
    EXPECT_TRUE(std::filesystem::exists(state / "users.json"));
    std::filesystem::remove_all(state);
}

// Bots fill a private room a player made (what `vexor play` does): the
// player hosts and starts it, the bots join by its code and play it out.
TEST(EndToEnd, BotsJoinARoomAPlayerMade) {
    const auto state = FreshDir("join");
    auto started =
        server::app::EmbeddedServer::Start(server::app::ServerConfig::Embedded(state, "fast"));
    ASSERT_TRUE(started) << started.error();
    const auto knowledge = Knowledge();

    // No thread drives this loop. The test has to alternate RunFor, which handles the network,
    // with Step, which lets the player act.
    engine::NetworkLoop loop;
    server::bots::Bot player(knowledge, loop, started.value()->RouterUrl(), "Player", 3);
    // The player and the three bots set in perRoom below make four, so the match starts when the
    // last one is in.
    player.StartWhenLobbyHas(4);
    player.Start();
    // At most 400 turns of 5 ms, about two seconds, for the room to be made. ReadyToAsk holds the
    // request back until the player can send it.
    for (int i = 0; i < 400 && player.RoomId().empty(); ++i) {
        loop.RunFor(0.005);
        if (player.ReadyToAsk())
            player.AskNewGame(true, 1);
        player.Step(server::game::GameServer::UnixNow());
    }
    // The room id is the code the bots join by, so the test cannot go on without it.
    ASSERT_FALSE(player.RoomId().empty());

    server::bots::BotRunOptions options;
    options.routerPort = started.value()->RouterPort();
    options.joinCode = player.RoomId();
    options.perRoom = 3;
    options.patienceSeconds = 1;
    options.timeoutSeconds = 120;
    server::bots::RunReport run;
    // The flag is polled while the bots run, so it is atomic. The report itself is read only after
    // join.
    std::atomic<bool> botsDone = false;
    std::thread bots([&] {
        run = server::bots::RunBots(knowledge, options);
        botsDone = true;
    });
    const double deadline = server::game::GameServer::UnixNow() + 120;
    // Ends when the player is done, when the bots have returned, perhaps early, or after 120
    // seconds, so a stuck match cannot hang the test.
    while (!player.Done() && !botsDone && server::game::GameServer::UnixNow() < deadline) {
        loop.RunFor(0.005);
        player.Step(server::game::GameServer::UnixNow());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    bots.join();
    EXPECT_TRUE(player.IsHost());
    EXPECT_EQ(player.GetPhase(), server::bots::Bot::Phase::Ended) << player.Failure();
    ASSERT_EQ(run.rooms.size(), 1u);
    EXPECT_EQ(run.rooms[0].roomId, player.RoomId());
    EXPECT_TRUE(run.AllEnded()) << server::bots::RoomLine(run.rooms[0]);
    // Both sides must have been told the same reason for the end.
    EXPECT_EQ(run.rooms[0].reason, player.Result().reason);
    started.value()->Stop();
    std::filesystem::remove_all(state);
}

// Reads a child's stdout line by line.
std::string ReadLine(FILE* in) {
    std::string line;
    // c is an int so that EOF differs from each byte value. The newline is dropped, so an empty
    // result means a blank line or the end of the output.
    for (int c = std::fgetc(in); c != EOF && c != '\n'; c = std::fgetc(in))
        line += static_cast<char>(c);
    return line;
}

// The shipped programs as a player would start them: vexor-server in its
// own process, vexor-bots against it, then a clean stop on SIGTERM.
TEST(EndToEnd, TheProgramsPlayAMatchAndStopCleanly) {
    const auto state = FreshDir("process");
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child sends its stdout into the pipe and becomes the server. Port 0 asks the system for
    // a free port, so the number has to be read from the banner. If exec fails, _exit leaves
    // without running the rest of the tests in the child.
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execl(VEXOR_SERVER_BINARY, VEXOR_SERVER_BINARY, "--router-port", "0", "--game-port", "0",
                "--bind", "127.0.0.1", "--profile", "fast", "--state-dir", state.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    // With the parent's write end closed, only the server holds one. If it exits before printing,
    // ReadLine gets end of file instead of waiting forever.
    FILE* serverOut = ::fdopen(out[0], "r");
    const auto banner = ReadLine(serverOut);
    std::smatch port;
    ASSERT_TRUE(std::regex_search(banner, port, std::regex("ws://127\\.0\\.0\\.1:(\\d+)/ws")))
        << banner;

    const std::string command = std::string(VEXOR_BOTS_BINARY) +
                                " --router 127.0.0.1:" + port[1].str() +
                                " --rooms 1 --per-room 4 --seed 5 --timeout 120 --patience 1";
    FILE* bots = ::popen(command.c_str(), "r");
    ASSERT_TRUE(bots);
    std::vector<std::string> lines;
    // Output is read to its end before pclose, which then waits for the program and returns its
    // status.
    for (auto line = ReadLine(bots); !line.empty(); line = ReadLine(bots))
        lines.push_back(line);
    const int botsStatus = ::pclose(bots);
    EXPECT_TRUE(WIFEXITED(botsStatus) && WEXITSTATUS(botsStatus) == 0);
    // One line for the single room and one for the total.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::regex_search(
        lines[0], std::regex("^room [A-Z0-9]{6}: (Agents|Vexors) won, reason [1-6] ")))
        << lines[0];
    EXPECT_TRUE(lines[1].starts_with("total: 1/1 rooms ended")) << lines[1];

    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A process killed by SIGTERM's default action would fail WIFEXITED, so this shows that the
    // server handled the signal and exited with 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The read end stays open until the server has exited, because writing to a pipe without a
    // reader would raise SIGPIPE in it.
    std::fclose(serverOut);
    EXPECT_TRUE(std::filesystem::exists(state / "netcode.key"));
    std::filesystem::remove_all(state);
}

}  // namespace
}  // namespace vexor::e2e
