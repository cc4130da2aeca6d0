// The `vexor` binary, headless, against a router on loopback that is killed
// and brought back.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "frontend/ClientProcess.h"
#include "net/router/RouterFixture.h"
#include "server/app/EmbeddedServer.h"

extern char** environ;

namespace vexor::frontend {
namespace {

using net::router::testing::Bytes;
using net::router::testing::Finished;
using net::router::testing::Str;
using net::router::testing::TestRouter;
namespace fs = std::filesystem;
using testing::ClientProcess;

// Gives each test a directory of its own, which its clients also get as HOME. A client is observed
// only from outside: by the packets a router receives, the settings it stores, its log lines and
// its exit code.
class HeadlessClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep parallel runs apart; the removal below clears what an
        // earlier run with the same id may have left.
        home = fs::temp_directory_path() /
               ("vexor-headless-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(home);
        fs::create_directories(home);
    }
    void TearDown() override {
        // The logs are printed before the directory is deleted, as they are the only account of
        // what a client did.
        if (HasFailure()) {
            for (const auto& entry : fs::directory_iterator(home)) {
                if (entry.path().extension() == ".log")
                    std::cerr << std::ifstream(entry.path()).rdbuf();
            }
        }
        fs::remove_all(home);
    }

    // The router runs on the test's thread and answers only while this turns its loop. Waits on a
    // log or a settings file go through here too, so that the client is still served meanwhile.
    bool RunUntil(TestRouter& router, const std::function<bool()>& done, double seconds = 5.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            router.loop.RunFor(0.005);
        }
        return true;
    }

    // Reads the whole file afresh on each call. A log not yet created gives an empty string, so
    // polling can begin before the client has written anything.
    std::string Log(const char* name) const {
        std::ifstream in(home / name);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static std::string Stored(const fs::path& settings, const char* key) {
        std::ifstream in(settings);
        // With exceptions off, a missing or half-written file parses to a discarded value, which
        // is no object and so yields an empty string. The caller just polls again.
        const auto json = nlohmann::json::parse(in, nullptr, false);
        return json.is_object() && json.contains(key) && json[key].is_string()
                   ? json[key].get<std::string>()
                   : std::string();
    }

    fs::path home;
};

TEST_F(HeadlessClientTest, JoinsFetchesTheProfileSurvivesARouterRestartAndEndsOnSigterm) {
    // Optional, so the router can be destroyed in mid-test and built again on the same port.
    std::optional<TestRouter> router(std::in_place);
    ASSERT_TRUE(router->listening);
    const std::uint16_t port = router->Port();
    const fs::path dataDir = home / "one";
    ClientProcess client({"--headless", "--router", "127.0.0.1:" + std::to_string(port),
                          "--data-dir", dataDir.string()},
                         home);
    ASSERT_TRUE(client.Started());

    ASSERT_TRUE(RunUntil(*router, [&] { return router->Count("UG") == 1; }));
    const auto* join = router->Received("JO")[0]->As<Packets::RouterJoin>();
    ASSERT_NE(join, nullptr);
    // A fresh data directory has no profile yet, so the first join carries no user id. The device
    // id is kept to compare with the settings file and with the join after the restart.
    EXPECT_EQ(Str(join->UserID()), "");
    const std::string deviceId = Str(join->DeviceID());
    const Bytes profile = Finished(128, [](flatbuffers::FlatBufferBuilder& b) {
        return Packets::CreateUserGetResponse(b, b.CreateString("u-9"), b.CreateString("Nova"));
    });
    router->Send(router->Latest(), "u", "UG", profile);
    // Stored as soon as it is known: a killed client keeps it.
    ASSERT_TRUE(
        RunUntil(*router, [&] { return Stored(dataDir / "settings.json", "user_id") == "u-9"; }));
    EXPECT_EQ(Stored(dataDir / "settings.json", "device_id"), deviceId);

    // Killed: its sockets drop without a goodbye. Back on the same port.
    router.reset();
    // Leaves a gap with nothing listening, so the client has to come back by itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    router.emplace(port);
    ASSERT_TRUE(router->listening) << router->listenError;
    // The new router starts with empty records, so the rejoin counts as 1, not 2. The last check
    // on "UG" likewise covers only the time since the restart.
    ASSERT_TRUE(RunUntil(*router, [&] { return router->Count("JO") == 1; }));
    const auto* rejoin = router->Received("JO")[0]->As<Packets::RouterJoin>();
    ASSERT_NE(rejoin, nullptr);
    EXPECT_EQ(Str(rejoin->UserID()), "u-9");
    EXPECT_EQ(Str(rejoin->DeviceID()), deviceId);

    client.Signal(SIGTERM);
    // The router's loop stands still during Wait, so the client must exit without an answer from
    // it. The turns that follow let the router notice the dropped connection.
    EXPECT_EQ(client.Wait(3.0), 0);
    ASSERT_TRUE(RunUntil(*router, [&] { return router->disconnected.size() == 1; }));
    EXPECT_EQ(router->Count("UG"), 0u) << "the profile was already known";
}

TEST_F(HeadlessClientTest, ClientsWithTheirOwnDataDirectoriesAreDifferentDevices) {
    TestRouter router;
    ASSERT_TRUE(router.listening);
    const std::string address = "127.0.0.1:" + std::to_string(router.Port());
    ClientProcess a({"--headless", "--router", address, "--data-dir", (home / "a").string()}, home);
    // Uses the "=" spelling of both options, so the two forms are tested side by side.
    ClientProcess b({"--headless", "--router=" + address, "--data-dir=" + (home / "b").string()},
                    home);
    ASSERT_TRUE(RunUntil(router, [&] { return router.Count("JO") == 2; }));
    // The joins may arrive in either order; the test only needs the two ids to differ.
    const auto* first = router.Received("JO")[0]->As<Packets::RouterJoin>();
    const auto* second = router.Received("JO")[1]->As<Packets::RouterJoin>();
    ASSERT_TRUE(first && second);
    EXPECT_NE(Str(first->DeviceID()), Str(second->DeviceID()));
    a.Signal(SIGINT);
    b.Signal(SIGTERM);
    EXPECT_EQ(a.Wait(3.0), 0);
    EXPECT_EQ(b.Wait(3.0), 0);
}

TEST_F(HeadlessClientTest, InviteLinksReachTheClientAlreadyRunning) {
    TestRouter router;
    ASSERT_TRUE(router.listening);
    const std::string address = "127.0.0.1:" + std::to_string(router.Port());
    const std::string dataDir = (home / "shared").string();
    ClientProcess first(
        {"--headless", "--router", address, "--data-dir", dataDir, "vexor://join/ABCDE"}, home,
        "first.log");
    // The second client starts only after this line is logged, when the first is surely up and
    // handling links.
    ASSERT_TRUE(RunUntil(router, [&] {
        return Log("first.log").find("invite link for room ABCDE") != std::string::npos;
    }));
    ClientProcess second(
        {"--headless", "--router", address, "--data-dir", dataDir, "vexor://join/QWERTY"}, home,
        "second.log");
    EXPECT_EQ(second.Wait(3.0), 0) << "it hands the link over and ends";
    EXPECT_TRUE(RunUntil(router, [&] {
        return Log("first.log").find("invite link for room QWERTY") != std::string::npos;
    }));
    ASSERT_TRUE(RunUntil(router, [&] { return router.Count("JO") >= 1; }));
    // Gives a late join from the second client time to show; without it the count could be checked
    // too early.
    router.loop.RunFor(0.1);
    EXPECT_EQ(router.Count("JO"), 1u) << "the second never joined";
    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(3.0), 0);
}

// A creates a private room; B runs without a request; the desktop opens
// the room's link (in lower case) in a new `vexor`, which hands it to B and
// ends; B joins A's room by it.
TEST_F(HeadlessClientTest, ALinkOpenedWhileTheGameRunsJoinsItsRoomInTheRunningClient) {
    auto started = server::app::EmbeddedServer::Start(
        server::app::ServerConfig::Embedded(home / "server", "fast"));
    ASSERT_TRUE(started) << started.error();
    server::app::EmbeddedServer& server = *started.value();
    const std::string address = server.RouterHost() + ":" + std::to_string(server.RouterPort());
    // Returns what the first group of the pattern matched, so each pattern needs one, even a fixed
    // text such as "(main menu: player)". An empty string means that 8 s passed without a match.
    // It only sleeps between reads, since the embedded server needs no turns from the test.
    const auto waitFor = [&](const char* log, const std::string& pattern) {
        const std::regex re(pattern);
        std::smatch match;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        while (std::chrono::steady_clock::now() < end) {
            const std::string text = Log(log);
            if (std::regex_search(text, match, re))
                return match[1].str();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::string();
    };
    ClientProcess a({"--headless", "--router", address, "--data-dir", (home / "a").string(),
                     "--play", "private"},
                    home, "a.log");
    const std::string room = waitFor("a.log", "room ([A-Z0-9]+) assigned");
    ASSERT_FALSE(room.empty()) << "A got no room";
    const std::string dataB = (home / "b").string();
    ClientProcess b({"--headless", "--router", address, "--data-dir", dataB}, home, "b.log");
    // B has to be up before the link is opened, or the new process would find no running client to
    // hand it to.
    ASSERT_FALSE(waitFor("b.log", "(main menu: player)").empty()) << "B has no profile";

    std::string lower = room;
    // A room "AB12" would be opened as "ab12", while B's log must name it in capitals again. The
    // cast is needed because tolower is undefined for negative char values.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Started without a router address: the data directory it shares with B is what leads it to
    // the running client.
    ClientProcess opened({"--data-dir", dataB, "vexor://join/" + lower}, home, "opened.log");
    EXPECT_EQ(opened.Wait(5.0), 0) << "it hands the link over and ends";
    EXPECT_FALSE(waitFor("b.log", "(room " + room + " assigned)").empty());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    std::uint64_t joins = 0;
    while (joins < 2 && std::chrono::steady_clock::now() < end) {
        // The sum starts over on each pass. Otherwise one join seen on two passes would already
        // read as 2.
        joins = 0;
        for (const auto& game : server.Stats().gameServers)
            joins += game.joins;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(joins, 2u) << "A and B in the room";
    a.Signal(SIGTERM);
    b.Signal(SIGTERM);
    EXPECT_EQ(a.Wait(3.0), 0);
    EXPECT_EQ(b.Wait(3.0), 0);
    server.Stop();
}

TEST_F(HeadlessClientTest, CommandLineMistakesEndTheRunWithAnError) {
    fs::create_directories(home / "config" / "vexor");
    // The clients get home/config as XDG_CONFIG_HOME, so a run without arguments picks this file
    // up, and its port is a string. It stays in place for the other cases too, and --help must
    // still end with 0.
    std::ofstream(home / "config" / "vexor" / "client.json") << R"({"router": {"port": "x"}})";
    struct Case {
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {{}, 2},  // a config file that does not parse is no empty run
        {{"--router", "nohost"}, 2},
        {{"--router", "h:1", "--alt-port", "0"}, 2},
        {{"--bogus"}, 2},
        {{"--router"}, 2},
        {{"--router", "h:1", "--config", (home / "absent.json").string()}, 2},
        {{"--local", "--profile", "slow"}, 2},
        {{"--help"}, 0},
    };
    for (const auto& c : cases) {
        ClientProcess client(c.args, home);
        ASSERT_TRUE(client.Started());
        // Wait gives -1 for a client that hangs or dies by a signal, so neither can pass for an
        // expected code.
        EXPECT_EQ(client.Wait(3.0), c.code) << (c.args.empty() ? "(none)" : c.args[0]);
    }
    // A bare run with nothing configured plays a local match: the client
    // match tests cover it.
}

}  // namespace
}  // namespace vexor::frontend
