// The room's invite link: asked when the share control shows, handed to the
// main thread when the shortener answers from its own.

#include "frontend/ShareRoomCode.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/EventManager.h"
#include "core/EventNames.h"
#include "engine/platform/PlatformHeadless.h"
#include "engine/platform/PlatformServices.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Application.h"
#include "engine/scene/Node.h"
#include "hud/PopupManager.h"
#include "hud/PopupPrefabs.h"
#include "match/GameplayManager.h"

namespace vexor::frontend {
namespace {

using Popup = hud::PopupManager::Popup;

// Switching the share control on makes it ask for a short link. The answer arrives on another
// thread and waits there until an application step takes it to the clipboard and the bus, where
// OnLink records it.
class ShareRoomCodeTest : public ::testing::Test {
  protected:
    ShareRoomCodeTest() {
        engine::Settings::SetCurrent(std::make_unique<engine::Settings>());
        engine::PlatformServices::SetCurrent(std::make_unique<engine::PlatformHeadless>());
        hud::RegisterPopupPrefabs(app.GetResources());
        hud::CreatePopupLayer(app.GetEngine());
        core::EventManager::Make()->Listen<&ShareRoomCodeTest::OnLink>(
            core::EventNames::ShareLinkReady, this);
        popups = hud::PopupManager::Make();
        // The room id must be known before the control is switched on, because the long link ends
        // with it.
        match::GameplayManager::Make()->SetGameDetails(1, "QK7Z2M", nullptr);
    }
    ~ShareRoomCodeTest() override {
        // The nodes go while the services and settings still stand; app, being a member, is
        // destroyed only after this body has run.
        app.GetEngine().DestroyAllNodes();
        engine::PlatformServices::SetCurrent(nullptr);
        engine::Settings::SetCurrent(nullptr);
    }
    void OnLink(const core::EventDataPtr& data) {
        links.push_back(core::EventCast<core::EventDataString>(data)->value);
    }

    // The share control, its shortener answering `answer` from a thread of its own.
    void Share(std::optional<std::string> answer) {
        auto* share = app.GetEngine().CreateNode("Share")->AddComponent<ShareRoomCode>();
        // The answer is captured by value, since the control keeps this function after Share has
        // returned.
        share->shorten = [&, answer](std::string_view longLink,
                                     const ShareRoomCode::LinkDone& done) {
            asked = std::string(longLink);
            // Joining at once keeps the answer on a foreign thread yet makes its timing certain:
            // it is in before shorten returns.
            std::thread([done, answer] { done(answer); }).join();
        };
        // The control asks when its node becomes active, so it is switched off and on once shorten
        // is in place.
        share->GetNode().SetActive(false);
        share->GetNode().SetActive(true);
        // The wait popup is still up because the answer is acted on only in a step.
        EXPECT_TRUE(popups->IsOpen(Popup::Wait));
        app.Step();
        app.Step();
    }

    engine::TestApplication app;
    hud::PopupManager* popups = nullptr;
    std::string asked;
    std::vector<std::string> links;
};

TEST_F(ShareRoomCodeTest, TheShortLinkReachesTheClipboardAndTheHud) {
    Share("https://s.example/abc");
    EXPECT_EQ(asked, "https://vexor.game/vexor/QK7Z2M") << "the room id is the last path piece";
    EXPECT_EQ(links, (std::vector<std::string>{"https://s.example/abc"}));
    EXPECT_EQ(engine::PlatformServices::Current().ClipboardText(), "https://s.example/abc");
}

TEST_F(ShareRoomCodeTest, WithoutALinkTheWaitEndsAndNothingIsShared) {
    // An empty optional is how the shortener reports that it has no link.
    Share(std::nullopt);
    EXPECT_TRUE(links.empty());
    EXPECT_FALSE(popups->IsOpen(Popup::Wait));
    EXPECT_EQ(engine::PlatformServices::Current().ClipboardText(), "");
}

}  // namespace
}  // namespace vexor::frontend
