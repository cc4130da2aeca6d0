// The main menu in the window, clicked through as a player would: the main
// view, the create panel with its Vexor choice, the join panel refusing a
// short code and taking a good one.

#include <SDL.h>
#include <gtest/gtest.h>

#include "TestDisplay.h"
#include "core/EventManager.h"
#include "core/EventNames.h"
#include "engine/platform/PlatformHeadless.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "frontend/LevelLoader.h"
#include "frontend/MainMenuUI.h"
#include "frontend/PrivateRoomUI.h"
#include "frontend/RoomSettingsUI.h"
#include "frontend/UserManager.h"
#include "hud/GenericPopup.h"
#include "hud/PopupManager.h"
#include "hud/PopupPrefabs.h"
#include "hud/UiKit.h"

namespace vexor::engine::sdl::test {
namespace {

using Popup = hud::PopupManager::Popup;
using Pixel = WindowFixture::Pixel;

// A menu point in UI units (1280 x 720, centred) as a pixel of the 640 x 360 window.
struct At {
    float x, y;
};
At Px(float ux, float uy) {
    return {320 + ux / 2, 180 - uy / 2};
}

class MainMenuScreenTest : public WindowTest {
  protected:
    void SetUp() override {
        if (!OpenWindow())
            return;
        TestApplication& app = _fixture->App();
        hud::RegisterPopupPrefabs(app.GetResources());
        app.Scenes().Register("MainMenu", [this](Engine& engine) {
            hud::CreatePopupLayer(engine);
            frontend::LevelLoader::Create(engine);
            _menu = &frontend::MainMenuUI::Build(engine);
        });
        core::EventManager::Make();
        _popups = hud::PopupManager::Make();
        _user = frontend::UserManager::Make();
        ASSERT_TRUE(app.Scenes().Load("MainMenu"));
        _fixture->Frame();
    }

    void Frames(int count, const std::string& screenshot = {}) {
        for (int i = 1; i < count; ++i)
            _fixture->Frame();
        _fixture->Frame(screenshot);
    }
    void Click(At at) {
        _fixture->Click(at.x, at.y);
        Frames(2);
    }
    // The profile as the account announces it; the loading bar then fills.
    void ProfileArrives(const std::string& name) {
        _user->CurrentUser.Name = name;
        core::EventManager::i()->Dispatch(core::EventNames::GameLoaded);
        Frames(150);
    }
    std::string TextAt(std::string_view path) {
        Node* node = _fixture->GetEngine().Find(path);
        return node ? node->GetComponent<Text>()->text : std::string("(none)");
    }

    frontend::MainMenuUI* _menu = nullptr;
    hud::PopupManager* _popups = nullptr;
    frontend::UserManager* _user = nullptr;
};

TEST_F(MainMenuScreenTest, TheMenuWaitsForTheProfileThenShowsThePlayerAndTheirChoices) {
    Frames(20, "menu_loading");
    WindowFixture& f = *_fixture;
    const Pixel accent = PixelOf(hud::kit::kAccentColour);
    // The bar is on its way (0.4 of 600 units): its left part lit, its right not.
    EXPECT_TRUE(Near(f.At(Px(-280, -20).x, Px(-280, -20).y), accent, 20));
    EXPECT_FALSE(Near(f.At(Px(280, -20).x, Px(280, -20).y), accent, 20));

    ProfileArrives("Nova");
    Frames(1, "menu_main");
    ASSERT_TRUE(_menu->MainViewShown());
    const At play = Px(-120, 80);
    EXPECT_TRUE(Near(f.At(play.x, play.y), accent, 20)) << "Play on the accent";
    // The name in white on the navy, above Play.
    EXPECT_GT(f.CountNear(Px(-100, 210).x, Px(-100, 210).y, 100, 20, {255, 255, 255}, 30), 20);
    EXPECT_EQ(TextAt("MainMenu/MainView/NameView/name"), "Nova");
}

// With the deployment's chat server link the bottom row holds its button,
// which a click opens.
TEST_F(MainMenuScreenTest, TheChatServerButtonJoinsTheBottomRowWithALink) {
    frontend::MainMenuUI::ChatServerLink = "https://chat.example.org/vexor";
    ASSERT_TRUE(_fixture->App().Scenes().Load("MainMenu"));
    Frames(2);
    ProfileArrives("Nova");
    Frames(1, "menu_chat_server");
    const Pixel accent = PixelOf(hud::kit::kAccentColour);
    for (float x : {-250.f, 0.f, 250.f})
        EXPECT_TRUE(Near(_fixture->At(Px(x + 90, -260).x, Px(x + 90, -260).y), accent, 20)) << x;
    Click(Px(250, -260));
    auto& platform = dynamic_cast<PlatformHeadless&>(PlatformServices::Current());
    EXPECT_EQ(platform.OpenedUrls(), std::vector<std::string>{"https://chat.example.org/vexor"});
    frontend::MainMenuUI::ChatServerLink.clear();
}

TEST_F(MainMenuScreenTest, ThePrivateRoomPanelsAreClickedThrough) {
    ProfileArrives("Nova");
    WindowFixture& f = *_fixture;
    const Pixel panel = PixelOf(hud::kit::kPanelColour);

    Click(Px(-170, -20));  // Create room
    Frames(30);
    ASSERT_TRUE(_menu->RoomSettings()->IsShown());
    Click(Px(120, 90));  // 2 Vexors
    Frames(1, "menu_create_room");
    EXPECT_EQ(_menu->RoomSettings()->VexorCount, 2);
    EXPECT_EQ(TextAt("MainMenu/RoomSettings/TotalPlayers"), "8-10");
    EXPECT_TRUE(Near(f.At(Px(-560, 300).x, Px(-560, 300).y), panel, 12)) << "the panel is in";

    Click(Px(-120, -200));  // Back
    Frames(30);
    EXPECT_FALSE(_menu->RoomSettings()->GetNode().ActiveSelf()) << "slid out and gone";
    Click(Px(-170, -20));
    Frames(30);
    f.Key(SDLK_ESCAPE);
    Frames(30);
    EXPECT_FALSE(_menu->RoomSettings()->IsShown()) << "Escape backs out too";
    EXPECT_TRUE(_menu->MainViewShown());

    Click(Px(170, -20));  // Join room
    Frames(30);
    ASSERT_TRUE(_menu->PrivateRoom()->IsShown());
    Click(Px(-60, 70));  // the code field
    f.Type("ab c");
    Frames(2, "menu_join_typed");
    EXPECT_EQ(_menu->PrivateRoom()->Field()->Text(), "ab c");
    Click(Px(120, -200));  // Join
    Frames(30, "menu_join_refused");
    ASSERT_TRUE(_popups->IsOpen(Popup::Generic));
    auto* popup = dynamic_cast<hud::GenericPopup*>(_popups->GetPopup(Popup::Generic));
    EXPECT_EQ(popup->CurrentData()->MessageString,
              "Invite code length must be between 5-10 characters!");
    popup->OnClickYes();
    Frames(30);
    EXPECT_FALSE(_popups->IsOpen(Popup::Generic));

    Click(Px(-60, 70));
    f.Type("def");
    Frames(2);
    Click(Px(120, -200));
    Frames(30, "menu_join_waiting");
    EXPECT_FALSE(_popups->IsOpen(Popup::Generic)) << "a code of six is looked up";
    EXPECT_TRUE(_popups->IsOpen(Popup::Wait));
}

}  // namespace
}  // namespace vexor::engine::sdl::test
