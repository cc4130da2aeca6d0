/*
 * Runs the server inside the test process and checks how flags, a JSON file and the machine shape
 * its configuration, and how a started server treats its key file, addresses and limits.
 * Configurations are parsed or built first, then handed to EmbeddedServer::Start, whose result
 * must be tested before use because it can hold an error. Tests that write to disk take a scratch
 * directory from TempDir. Two of them change state shared by the whole process or thread, the log
 * sink and the CPU affinity, and put it back.
 */
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <vector>

#include "common/Log.h"
#include "engine/websocket/WebSocket.h"
#include "server/app/EmbeddedServer.h"

namespace vexor::e2e {
namespace {

namespace app = server::app;

// The process id separates runs side by side, and the name separates tests within one run. Process
// ids are reused, so old contents are removed first: a leftover key file would be loaded where the
// key test expects a new one to be made.
std::filesystem::path TempDir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() /
               ("vexor-startup-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(ServerConfig, FlagsOverrideTheFileAndBadInputIsNamed) {
    const auto dir = TempDir("config");
    const auto file = dir / "server.json";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the parser opens the file.
    std::ofstream(file) << R"({"router-port": 9000, "bind": "0.0.0.0", "public": "192.168.1.20",
                              "game-servers": 3, "game-threads": 4, "profile": "fast"})";
    // The arguments are string views, so the path needs a named string that outlives them.
    const std::string path = file.string();
    // The flag stands before --config on purpose: 9100 must beat the file's 9000 by being a flag,
    // not by coming last.
    std::vector<std::string_view> args = {"--router-port", "9100", "--config", path};
    auto config = app::ParseServerArgs(args);
    ASSERT_TRUE(config) << config.error();
    EXPECT_EQ(config->routerPort, 9100);
    EXPECT_EQ(config->bind, "0.0.0.0");
    EXPECT_EQ(config->publicHost, "192.168.1.20");
    EXPECT_EQ(config->gameServers, 3);
    EXPECT_EQ(config->gameThreads, 4);
    // The default depends on the machine, so only its range can be checked.
    const int threads = app::ServerConfig{}.gameThreads;
    EXPECT_TRUE(threads >= 1 && threads <= 16) << threads;
    EXPECT_EQ(app::ServerConfig::Embedded(dir).gameThreads, 1) << "vexor play's server";
    EXPECT_EQ(config->profile, "fast");
    // Neither the file nor a flag sets this port, so the built-in default must show through.
    EXPECT_EQ(config->gamePort, 40000);

    struct Case {
        const char* json;
        const char* error;
    };
    // A message has to name the offending setting. The cases include a number given as a string, a
    // port above 65535, and "config", which is a valid flag but not a valid setting inside a file.
    const Case files[] = {
        {R"({"router-prot": 1})", "unknown setting \"router-prot\""},
        {R"({"config": "other.json"})", "unknown setting \"config\""},
        {R"({"router-port": "80"})", "bad value for \"router-port\""},
        {R"({"router-port": 70000})", "bad value for \"router-port\""},
        {R"({"game-servers": -1})", "bad value for \"game-servers\""},
        {R"([1, 2])", "is not a JSON object"},
        {R"({"profile": "slow"})", "profile must be normal or fast"},
    };
    for (const auto& c : files) {
        // Opening the file for output truncates it, so nothing of the previous case remains.
        std::ofstream(file) << c.json;
        app::ServerConfig ignored;
        auto loaded = app::LoadConfigFile(file, ignored);
        ASSERT_FALSE(loaded) << c.json;
        EXPECT_NE(loaded.error().find(c.error), std::string::npos) << loaded.error();
    }
    // These cover a flag without its value, a value that is no number, 65536 as the first port too
    // large, zero threads, an unknown flag, a bare word and a file that cannot be opened.
    const std::vector<std::vector<std::string_view>> flags = {
        {"--router-port"},
        {"--router-port", "x"},
        {"--game-port", "65536"},
        {"--game-threads", "0"},
        {"--nope", "1"},
        {"stray"},
        {"--config", "/no/such/file.json"},
    };
    for (const auto& f : flags)
        EXPECT_FALSE(app::ParseServerArgs(f)) << f[0];
    std::filesystem::remove_all(dir);
}

// The private key is made once, kept private, reused on the next start and
// never written to the log.
TEST(ServerStartup, PrivateKeyIsMadeOnceKeptPrivateAndNeverLogged) {
    const auto dir = TempDir("key");
    std::string logged;
    // The sink writes to a local string by reference, so it is cleared further down while that
    // string still exists.
    Log::SetSink([&](LogLevel, std::string_view tag, std::string_view line) {
        logged += std::string(tag) + ": " + std::string(line) + "\n";
    });
    std::string firstKey;
    // Both runs use the same directory: the first has to create the key and the second has to find
    // it.
    for (int run = 0; run < 2; ++run) {
        auto server = app::EmbeddedServer::Start(app::ServerConfig::Embedded(dir));
        ASSERT_TRUE(server) << server.error();
        server.value()->Stop();
        const auto keyFile = dir / "netcode.key";
        struct stat st {};
        ASSERT_EQ(::stat(keyFile.c_str(), &st), 0);
        // The mask drops the file type bits; 0600 leaves read and write to the owner and nothing
        // to group or others.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        std::ifstream in(keyFile);
        std::string key;
        in >> key;
        // 64 hex digits are 32 bytes.
        EXPECT_TRUE(std::regex_match(key, std::regex("[0-9a-fA-F]{64}")));
        if (run == 0)
            firstKey = key;
        EXPECT_EQ(key, firstKey) << "the second start reuses the key";
    }
    Log::SetSink({});
    // This also proves that the sink captured the startup lines, so the two searches below do not
    // pass merely because the log is empty.
    EXPECT_NE(logged.find("made a new private key"), std::string::npos);
    EXPECT_EQ(logged.find(firstKey), std::string::npos);
    // Looking for the first 16 digits catches a shortened key, which the full search would miss.
    EXPECT_EQ(logged.find(firstKey.substr(0, 16)), std::string::npos);

    // A key file with unusable contents must make Start fail instead of letting the server run
    // with some other key.
    std::ofstream(dir / "broken.key") << "not a key";
    auto config = app::ServerConfig::Embedded(dir);
    config.privateKeyFile = dir / "broken.key";
    auto broken = app::EmbeddedServer::Start(config);
    EXPECT_FALSE(broken);
    std::filesystem::remove_all(dir);
}

// The standalone server runs a game server per CPU it was given (as taskset
// gives them), so its clients grow with the cores; vexor play's stays one.
TEST(ServerConfig, DefaultGameServersFollowTheCpusGiven) {
    // The original mask decides which CPUs may be used below and is what gets restored afterwards.
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    std::vector<int> allowed;
    // The allowed CPUs need not be numbered from 0 or without gaps, so their numbers are
    // collected. Three are enough to see the count grow; a machine with fewer simply gives fewer
    // rounds.
    for (int cpu = 0; cpu < CPU_SETSIZE && allowed.size() < 3; ++cpu) {
        if (CPU_ISSET(cpu, &all))
            allowed.push_back(cpu);
    }
    for (std::size_t given = 1; given <= allowed.size(); ++given) {
        cpu_set_t some;
        CPU_ZERO(&some);
        for (std::size_t i = 0; i < given; ++i)
            CPU_SET(allowed[i], &some);
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        // The configuration is built after the mask is narrowed, because the default reads the
        // CPUs at that moment: with two allowed it must be 2.
        EXPECT_EQ(app::ServerConfig{}.gameServers, static_cast<int>(given));
    }
    // Later tests on this thread would otherwise inherit the narrow mask. It also means that the 1
    // expected below cannot come from having a single CPU.
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(app::ServerConfig::Embedded("unused").gameServers, 1);
}

// Bound to every interface, the tokens still name an address clients can
// reach; several game servers each get their own port.
TEST(ServerStartup, WildcardBindNamesAReachableAddressForEachGameServer) {
    const auto dir = TempDir("wildcard");
    auto config = app::ServerConfig::Embedded(dir);
    config.bind = "0.0.0.0";
    config.gameServers = 2;
    auto server = app::EmbeddedServer::Start(config);
    ASSERT_TRUE(server) << server.error();
    const auto addresses = server.value()->GameAddresses();
    ASSERT_EQ(addresses.size(), 2u);
    for (const auto& a : addresses) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The wildcard address itself would be useless to a client as a destination.
        EXPECT_EQ(a.ToString().rfind("127.0.0.1:", 0), 0u) << a.ToString();
        EXPECT_NE(a.Port(), 0);
    }
    EXPECT_NE(addresses[0].Port(), addresses[1].Port());
    EXPECT_EQ(server.value()->RouterUrl(),
              "ws://127.0.0.1:" + std::to_string(server.value()->RouterPort()) + "/ws");
    server.value()->Stop();
    std::filesystem::remove_all(dir);
}

// Limits given as flags bind the running router: a third socket from one
// address is refused, and sockets that never join are closed.
TEST(ServerStartup, LimitsFromTheFlagsBindTheRunningServer) {
    const auto dir = TempDir("limits");
    const std::string state = dir.string();
    // Port 0 asks the system for any free port, which keeps the test from clashing with a server
    // already running. The real port is then taken from RouterUrl.
    const std::vector<std::string_view> args = {"--router-port",
                                                "0",
                                                "--game-port",
                                                "0",
                                                "--state-dir",
                                                state,
                                                "--max-connections-per-address",
                                                "2",
                                                "--join-timeout",
                                                "1"};
    auto config = app::ParseServerArgs(args);
    ASSERT_TRUE(config) << config.error();
    auto server = app::EmbeddedServer::Start(config.value());
    ASSERT_TRUE(server) << server.error();
    engine::NetworkLoop loop;
    // The loop and the counters are declared before the sockets and so are destroyed after them;
    // the callbacks hold references to the counters.
    int opened = 0, ended = 0;
    std::vector<std::shared_ptr<engine::WebSocket>> sockets;
    for (int i = 0; i < 3; ++i) {
        sockets.push_back(engine::WebSocket::Create(
            loop, server.value()->RouterUrl(),
            {.onOpen = [&](engine::WebSocket&) { ++opened; },
             .onMessage = {},
             .onError = [&](engine::WebSocket&, std::string_view) { ++ended; },
             .onClose = [&](engine::WebSocket&, int, std::string_view) { ++ended; }}));
        sockets.back()->Open();
        // Waits for socket i to open or end before the next one is made, so the third is the one
        // over the cap. For i = 2 the loop runs until three outcomes are in, or for about one
        // second.
        for (int wait = 0; wait < 100 && opened + ended <= i; ++wait)
            loop.RunFor(0.01);
    }
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(ended, 1) << "the third socket from this address";
    // The join timeout is 1, and this allows about four seconds for it. The refused socket already
    // counts as one end, so the two idle ones bring the total to 3.
    for (int wait = 0; wait < 400 && ended < 3; ++wait)
        loop.RunFor(0.01);
    EXPECT_EQ(ended, 3) << "sockets that never joined";
    const auto stats = server.value()->Stats().router;
    EXPECT_EQ(stats.joinTimeouts, 2u);
    EXPECT_EQ(stats.sockets.refusedOverCap, 1u);
    server.value()->Stop();
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vexor::e2e
