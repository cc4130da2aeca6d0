// The router's notices as the client shows them: a router on loopback sends
// them to a real session with the application's popups installed.

#include "app/RouterNoticePopups.h"

#include <gtest/gtest.h>

#include "hud/GenericPopup.h"
#include "hud/PopupManager.h"
#include "hud/PopupPrefabs.h"
#include "net/router/RouterFixture.h"

namespace vexor::app {
namespace {

using net::router::Network;
using Popup = hud::PopupManager::Popup;

// The router, the application and the session helpers used below come from the base fixture.
class RouterNoticePopupsTest : public net::router::testing::RouterSessionTest {};

TEST_F(RouterNoticePopupsTest, UpdateAndServerErrorNoticesOpenTheGenericPopup) {
    hud::RegisterPopupPrefabs(app.GetResources());
    hud::CreatePopupLayer(app.GetEngine());
    auto* popups = hud::PopupManager::Make();
    // Installed before connecting, so no notice can arrive ahead of its handler.
    Network::SetNotices(std::make_unique<RouterNoticePopups>());
    ASSERT_TRUE(ConnectAndAck());
    struct Case {
        const char* endpoint;
        const std::shared_ptr<hud::GenericPopup::Data>& data;
    } cases[] = {{"FU", hud::GenericPopup::UpdateData()},
                 {"SE", hud::GenericPopup::ServerErrorData()}};
    for (const auto& c : cases) {
        router.Send(router.Latest(), "r", c.endpoint);
        // The notice travels over a socket, so the popup is awaited by pumping instead of being
        // expected at once.
        ASSERT_TRUE(PumpUntil([&] { return popups->IsOpen(Popup::Generic); })) << c.endpoint;
        auto* generic = dynamic_cast<hud::GenericPopup*>(popups->GetPopup(Popup::Generic));
        ASSERT_NE(generic, nullptr);
        // Compared by address: the popup must show the shared data object itself, not one with
        // equal text.
        EXPECT_EQ(generic->CurrentData(), c.data.get()) << c.endpoint;
        // Left open, the popup would satisfy the next case's wait before that case's notice
        // arrived.
        popups->Close(Popup::Generic);
    }
    // Neither notice may end the session.
    EXPECT_EQ(State(), net::router::NetworkManager::State::Acked);
}

}  // namespace
}  // namespace vexor::app
