#include <SDL.h>
#include <gtest/gtest.h>

#include "TestDisplay.h"
#include "engine/platform/Settings.h"
#include "engine/scene/SceneManager.h"
#include "hud/GenericPopup.h"
#include "hud/PopupManager.h"
#include "hud/PopupPrefabs.h"
#include "hud/UiKit.h"

namespace vexor::engine::sdl::test {
namespace {

using Popup = hud::PopupManager::Popup;
using Pixel = WindowFixture::Pixel;

// The popups as the player sees them: a scene with the popup layer over a
// white backdrop, the prefabs registered and the manager made.
class PopupScreenTest : public WindowTest {
  protected:
    void SetUp() override {
        if (!OpenWindow())
            return;
        TestApplication& app = _fixture->App();
        hud::RegisterPopupPrefabs(app.GetResources());
        app.Scenes().Register("MainMenu", [](Engine& engine) { hud::CreatePopupLayer(engine); });
        _manager = hud::PopupManager::Make();
        ASSERT_TRUE(app.Scenes().Load("MainMenu"));
        _fixture->Frame();
    }

    // Runs the popup's slide and fade to their end.
    void Settle(const std::string& screenshot = {}) {
        for (int i = 0; i < 30; ++i)
            _fixture->Frame();
        _fixture->Frame(screenshot);
    }

    hud::PopupManager* _manager = nullptr;
};

TEST_F(PopupScreenTest, ErrorPopupShowsItsPanelAndTextAndItsButtonCloses) {
    bool acknowledged = false;
    auto data = std::make_shared<hud::GenericPopup::Data>(hud::GenericPopupType::Error, "error",
                                                          "Invite code is invalid!");
    data->OnClickYes = [&](hud::GenericPopup& popup) {
        acknowledged = true;
        (void)popup;
        _manager->Close(Popup::Generic);
    };
    _manager->Open(Popup::Generic, data);
    Settle("popup_error");

    WindowFixture& f = *_fixture;
    // The 640 x 420 unit body is 320 x 210 pixels around the centre, in the
    // panel colour, over a backdrop dimmed to 0.7.
    const Pixel panel = PixelOf(hud::kit::kPanelColour);
    EXPECT_TRUE(Near(f.At(320 - 150, 180 + 20), panel, 12));
    EXPECT_TRUE(Near(f.At(20, 20), {0, 0, 0}, 40));
    // The message's white glyphs in its band, the title above it.
    EXPECT_GT(f.CountNear(170, 160, 300, 30, {255, 255, 255}, 60), 60);
    EXPECT_GT(f.CountNear(170, 95, 300, 40, {255, 255, 255}, 60), 30);
    // The yellow OK button below.
    const Pixel button = PixelOf(hud::kit::kAccentColour);
    EXPECT_TRUE(Near(f.At(320 - 40, 180 + 70), button, 12));

    f.Click(320 - 40, 180 + 70);
    Settle("popup_error_closed");
    EXPECT_TRUE(acknowledged);
    EXPECT_FALSE(_manager->IsOpen(Popup::Generic));
    EXPECT_FALSE(Near(f.At(320 - 150, 180 + 20), panel, 12));
}

TEST_F(PopupScreenTest, SettingsPopupTogglesTheStoredFrameRate) {
    _manager->Open(Popup::Settings);
    Settle("popup_settings");
    Node* toggle = _fixture->GetEngine().Find("PopupLayer/Settings/Body/Fps");
    ASSERT_NE(toggle, nullptr) << "the settings popup's frame-rate toggle moved";
    const UiElement* element = _fixture->GetWindow().Renderer().Layout().Find(*toggle);
    ASSERT_NE(element, nullptr);
    const int before = Settings::Current().GetInt("FPS", 30);
    _fixture->Click(element->rect.Center().x, element->rect.Center().y);
    Settle("popup_settings_toggled");
    EXPECT_NE(Settings::Current().GetInt("FPS", 30), before);

    _fixture->Key(SDLK_ESCAPE);  // backs out through the popup's Back button
    Settle();
    EXPECT_FALSE(_manager->IsOpen(Popup::Settings));
}

}  // namespace
}  // namespace vexor::engine::sdl::test
