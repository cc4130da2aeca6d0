// The whole chain on loopback: the reference server and bots in this
// process, the client joining through router, matchmaker and game server and
// following the match in its model to the end.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "app/ClientApp.h"
#include "app/LocalPlay.h"
#include "frontend/ClientProcess.h"
#include "frontend/UserManager.h"
#include "match/GameplayManager.h"

namespace vexor::app {
namespace {

namespace fs = std::filesystem;
using frontend::testing::ClientProcess;
using match::GameplayManager;

// Gives each test its own folder for server data, client data and logs. The path holds the process
// id and the test's name, so tests running at the same time do not share files.
class ClientMatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home = fs::temp_directory_path() /
               ("vexor-client-match-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left behind by an earlier run with the same process id would mix old logs into
        // this one.
        fs::remove_all(home);
        fs::create_directories(home);
    }
    void TearDown() override { fs::remove_all(home); }

    // A failed start is recorded as a test failure and returned as null, so each test still has to
    // assert on the result before using it.
    std::unique_ptr<LocalPlay> StartServer(int bots) {
        auto local = LocalPlay::Start(home / "server", bots);
        EXPECT_TRUE(local) << (local ? "" : local.error());
        return local ? std::move(local.value()) : nullptr;
    }

    ClientOptions Options(const LocalPlay& server, PlayRequest::Kind kind) {
        ClientOptions options;
        options.headless = true;
        options.empty = false;
        options.router = net::router::HostPort{server.RouterHost(), server.RouterPort()};
        options.dataDir = home / "client";
        options.play.kind = kind;
        // Without this the client would not leave by itself after the match, and the test relies
        // on Run returning.
        options.play.exitAfterGame = true;
        return options;
    }

    // A file that does not exist yet reads as empty, so waiting may begin before the process has
    // created its log.
    static std::string ReadLog(const fs::path& file) {
        std::ifstream in(file);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // Waits until `pattern` matches the log; the first group of the match.
    static std::string WaitForLog(const fs::path& file, const std::string& pattern,
                                  double seconds) {
        const std::regex re(pattern);
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            std::smatch m;
            // The whole log is read again each round, so a line written before the wait began is
            // found too. The match refers to this string, so its text is copied out while the
            // string is alive.
            const std::string log = ReadLog(file);
            if (std::regex_search(log, m, re))
                return m.size() > 1 ? m[1].str() : m[0].str();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }

    fs::path home;
};

TEST_F(ClientMatchTest, APublicMatchEndsInTheClientsModelAsTheServerDecided) {
    auto server = StartServer(5);
    ASSERT_TRUE(server);
    auto options = Options(*server, PlayRequest::Kind::Public);
    auto router = ResolveRouter(options);
    ASSERT_TRUE(router) << router.error();
    ClientApp client(options, router.value());
    // The bots are started from the room callback, so the client already has its room when they
    // set out.
    client.SetOnRoomJoined([&] { server->StartBots(7); });
    EXPECT_EQ(client.Run(), 0);

    // The bots' own report gives an independent record of the room, winner and reason to hold the
    // client's model against.
    const auto bots = server->WaitForBots();
    ASSERT_TRUE(bots);
    ASSERT_EQ(bots->rooms.size(), 1u);
    const auto& room = bots->rooms[0];
    EXPECT_TRUE(room.ok) << room.failure;

    auto* gm = GameplayManager::i();
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(gm->GetState(), GameplayManager::State::Finished);
    ASSERT_TRUE(gm->GameEndData);
    EXPECT_EQ(gm->GameEndData->WinnerGroup, room.winner);
    EXPECT_EQ(gm->GameEndData->Reason, room.reason);
    EXPECT_EQ(gm->GameSettings.RoomID, room.roomId);

    // The client and the five bots, each once, the local one by its profile.
    ASSERT_EQ(gm->GetNumPlayers(), 6);
    // A set drops duplicates, so finding 1 to 6 among exactly six players proves that each number
    // occurs once.
    std::set<int> numbers;
    int local = 0;
    for (const auto& player : gm->GetPlayers()) {
        numbers.insert(player.Number);
        if (player.IsCurrent) {
            ++local;
            EXPECT_EQ(player.Name, frontend::UserManager::i()->CurrentUser.Name);
        }
    }
    EXPECT_EQ(numbers, (std::set<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(local, 1);
    // Every Vexor the server named at the end is marked in the model.
    for (auto vexor : gm->GameEndData->Vexors)
        EXPECT_TRUE(gm->GetPlayer(vexor)->Vexor);
}

// Host and guest run as processes of their own, so what they saw is checked through their log
// files.
TEST_F(ClientMatchTest, ASecondClientJoinsAPrivateRoomByItsCode) {
    auto server = StartServer(0);
    ASSERT_TRUE(server);
    const std::string router = server->RouterHost() + ":" + std::to_string(server->RouterPort());
    ClientProcess host({"--headless", "--router", router, "--play", "private", "--data-dir",
                        (home / "host").string()},
                       home, "host.log");
    ASSERT_TRUE(host.Started());
    // The group picks out the code alone: "room AB12 assigned; loading" gives "AB12". It holds
    // only capitals and digits, so it can be joined to a later pattern without escaping.
    const std::string code =
        WaitForLog(home / "host.log", R"(room ([A-Z0-9]+) assigned; loading)", 20);
    ASSERT_FALSE(code.empty()) << ReadLog(home / "host.log");

    ClientProcess guest(
        {"--headless", "--router", router, "--join", code, "--data-dir", (home / "guest").string()},
        home, "guest.log");
    ASSERT_TRUE(guest.Started());
    // The guest is announced first as itself, then sees the host as player 1.
    EXPECT_FALSE(
        WaitForLog(home / "guest.log", R"(match: 2\.\S+ \(you\) joined.*room )" + code, 20).empty())
        << ReadLog(home / "guest.log");
    // In a client's line about itself "(you)" stands between name and "joined", which this pattern
    // does not allow, so only the announcement of the other player matches. The 2 after the
    // bracket is the player count once both are in.
    EXPECT_FALSE(WaitForLog(home / "guest.log", R"(match: 1\.\S+ joined \(2/)", 5).empty());
    EXPECT_FALSE(WaitForLog(home / "host.log", R"(match: 2\.\S+ joined \(2/)", 5).empty())
        << ReadLog(home / "host.log");

    // Both are signalled before either is waited for. An exit code of 0 shows that each handled
    // the signal and ended in order, and was not simply killed by it.
    guest.Signal(SIGTERM);
    host.Signal(SIGTERM);
    EXPECT_EQ(guest.Wait(10), 0);
    EXPECT_EQ(host.Wait(10), 0);
}

}  // namespace
}  // namespace vexor::app
