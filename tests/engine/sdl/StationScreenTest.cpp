// The station in the window, as a player sees it: the local avatar where
// the model puts it and lit, walls casting shadows, a body where a kill
// happened.

#include <gtest/gtest.h>

#include <vector>

#include "TestDisplay.h"
#include "app/StationScene.h"
#include "content/StationContent.h"
#include "core/EventManager.h"
#include "core/UpdateManager.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Node.h"
#include "match/AvatarPrefab.h"
#include "match/GameplayManager.h"
#include "match/MatchSession.h"
#include "match/PlayerController.h"
#include "match/World.h"
#include "protocol/GameMessageSink.h"
#include "protocol/PacketHelper.h"
#include "schema/game_generated.h"
#include "support/OfflineSession.h"

namespace vexor::engine::sdl::test {
namespace {

using protocol::GameUDPEndpoints;
using Pixel = WindowFixture::Pixel;

using Session = vexor::testing::OfflineSession;

struct Quiet final : protocol::GameMessageSink {
    void Send(GameUDPEndpoints, std::span<const std::uint8_t>, bool) override {}
};

int Brightness(Pixel p) {
    return p.r + p.g + p.b;
}

class StationScreenTest : public ::testing::Test {
  protected:
    // In the armory, west of the avatar: a crate that casts a shadow.
    static constexpr Vec2 kStand{-27, 2};
    static constexpr Vec2 kBehindCrate{-32.4f, 2};
    static constexpr Vec2 kOpenFloor{-21.6f, 2};  // as far, nothing between
    static constexpr Vec2 kKillAt{-24, -2.5f};
    static constexpr float kVision = 8;

    void SetUp() override {
        std::string why;
        fixture = WindowFixture::Make(why);
        if (!fixture)
            GTEST_SKIP() << why;
        engine::Settings::SetCurrent(std::make_unique<engine::Settings>());
        core::EventManager::Make();
        core::UpdateManager::Make();
        protocol::PacketHelper::SetSink(&quiet);
        match::MatchSession::SetCurrent(std::make_unique<Session>());
        const auto root = content::FindDataRoot();
        ASSERT_TRUE(root);
        auto loaded =
            content::StationMap::Load(*root / content::kConfigsFolder / content::kStationMapFile);
        ASSERT_TRUE(loaded.ok()) << loaded.error().ToString();
        map = std::move(loaded.value());
        auto clips = match::AvatarPrefab::LoadClips(*root);
        ASSERT_TRUE(clips.ok()) << clips.error();
        match::AvatarPrefab::Register(fixture->App().App(), map.avatar, std::move(clips.value()));
        world = &app::StationScene::Build(fixture->App().App(), map);
        gm = match::GameplayManager::Make();
        gm->GameSettings.MaxPlayers = 10;
        gm->GameSettings.CrewVisionRadius = kVision;
        fixture->Frame();
        gm->AddPlayer(1, 2, 0, 0, false, "Me");   // yellow
        gm->AddPlayer(2, 4, 0, 0, false, "Bot");  // green
    }
    void TearDown() override {
        if (fixture)
            fixture->GetEngine().DestroyAllNodes();
        protocol::PacketHelper::SetSink(nullptr);
        match::MatchSession::SetCurrent(nullptr);
    }

    Pixel At(Vec2 world) const {
        const Vec2 screen = fixture->GetWindow().Renderer().View().ToScreen(world);
        return fixture->At(screen.x, screen.y);
    }
    void Stand(int number, Vec2 at) {
        world->GetPlayerController(number)->GetNode().SetWorldPosition({at.x, at.y, 0});
    }

    std::unique_ptr<WindowFixture> fixture;
    Quiet quiet;
    content::StationMap map;
    match::World* world = nullptr;
    match::GameplayManager* gm = nullptr;
};

TEST_F(StationScreenTest, TheLocalAvatarStandsLitWhereTheModelSaysAndWallsCastShadows) {
    Stand(1, kStand);
    for (int n = 0; n < 3; ++n)
        fixture->Frame(n == 2 ? "station_armory" : "");
    const Vec3 at = world->CurrentPlayer()->GetNode().WorldPosition();
    EXPECT_EQ((Vec2{at.x, at.y}), kStand);
    // The camera follows the avatar: it is in the middle of the window.
    const Vec2 screen = fixture->GetWindow().Renderer().View().ToScreen(kStand);
    EXPECT_NEAR(screen.x, WindowFixture::kWidth / 2.0f, 1);
    EXPECT_NEAR(screen.y, WindowFixture::kHeight / 2.0f, 1);
    // The body under the light, in the player's colour (yellow).
    const Pixel body = At({kStand.x + 0.05f, kStand.y});
    EXPECT_GT(body.r, 180);
    EXPECT_GT(body.g, 180);
    EXPECT_LT(body.b, 120);
    // The floor past the crate is dark, the floor as far away in the open is lit.
    const Pixel hidden = At(kBehindCrate);
    const Pixel open = At(kOpenFloor);
    EXPECT_GT(Brightness(open), 2 * Brightness(hidden) + 20)
        << "open " << open.r << "," << open.g << "," << open.b << " hidden " << hidden.r << ","
        << hidden.g << "," << hidden.b;
}

TEST_F(StationScreenTest, AKillLeavesABodyWhereItHappened) {
    Stand(1, kStand);
    Stand(2, kKillAt);
    fixture->Frame();
    fixture->Frame("station_before_kill");
    flatbuffers::FlatBufferBuilder fbb(64);
    fbb.Finish(UDPPackets::CreateKillPlayerAck(fbb, 3, 2, kKillAt.x, kKillAt.y));
    gm->OnMessage(GameUDPEndpoints::KillPlayerAck, {fbb.GetBufferPointer(), fbb.GetSize()}, 0);
    fixture->Frame();
    fixture->Frame("station_after_kill");
    ASSERT_NE(fixture->GetEngine().FindRoot("DeadBody2"), nullptr);
    EXPECT_FALSE(world->GetPlayerController(2)->GetNode().ActiveInHierarchy())
        << "the living do not see the ghost";
    // The body lies there in the victim's green, below where its middle was.
    const Pixel after = At({kKillAt.x, kKillAt.y - 0.15f});
    EXPECT_GT(after.g, 150);
    EXPECT_LT(after.r, 150);
    EXPECT_LT(after.b, 90);
}

}  // namespace
}  // namespace vexor::engine::sdl::test
