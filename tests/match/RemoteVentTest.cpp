// A remote Vexor's vent moves on the station: the server's answers about
// another player move that avatar (into the vent, gliding to the next one,
// out again) and leave the local player's arrows, buttons and place alone,
// whether the local player stands outside or sits in a vent itself. A kill
// while someone vents takes no one out of a vent.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "StationWorldFixture.h"

namespace vexor {
namespace {

using E = protocol::GameUDPEndpoints;

class RemoteVentTest : public testing::StationWorldTest {
  protected:
    static constexpr int kRemote = 2;
    static constexpr int kFrom = 1;  // the vents the remote Vexor uses
    static constexpr int kVictim = 3;
    static constexpr int kOtherVexor = 4;

    void SetUp() override {
        StationWorldTest::SetUp();
        Join({1, 2, 3, 4});
        ASSERT_FALSE(vents->GetDestinations(kFrom).empty());
        to = vents->GetDestinations(kFrom).front();
        // The local vent: any other than the remote Vexor's two.
        for (const auto& vent : map.vents)
            if (vent.number != kFrom && vent.number != to && localVent == 0)
                localVent = vent.number;
        ASSERT_NE(localVent, 0);
    }

    // Steps the frames of `seconds`; the glide runs on the frame clock.
    void Wait(float seconds) {
        for (int n = 0; n < static_cast<int>(std::lround(seconds * 60)); ++n)
            FixedStep();
    }

    static testing::Bytes WorldState(int number, Vec2 at, std::uint32_t predictionID) {
        return testing::Finish([&](auto& fbb) {
            const auto entry = UDPPackets::CreatePlayerState(fbb, static_cast<std::uint8_t>(number),
                                                             at.x, at.y, predictionID);
            return UDPPackets::CreateWorldState(fbb, fbb.CreateVector(&entry, 1));
        });
    }

    int to = 0;
    int localVent = 0;
};

struct LocalPlace {
    const char* name;
    bool inVent;
};

const LocalPlace kLocalPlaces[] = {{"standing", false}, {"venting", true}};

TEST_F(RemoteVentTest, ARemoteVexorsVentMovesOnlyItsAvatar) {
    for (const LocalPlace& place : kLocalPlaces) {
        SCOPED_TRACE(place.name);
        match::PlayerController& me = Avatar(1);
        match::PlayerController& other = Avatar(kRemote);
        if (place.inVent)
            VentMove(E::EnterVent, 1, localVent);
        const Vec2 mine = At(me);
        const std::vector<int> arrows = ArrowsShown();
        EXPECT_EQ(arrows, place.inVent ? std::vector<int>{localVent} : std::vector<int>{});
        hud->calls.clear();

        VentMove(E::EnterVent, kRemote, kFrom);
        EXPECT_TRUE(other.IsVenting());
        EXPECT_EQ(At(other), VentAt(kFrom));
        EXPECT_EQ(other.GetCurrentVent(), vents->GetVent(kFrom));

        // The glide: eased, half a second, from vent to vent.
        VentMove(E::NavigateToVent, kRemote, to);
        Wait(0.25f);
        const Vec2 a = VentAt(kFrom);
        const Vec2 b = VentAt(to);
        const Vec2 mid = At(other);
        const float along = std::hypot(mid.x - a.x, mid.y - a.y) / std::hypot(b.x - a.x, b.y - a.y);
        EXPECT_GT(along, 0.3f) << "half way through the glide";
        EXPECT_LT(along, 0.7f);
        Wait(0.3f);
        EXPECT_EQ(At(other), b);
        EXPECT_TRUE(other.IsVenting());

        VentMove(E::ExitVent, kRemote, to);
        EXPECT_FALSE(other.IsVenting());
        EXPECT_EQ(At(other), b);
        EXPECT_EQ(other.GetCurrentVent(), nullptr);

        EXPECT_EQ(ArrowsShown(), arrows) << "the local arrows are untouched";
        EXPECT_EQ(hud->calls, std::vector<std::string>{}) << "no local button changed";
        EXPECT_EQ(At(me), mine);
        EXPECT_EQ(me.IsVenting(), place.inVent);
        if (place.inVent)
            VentMove(E::ExitVent, 1, localVent);
        EXPECT_TRUE(ArrowsShown().empty());
    }
}

struct Glider {
    const char* name;
    int number;
};

const Glider kGliders[] = {{"remote Vexor", 2}, {"local Vexor", 1}};

// In the client's own frame order: the world's fixed step, the world states
// the server keeps sending (the Vexor already at the vent it moves to), the
// drawing, then the end of frame. What is drawn follows the eased glide.
TEST_F(RemoteVentTest, WorldStatesDuringTheGlideDoNotShowTheVexorAhead) {
    for (const Glider& glider : kGliders) {
        SCOPED_TRACE(glider.name);
        match::PlayerController& avatar = Avatar(glider.number);
        // A few confirmed steps first, so the local prediction has inputs to
        // compare the server's positions with.
        match::PlayerController& me = Avatar(1);
        for (int n = 0; n < 10; ++n) {
            FixedStep({1, 0});
            world->OnWorldState(0, WorldState(1, At(me), me.ClientPredictionID()));
        }
        ASSERT_GT(me.ClientPredictionID(), 0u);
        Vec2 server = VentAt(kFrom);
        Vec2 drawn;
        int step = 0;
        engine::Engine& engine = app.GetEngine();
        const auto fixed = engine.AddHook(engine::FramePhase::FixedStep, [&] {
            world->_FixedUpdate();
            if (++step % 2 == 0)
                world->OnWorldState(static_cast<std::uint16_t>(step),
                                    WorldState(glider.number, server, avatar.ClientPredictionID()));
        });
        const auto render = engine.AddHook(engine::FramePhase::Render, [&] { drawn = At(avatar); });
        VentMove(E::EnterVent, glider.number, kFrom);
        for (int n = 0; n < 10; ++n)
            app.Step(1.0 / 60);
        VentMove(E::NavigateToVent, glider.number, to);
        server = VentAt(to);
        const Vec2 a = VentAt(kFrom);
        const Vec2 b = VentAt(to);
        float before = 0;
        for (int n = 0; n < 30; ++n) {
            app.Step(1.0 / 60);
            const float along =
                std::hypot(drawn.x - a.x, drawn.y - a.y) / std::hypot(b.x - a.x, b.y - a.y);
            EXPECT_GE(along, before) << "frame " << n << ": the glide never jumps back";
            EXPECT_LE(along, std::min(1.0f, (n + 2) / 30.0f * 1.5f))
                << "frame " << n << ": never ahead of the ease";
            before = along;
        }
        for (int n = 0; n < 10; ++n)
            app.Step(1.0 / 60);
        EXPECT_EQ(drawn, b);
        EXPECT_EQ(avatar.Corrections(), 0u);
        VentMove(E::ExitVent, glider.number, to);
        engine.RemoveHook(fixed);
        engine.RemoveHook(render);
    }
}

TEST_F(RemoteVentTest, AGlideCutShortByAnExitEndsOnTheExitVent) {
    match::PlayerController& other = Avatar(kRemote);
    VentMove(E::EnterVent, kRemote, kFrom);
    VentMove(E::NavigateToVent, kRemote, to);
    Wait(0.1f);
    VentMove(E::ExitVent, kRemote, to);
    const Vec2 b = VentAt(to);
    EXPECT_EQ(At(other), b);
    Wait(0.5f);
    EXPECT_EQ(At(other), b) << "the stopped glide does not move it any more";
}

TEST_F(RemoteVentTest, AKillWhileTheLocalVexorVentsLeavesItInItsVent) {
    match::PlayerController& me = Avatar(1);
    VentMove(E::EnterVent, 1, localVent);
    const Vec2 mine = At(me);
    hud->calls.clear();

    const Vec2 killedAt{-24, -2.5f};
    Kill(kOtherVexor, kVictim, killedAt);
    const engine::Node* body = app.GetEngine().FindRoot("DeadBody3");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ((Vec2{body->WorldPosition().x, body->WorldPosition().y}), killedAt);
    EXPECT_FALSE(Avatar(kVictim).GetNode().ActiveSelf()) << "the living see no ghost";
    EXPECT_TRUE(me.IsVenting());
    EXPECT_EQ(At(me), mine);
    EXPECT_EQ(ArrowsShown(), std::vector<int>{localVent});
    EXPECT_EQ(hud->calls, std::vector<std::string>{})
        << "someone else's kill changes none of the local buttons";
    for (int n = 0; n < 30; ++n)
        FixedStep({1, 0});
    EXPECT_EQ(At(me), mine) << "a Vexor in a vent does not walk";
}

TEST_F(RemoteVentTest, DyingWhileAVexorVentsShowsItStillInItsVent) {
    match::PlayerController& other = Avatar(kRemote);
    VentMove(E::EnterVent, kRemote, kFrom);
    Kill(kOtherVexor, 1, At(Avatar(1)));
    ASSERT_FALSE(Avatar(1).IsAlive());
    EXPECT_TRUE(other.GetNode().ActiveSelf()) << "a ghost sees every avatar";
    EXPECT_TRUE(other.IsVenting());
    EXPECT_EQ(At(other), VentAt(kFrom));
    EXPECT_TRUE(ArrowsShown().empty()) << "the dead local player has no vent arrows";
}

}  // namespace
}  // namespace vexor
