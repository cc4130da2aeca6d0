// The local avatar walks a scripted path through the client's HUD stick,
// against the reference server in this process: it ends where the server
// says it is, walls included.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>

#include "app/ClientApp.h"
#include "app/LocalPlay.h"
#include "engine/scene/Node.h"
#include "engine/ui/VirtualJoystick.h"
#include "match/PlayerController.h"
#include "match/World.h"
#include "net/game/SnapshotManager.h"

namespace vexor::app {
namespace {

namespace fs = std::filesystem;
using net::game::SnapshotManager;

// Runs a client and a local server in one process and compares the avatar's final position on both
// sides. The fixture gives each a directory under one temporary home, and the client learns the
// running server's host and port from it. The test thread turns the client's frames itself, so
// nothing on the client moves outside RunUntil. Server positions are read from the client's own
// snapshots, which exist only once it is in a room.
class ClientWalkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home = fs::temp_directory_path() / ("vexor-client-walk-" + std::to_string(::getpid()));
        fs::remove_all(home);
        // The assertion on the next line must come before the value is moved out: a failed start
        // holds an error instead of a server.
        auto local = LocalPlay::Start(home / "server", 0);
        ASSERT_TRUE(local) << local.error();
        server = std::move(local.value());
    }
    void TearDown() override {
        // The server goes first, since it was started on a directory below home.
        server.reset();
        fs::remove_all(home);
    }

    ClientOptions Options() const {
        ClientOptions options;
        options.headless = true;
        options.empty = false;
        options.router = net::router::HostPort{server->RouterHost(), server->RouterPort()};
        options.dataDir = home / "client";
        options.play.kind = PlayRequest::Kind::Private;  // alone in the lobby
        return options;
    }

    // Frames on the system clock until `done`.
    static bool RunUntil(ClientApp& client, const std::function<bool()>& done, double seconds) {
        // The condition is tested before the deadline, so one that already holds succeeds without
        // a frame, even with no time left.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            client.App().GetEngine().Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
        return true;
    }

    // The local player's position in the newest accepted world state.
    static std::optional<Vec2> ServerSays(int number) {
        // Empty while there is no manager, no snapshot yet, or no entry with this number in the
        // newest one, so callers can poll it from the first frame.
        const auto* snapshots = SnapshotManager::i();
        if (!snapshots || snapshots->SnapshotCount() == 0)
            return std::nullopt;
        for (const auto& player : snapshots->SnapshotAt(snapshots->SnapshotCount() - 1).PlayerData)
            if (player.Number == number)
                return player.Position;
        return std::nullopt;
    }

    fs::path home;
    std::unique_ptr<LocalPlay> server;
};

TEST_F(ClientWalkTest, AScriptedWalkEndsWhereTheServerPutsTheAvatar) {
    auto router = ResolveRouter(Options());
    ASSERT_TRUE(router) << router.error();
    ClientApp client(Options(), router.value());
    ASSERT_TRUE(client.Start());
    // Asked anew on each call, because the world and its player appear only while frames run.
    const auto local = [] {
        auto* world = match::World::i();
        return world ? world->CurrentPlayer() : nullptr;
    };
    // Both halves are needed: the avatar must exist here and a snapshot must already list its
    // number, or the walk would start with nothing to compare.
    ASSERT_TRUE(RunUntil(
        client, [&] { return local() && ServerSays(local()->Number); }, 20))
        << "the client never entered its room";
    match::PlayerController& me = *local();
    auto* stick = match::World::i()->References().joystick.Get();
    ASSERT_NE(stick, nullptr);
    const Vec3 start = me.GetNode().WorldPosition();

    // East across the lobby, then north into its wall, then rest.
    struct Leg {
        Vec2 axes;
        double seconds;
    };
    for (const Leg& leg : {Leg{{1, 0}, 0.8}, Leg{{0, 1}, 1.2}, Leg{{-0.5f, -0.5f}, 0.3}}) {
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(leg.seconds);
        // The stick is set again before every frame of the leg. The result is ignored because the
        // leg ends by its own clock: the first one stops after 0.8 s, well inside its limit of 1.8
        // s.
        RunUntil(
            client,
            [&] {
                stick->SetAxes(leg.axes);
                return std::chrono::steady_clock::now() > end;
            },
            leg.seconds + 1);
    }
    stick->Release();
    // Settled: the server has every input and the client its answer.
    Vec2 said;
    ASSERT_TRUE(RunUntil(
        client,
        [&] {
            const auto server = ServerSays(me.Number);
            const Vec3 at = me.GetNode().WorldPosition();
            // Equal positions alone could be a coincidence in passing; the matching prediction ids
            // show that no input is still unanswered.
            if (!server || me.LastReceivedClientPredictionID != me.ClientPredictionID())
                return false;
            // Kept outside the lambda for the failure message and the checks on distance below.
            said = *server;
            return std::hypot(at.x - said.x, at.y - said.y) < 1e-4f;
        },
        10))
        << "client at " << me.GetNode().WorldPosition().x << "," << me.GetNode().WorldPosition().y
        << ", server at " << said.x << "," << said.y;
    // The last leg leads back south-west, so the bounds ask for less than the full distance
    // walked.
    EXPECT_GT(said.x, start.x + 2) << "it walked east";
    EXPECT_GT(said.y, start.y + 1) << "and north";
    EXPECT_LT(said.y, 7.0f) << "the lobby's north wall stopped it";
    EXPECT_EQ(me.IgnoredStates(), 0u);
    client.Stop();
}

}  // namespace
}  // namespace vexor::app
