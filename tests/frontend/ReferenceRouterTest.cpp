// The account component and router session against the reference router.

#include <gtest/gtest.h>

#include "frontend/UserManager.h"
#include "hud/GenericPopup.h"
#include "hud/PopupManager.h"
#include "hud/PopupPrefabs.h"
#include "net/router/RouterFixture.h"
#include "server/router/Router.h"

namespace vexor::frontend {
namespace {

using net::router::NetworkManager;
using Popup = hud::PopupManager::Popup;

class ReferenceRouterTest : public net::router::testing::RouterSessionTest {
  protected:
    static constexpr double kEpoch = 1'800'000'000;  // the router's unix clock at the start

    ReferenceRouterTest() : reference(serverLoop, {}, nullptr) {
        hud::RegisterPopupPrefabs(app.GetResources());
        hud::CreatePopupLayer(app.GetEngine());
        popups = hud::PopupManager::Make();
        user = UserManager::Make();
        started = reference.Start(kEpoch);
        NetworkManager::Deployment.Port = NetworkManager::Deployment.AltPort = reference.Port();
        // The router keeps the same game time as the client.
        alsoPoll = [this] {
            serverLoop.Poll();
            reference.Update(kEpoch + app.GetEngine().Time());
        };
    }

    engine::NetworkLoop serverLoop;
    server::router::Router reference;
    Status started = Status::Ok();
    hud::PopupManager* popups = nullptr;
    UserManager* user = nullptr;
};

TEST_F(ReferenceRouterTest, ProfileHeartbeatsAndARefusedRoomRequest) {
    ASSERT_TRUE(started) << started.error();
    ASSERT_TRUE(ConnectAndAck());
    ASSERT_TRUE(PumpUntil([&] { return user->IsUserGetDone(); }));
    EXPECT_FALSE(user->CurrentUser.ID.empty()) << "a new user gets an id";
    EXPECT_EQ(engine::Settings::Current().GetString("user_id"), user->CurrentUser.ID);

    // Half a minute of heartbeats, each answered before the next is due.
    for (int beat = 0; beat < 6; ++beat) {
        Advance(5.0);
        ASSERT_TRUE(PumpUntil([&] { return Manager().HeartbeatsMissed() == 0; }));
    }
    EXPECT_EQ(reference.Counters().heartbeatTimeouts, 0u);
    EXPECT_EQ(reference.Counters().badFrames, 0u);
    EXPECT_EQ(reference.ConnectionCount(), 1u);
    EXPECT_EQ(State(), NetworkManager::State::Acked);

    // Without a matchmaker the router refuses every room request as a fault.
    user->StartNewGame(1, false, core::Game::Constants::ChatLanguage::English);
    ASSERT_TRUE(PumpUntil([&] { return popups->IsOpen(Popup::Generic); }));
    const auto* data =
        dynamic_cast<hud::GenericPopup*>(popups->GetPopup(Popup::Generic))->CurrentData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->HeaderString, "oops!");
    EXPECT_EQ(data->MessageString, "We are unable to serve your request!");
}

}  // namespace
}  // namespace vexor::frontend
