// The flow around the game scene: the wardrobe closes when the game starts,
// and the end screen's way back to the main menu ends the flow.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/MatchFlow.h"
#include "core/EventManager.h"
#include "core/EventNames.h"
#include "core/UpdateManager.h"
#include "customization/CustomizationManager.h"
#include "customization/PlayerCustomization.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioNullBackend.h"
#include "engine/platform/PlatformHeadless.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Application.h"
#include "hud/GameStartEndUI.h"
#include "hud/PopupManager.h"
#include "hud/PopupPrefabs.h"
#include "match/World.h"

namespace vexor::app {
namespace {

using Popup = hud::PopupManager::Popup;

class MatchFlowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Settings::SetCurrent(std::make_unique<engine::Settings>());
        engine::PlatformServices::SetCurrent(std::make_unique<engine::PlatformHeadless>());
        engine::AudioBackend::SetCurrent(std::make_unique<engine::AudioNullBackend>());
        core::EventManager::Make();
        core::UpdateManager::Make();
        customization::CustomizationManager::Make();
        hud::RegisterPopupPrefabs(app.GetResources());
        popups = hud::PopupManager::Make();
        flow = std::make_unique<MatchFlow>(app.App(), PlayRequest{}, MatchScreens::Kind::Window);
    }
    void TearDown() override {
        app.GetEngine().DestroyAllNodes();
        flow.reset();
        engine::AudioBackend::SetCurrent(nullptr);
        engine::PlatformServices::SetCurrent(nullptr);
        engine::Settings::SetCurrent(nullptr);
    }
    void Enter(std::string_view scene) {
        ASSERT_TRUE(app.Scenes().Load(scene));
        app.Step();
        app.Step();
    }

    engine::TestApplication app;
    hud::PopupManager* popups = nullptr;
    std::unique_ptr<MatchFlow> flow;
};

TEST_F(MatchFlowTest, TheGameStartClosesTheWardrobe) {
    Enter(MatchFlow::kGameScene);
    const auto& data = customization::PlayerCustomization::PreAllocData();
    customization::PlayerCustomization::FillFromMatch(*data);
    popups->Open(Popup::PlayerCustomization, data);
    app.Step();
    ASSERT_TRUE(popups->IsOpen(Popup::PlayerCustomization));
    core::EventManager::i()->Dispatch(
        core::EventNames::GameStarted,
        std::make_shared<core::EventGameStartData>(std::vector<std::uint8_t>{2}));
    app.Step();
    EXPECT_FALSE(popups->IsOpen(Popup::PlayerCustomization));
}

TEST_F(MatchFlowTest, TheMainMenuAfterTheGameSceneEndsTheFlow) {
    Enter(MatchFlow::kMainMenuScene);
    EXPECT_FALSE(flow->Finished()) << "the first menu is the way in";
    Enter(MatchFlow::kGameScene);
    EXPECT_FALSE(flow->Finished());
    Enter(MatchFlow::kMainMenuScene);
    EXPECT_TRUE(flow->Finished());
    EXPECT_EQ(flow->ExitCode(), 0);
}

// A window asked for a room straight away has no menu at first; back from
// the room, ended or lost (the disconnected popup's Home), the player carries
// on from the menu. Without a window nobody would read it.
TEST_F(MatchFlowTest, BackFromARoomInAWindowThePlayerHasTheMenu) {
    for (const auto screens : {MatchScreens::Kind::Window, MatchScreens::Kind::Headless}) {
        SCOPED_TRACE(screens == MatchScreens::Kind::Window ? "window" : "headless");
        flow.reset();
        PlayRequest request;
        request.kind = PlayRequest::Kind::Public;
        flow = std::make_unique<MatchFlow>(app.App(), request, screens);
        Enter(MatchFlow::kMainMenuScene);
        EXPECT_EQ(app.GetEngine().Find("MainMenu"), nullptr);
        Enter(MatchFlow::kGameScene);
        Enter(MatchFlow::kMainMenuScene);
        EXPECT_EQ(app.GetEngine().Find("MainMenu") != nullptr,
                  screens == MatchScreens::Kind::Window);
        EXPECT_TRUE(flow->Finished());
    }
}

// Nobody taps a window's end screen when told to quit after the game: the
// flow leaves it once the result is shown in full, and only then.
TEST_F(MatchFlowTest, AWindowToldToQuitLeavesTheEndScreenOnceItIsShown) {
    for (const bool exitAfterGame : {true, false}) {
        SCOPED_TRACE(exitAfterGame ? "exit after the game" : "the player taps");
        flow.reset();
        PlayRequest request;
        request.kind = PlayRequest::Kind::Public;
        request.exitAfterGame = exitAfterGame;
        flow = std::make_unique<MatchFlow>(app.App(), request, MatchScreens::Kind::Window);
        Enter(MatchFlow::kMainMenuScene);
        Enter(MatchFlow::kGameScene);
        ASSERT_NE(match::World::i(), nullptr);
        auto* screen = dynamic_cast<hud::GameStartEndUI*>(match::World::i()->GetGameStartEndUI());
        ASSERT_NE(screen, nullptr);
        hud::GameStartEndUI::UIMainView = hud::GameStartEndUI::MainView::GameEnd;
        app.Step();
        app.Step();
        EXPECT_FALSE(flow->Finished()) << "the result is still coming in";
        screen->OnGameEndAnimationComplete();
        app.Step();
        app.Step();
        app.Step();
        EXPECT_EQ(flow->Finished(), exitAfterGame);
        hud::GameStartEndUI::UIMainView = hud::GameStartEndUI::MainView::GameStart;
    }
}

}  // namespace
}  // namespace vexor::app
