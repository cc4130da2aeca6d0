/*
 * Checks how router settings are merged from a JSON file, parsed from host and port text and
 * validated, and where the memory classes begin. The file tests write each case to disk and merge
 * it into a fresh RouterConfig, so no case sees the values of another. The result of MergeFile has
 * two layers: whether the file was acceptable, and, if so, whether it named a host.
 */
#include "net/router/RouterConfig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "net/router/PlatformManager.h"

namespace vexor::net::router {
namespace {

// The directory name includes the test's name, which keeps the tests of this fixture apart, and it
// is removed with its contents afterwards.
class RouterConfigFile : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("vexor-router-config-" +
               std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::filesystem::path Write(const std::string& text) {
        const auto file = dir / "client.json";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the path is handed out. Each call replaces the previous text.
        std::ofstream(file) << text;
        return file;
    }

    std::filesystem::path dir;
};

TEST_F(RouterConfigFile, KeysOverrideDefaultsAndAnAbsentAltPortFollowsThePort) {
    struct Case {
        const char* text;
        // Tells whether the file itself has a host key. Port 81 alone is merged and yet gives
        // false, since the host is still the default.
        bool namesHost;
        // With port 9000 and no altPort, both become 9000. Keys outside the router object, such as
        // "store", are ignored.
        RouterConfig expected;
    } cases[] = {
        {R"({"router": {"host": "10.0.0.5", "port": 8080, "altPort": 8443, "path": "/r"}})",
         true,
         {"10.0.0.5", 8080, 8443, "/r"}},
        {R"({"router": {"host": "lan-box", "port": 9000}})", true, {"lan-box", 9000, 9000, "/ws"}},
        {R"({"router": {"port": 81}, "store": "elsewhere"})", false, {"127.0.0.1", 81, 81, "/ws"}},
        {R"({"other": 1})", false, {}},
    };
    for (const auto& c : cases) {
        RouterConfig config;
        const auto named = RouterConfig::MergeFile(Write(c.text), config);
        // Tests only that the file was accepted; the flag inside is compared on the next line.
        ASSERT_TRUE(named) << c.text << ": " << named.error();
        EXPECT_EQ(named.value(), c.namesHost) << c.text;
        EXPECT_EQ(config.HostName, c.expected.HostName) << c.text;
        EXPECT_EQ(config.Port, c.expected.Port) << c.text;
        EXPECT_EQ(config.AltPort, c.expected.AltPort) << c.text;
        EXPECT_EQ(config.Path, c.expected.Path) << c.text;
    }
}

// Inside the router object an unknown key is an error, unlike outside it. A port given as the text
// "80" is not converted, and 0 and 70000 lie outside 1 to 65535.
TEST_F(RouterConfigFile, BadFilesAreErrorsThatNameTheProblemAndChangeNothing) {
    struct Case {
        const char* text;
        const char* mentions;
    } cases[] = {
        {"{not json", "not a JSON object"},
        {"[1, 2]", "not a JSON object"},
        {R"({"router": 5})", "\"router\" must be an object"},
        {R"({"router": {"host": 5}})", "\"host\" must be a string"},
        {R"({"router": {"port": 0}})", "\"port\" must be a port number"},
        {R"({"router": {"altPort": 70000}})", "\"altPort\" must be a port number"},
        {R"({"router": {"port": "80"}})", "\"port\" must be a port number"},
        {R"({"router": {"hostname": "x"}})", "unknown key \"hostname\""},
    };
    for (const auto& c : cases) {
        RouterConfig config;
        const auto file = Write(c.text);
        const auto result = RouterConfig::MergeFile(file, config);
        ASSERT_FALSE(result) << c.text;
        EXPECT_NE(result.error().find(c.mentions), std::string::npos) << result.error();
        // The message must also name the file, so that a user knows which one to correct.
        EXPECT_NE(result.error().find(file.string()), std::string::npos) << result.error();
        // A rejected file has to leave the defaults in place.
        EXPECT_EQ(config.HostName, RouterConfig{}.HostName);
        EXPECT_EQ(config.Port, 80);
    }
    RouterConfig untouched;
    // An absent file is no error: the merge succeeds and reports that no host was named.
    const auto missing = RouterConfig::MergeFile(dir / "absent.json", untouched);
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing.value());
}

// Ports 1 and 65535 are the accepted ends, with 0 and 65536 just outside. An IPv6 address needs
// brackets, which are dropped from the host, because in "::1:80" the port could not be told from
// the address. A port followed by a letter, as in "8o", is refused whole.
TEST(RouterConfig, HostPortAndValidation) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        std::int32_t port;
    } cases[] = {
        {"127.0.0.1:8080", true, "127.0.0.1", 8080},
        {"router.lan:1", true, "router.lan", 1},
        {"[::1]:65535", true, "::1", 65535},
        {"::1:80", false, "", 0},
        {"host", false, "", 0},
        {"host:", false, "", 0},
        {":80", false, "", 0},
        {"host:0", false, "", 0},
        {"host:65536", false, "", 0},
        {"host:8o", false, "", 0},
        {"host:-1", false, "", 0},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseHostPort(c.text);
        ASSERT_EQ(parsed.has_value(), c.ok) << c.text;
        // A refused text leaves no value, so the comparisons below must be skipped.
        if (!c.ok)
            continue;
        EXPECT_EQ(parsed->host, c.host);
        EXPECT_EQ(parsed->port, c.port);
    }
    // The path must start with a slash and hold no space or line break, since it goes into the
    // request line of the upgrade, where a line break would begin a new header. A host may not
    // contain characters such as "/" or "@" that have their own meaning in a URL.
    const std::pair<RouterConfig, bool> configs[] = {
        {{}, true},
        {{"::1", 8080, 8443, "/r/ws"}, true},
        {{"", 80, 80, "/ws"}, false},
        {{"h", 80, 0, "/ws"}, false},
        {{"h", 80, 80, "ws"}, false},
        {{"evil/x?", 80, 80, "/ws"}, false},
        {{"user@h", 80, 80, "/ws"}, false},
        {{"h", 80, 80, "/ws\r\nX-Injected: 1"}, false},
        {{"h", 80, 80, "/w s"}, false},
    };
    for (const auto& [config, valid] : configs)
        EXPECT_EQ(config.Validate().ok(), valid) << config.HostName << " " << config.Path;
}

TEST(PlatformManager, MemoryClassBoundaries) {
    using C = PlatformManager::MemoryClass;
    // Each class begins at its own bound: 3071 is still Low and 3072 is Mid, 6143 is still Mid and
    // 6144 is High.
    const std::pair<std::uint64_t, C> cases[] = {
        {0, C::Low},    {3071, C::Low},  {3072, C::Mid},
        {6143, C::Mid}, {6144, C::High}, {65536, C::High},
    };
    for (const auto& [megabytes, expected] : cases)
        EXPECT_EQ(PlatformManager::Classify(megabytes), expected) << megabytes;
}

}  // namespace
}  // namespace vexor::net::router
